#include "search/selection.h"

QList<qint32> SelectedShops;
bool MusicMode = false;
