#pragma once

#include <QList>
#include <QString>

// One catalogue shop.
struct TEShop {
    QString Category;
    QString Name;       // unique key; caption of the shop's result tab
    QString HomeUrl;
    QString SearchUrl;  // absolute search address ending in "=", or a listing marker "1URL"/"2URL"
    char Charset = 'G'; // 'U', 'G' or 'W'
};

// One music search engine.
struct TMusicEngine {
    QString Name;
    QString HomeUrl;
    QString SearchUrl;
    bool Selected = true; // takes part in a music search
};

// The built-in catalogue: 38 shops and 2 music engines after FillCatalogue, for the whole run.
extern QList<TEShop> ShopCatalogue;
extern QList<TMusicEngine> MusicEngines;

// Fills both arrays with the built-in rows, replacing whatever they held.
void FillCatalogue();

// Index of the catalogue row whose Name equals `name` exactly, or -1.
int FindShop(const QString &name);

// The address the shop tree's browse command opens for a shop's home address: the partner
// entry address for the two partner shops, the home address itself for every other shop.
QString PartnerEntryAddress(const QString &homeUrl);
