#pragma once

#include "app/commandline.h"

class ShopDirectory;

// When the record store's file is opened: where the main window's creation asks for it, or
// already on a worker thread as soon as the data module exists, so that the key derivation
// (slow by design) runs while the windows are built. Either way an open that fails is reported
// at the same step of the creation; only the program itself opens ahead, since tests change
// the home's files between creating the objects and using them.
enum class RecordStoreOpening { WhenAsked, Ahead };

// Creates the data module, the main window and both dialogs, in the start-up order. `shops`
// lives as long as the windows; when null the main window reads the shop file itself.
void CreateProgramObjects(ShopDirectory *shops = nullptr,
                          RecordStoreOpening opening = RecordStoreOpening::WhenAsked);
// Releases them (the main window owns the dialogs) and the global arrays.
void ReleaseProgramObjects();

// The whole run of the program: start-up order, message loop, release at the end.
int RunTendro(int argc, char **argv);
