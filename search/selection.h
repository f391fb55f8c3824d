#pragma once

#include <QList>

// The user's last confirmed choice in the shop selection dialog, read by both launchers.

// Indexes in the order of the shop tree: catalogue rows keep their ShopCatalogue index; the
// user's own shops follow them (see ShopDirectory).
extern QList<qint32> SelectedShops;

// True when the shop selection dialog was last confirmed on its music tab.
extern bool MusicMode;
