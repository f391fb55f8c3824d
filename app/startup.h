#pragma once

#include "app/commandline.h"

class ShopDirectory;

// Creates the data module, the main window and both dialogs, in the start-up order. `shops`
// lives as long as the windows; when null the main window reads the shop file itself.
void CreateProgramObjects(ShopDirectory *shops = nullptr);
// Releases them (the main window owns the dialogs) and the global arrays.
void ReleaseProgramObjects();

// The whole run of the program: start-up order, message loop, release at the end.
int RunTendro(int argc, char **argv);
