#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A price as a page shows it: the amount, its currency, and whether it is the lower end of a
// range ("起").
struct Price {
    double value = 0;
    QString currency = QStringLiteral("CNY"); // "CNY", "USD" or "EUR"
    bool from = false;

    bool operator==(const Price &other) const = default;
};

// What the price history knows of an offer seen before this search.
struct PriceRecall {
    double lowest = 0;
    QDateTime lowestSeen;
    double latest = 0; // the most recent earlier price, to show how the price moved
};

// One offer found on a result page.
struct Offer {
    int tabTag = 0;     // the result tab it was read from
    QString shop;       // the tab's shop name
    QString title;
    Price price;
    QString link;       // absolute address of the product
    QDateTime seen;
    int pageIndex = -1; // its position among the offers of its page, for highlighting
    std::optional<PriceRecall> earlier;
};

// Reading prices from page text, and the offers from what the page script returns.
namespace PriceText {

// The price a short text states: "¥12.50", "￥ 1,299", "12.50元", "RMB 8", "US$9.99", "$5",
// "¥12.50-¥30" (the lower end, from = true), "¥99起", "到手价：¥12". Full-width digits and
// signs count as their ASCII forms; a comma separates thousands only ("€3,50" is no price).
// Coupons, savings and fees ("券 ¥5", "省 ¥3", "运费 ¥6") are no price either. Without a currency sign, `bareNumbers` decides whether a
// plain number such as a data attribute's "45.00" is taken as yuan. Nothing for text that is
// more than a price, a zero or an absurd amount.
std::optional<Price> parse(const QString &text, bool bareNumbers = false);

// "¥12.50", "¥12.50 起", "US$9.99", "€3.00".
QString format(const Price &price);

} // namespace PriceText

namespace OfferScript {

// The offers of one page from the JSON text the page script returns: an array of objects with
// "t" (title), "h" (product address), "p" (price text), "a" (true when the price came from an
// attribute) and "i" (position on the page). Entries without a title or a readable price are
// dropped; so is anything that is not such an array.
QList<Offer> parseResult(const QString &json, const QString &shop, int tabTag, const QDateTime &seen);

} // namespace OfferScript
