#pragma once

#include "usershops/usershop.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The text format of the user's shop file and of exported shop lists (docs/usershops.md).
namespace UserShops {

// A remembered choice: shops (by name) or music engines (by name).
struct ChoiceSet {
    QString name;     // empty for the last confirmed choice
    bool music = false;
    QStringList items;

    bool operator==(const ChoiceSet &) const = default;
};

struct ShopFile {
    QList<UserShop> shops;
    QList<int> shopLines; // line of each shop's section header, for messages
    QStringList hidden;   // names of hidden built-in shops
    QList<ChoiceSet> sets;
    std::optional<ChoiceSet> last;
};

struct ParseError {
    int line = 0; // 1-based; 0 when the reason concerns no single line
    QString reason;
};

// Parses UTF-8 text. On failure returns false and describes the first fault in `error`.
bool parseShopFile(const QByteArray &text, ShopFile &file, ParseError &error);

// The text of `file`, which parseShopFile reads back to the same content.
QByteArray formatShopFile(const ShopFile &file);

} // namespace UserShops
