#pragma once

#include "app/commandline.h"

class ShopDirectory;

// When the record store's file is opened: where the main window's creation asks for it, or
// already on a worker thread as soon as the data module exists, so that the key derivation
// (slow by design) runs while the windows are built. Either way an open that fails is reported
// at the same step of the creation; only the program itself opens ahead, since tests change
// the home's files between creating the objects and using them.
enum class RecordStoreOpening { WhenAsked, Ahead };

// When the parts that the main window's first picture does not show are made (the find bar
// and the tab list, both dialogs, the price overview): with the main window, or once it has
// been painted, and sooner when input or a search needs them. Either way in the same order.
enum class UnseenParts { WithWindow, AfterFirstPaint };

// Creates the data module, the main window and both dialogs, in the start-up order. `shops`
// lives as long as the windows; when null the main window reads the shop file itself.
void CreateProgramObjects(ShopDirectory *shops = nullptr,
                          RecordStoreOpening opening = RecordStoreOpening::WhenAsked,
                          UnseenParts unseen = UnseenParts::WithWindow);
// Makes the parts CreateProgramObjects left for after the first paint, unless they exist.
void CompleteProgramObjects();
// Releases them (the main window owns the dialogs) and the global arrays.
void ReleaseProgramObjects();

// The whole run of the program: start-up order, message loop, release at the end.
int RunTendro(int argc, char **argv);
