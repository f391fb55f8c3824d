#pragma once

#include <QList>

// The user's last confirmed choice in the shop selection dialog, read by both launchers.

// Indexes into ShopCatalogue in the order of the shop tree.
extern QList<qint32> SelectedShops;

// True when the shop selection dialog was last confirmed on its music tab.
extern bool MusicMode;
