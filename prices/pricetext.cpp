#include "prices/offer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Amounts above this are not prices a shop lists; they are article numbers or counts.
constexpr double MaxPrice = 1e8;

const QString Currency = QStringLiteral(R"((¥|RMB|CNY|US\$|USD|\$|€|EUR))");
const QString Amount = QStringLiteral(R"((\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d{1,2}))?)");
const QString After = QStringLiteral(R"((元|RMB|CNY|USD|EUR|€)?)");

const QRegularExpression &pricePattern()
{
    // An optional short label ("到手价："), then one amount with its currency before or after,
    // optionally a second amount after a dash (a range), optionally "起".
    static const QRegularExpression pattern(
        QStringLiteral("^(?:\\p{Han}{1,6}:?)?") + Currency + QStringLiteral("?") + Amount + After
        + QStringLiteral("(?:[-~—–至到]") + Currency + QStringLiteral("?") + Amount + After + QStringLiteral(")?")
        + QStringLiteral("(起)?$"));
    return pattern;
}

QString currencyOf(const QString &sign)
{
    if (sign.isEmpty() || sign == QStringLiteral("¥") || sign == QStringLiteral("元") || sign == QStringLiteral("RMB")
        || sign == QStringLiteral("CNY"))
        return QStringLiteral("CNY");
    if (sign == QStringLiteral("€") || sign == QStringLiteral("EUR"))
        return QStringLiteral("EUR");
    return QStringLiteral("USD");
}

double amountOf(const QString &whole, const QString &fraction)
{
    QString digits = whole;
    digits.remove(QLatin1Char(','));
    if (!fraction.isEmpty())
        digits += QLatin1Char('.') + fraction;
    return digits.toDouble();
}

} // namespace

namespace PriceText {

std::optional<Price> parse(const QString &text, bool bareNumbers)
{
    // Full-width forms (￥, １２．５０, ：) become their plain forms; blanks of every kind go.
    QString plain = text.normalized(QString::NormalizationForm_KC);
    plain.remove(QRegularExpression(QStringLiteral("\\s")));
    plain.replace(QChar(0xFFE5), QChar(0x00A5));
    if (plain.isEmpty() || plain.size() > 60)
        return std::nullopt;
    // Coupons, savings, fees and deposits are amounts, but not what the offer costs.
    static const QRegularExpression notAPrice(
        QStringLiteral("^(券|优惠券|领券|满减|满|减|立减|省|运费|邮费|定金|订金|返|返现|积分|销量|月销)"));
    if (notAPrice.match(plain).hasMatch())
        return std::nullopt;
    const QRegularExpressionMatch m = pricePattern().match(plain);
    if (!m.hasMatch())
        return std::nullopt;
    const QString before = m.captured(1), after = m.captured(4);
    const QString secondBefore = m.captured(5), secondAfter = m.captured(8);
    const bool range = m.capturedLength(6) > 0;
    const bool hasSign = !before.isEmpty() || !after.isEmpty() || !secondBefore.isEmpty() || !secondAfter.isEmpty();
    if (!hasSign && !bareNumbers)
        return std::nullopt;
    // Two different currencies on one line are not one price.
    const QString first = !before.isEmpty() ? before : after;
    const QString second = !secondBefore.isEmpty() ? secondBefore : secondAfter;
    if (!first.isEmpty() && !second.isEmpty() && currencyOf(first) != currencyOf(second))
        return std::nullopt;

    Price price;
    price.currency = currencyOf(!first.isEmpty() ? first : second);
    price.value = amountOf(m.captured(2), m.captured(3));
    if (range) {
        const double upper = amountOf(m.captured(6), m.captured(7));
        price.value = std::min(price.value, upper);
        price.from = true;
    }
    if (m.capturedLength(9) > 0)
        price.from = true;
    if (!(price.value > 0) || price.value > MaxPrice)
        return std::nullopt;
    return price;
}

QString format(const Price &price)
{
    const QString amount = QString::number(price.value, 'f', 2);
    QString text = price.currency == QStringLiteral("USD")   ? QStringLiteral("US$") + amount
                 : price.currency == QStringLiteral("EUR") ? QStringLiteral("€") + amount
                                                           : QStringLiteral("¥") + amount;
    if (price.from)
        text += QStringLiteral(" 起");
    return text;
}

} // namespace PriceText

namespace OfferScript {

QList<Offer> parseResult(const QString &json, const QString &shop, int tabTag, const QDateTime &seen)
{
    QList<Offer> offers;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray())
        return offers;
    for (const QJsonValue &entry : document.array()) {
        const QJsonObject object = entry.toObject();
        const QString title = object.value(QStringLiteral("t")).toString().simplified();
        const std::optional<Price> price =
            PriceText::parse(object.value(QStringLiteral("p")).toString(), object.value(QStringLiteral("a")).toBool());
        if (title.isEmpty() || !price)
            continue;
        Offer offer;
        offer.tabTag = tabTag;
        offer.shop = shop;
        offer.title = title.left(300);
        offer.price = *price;
        const QString link = object.value(QStringLiteral("h")).toString();
        // Only addresses a browser tab can open are kept; a script address is not a product.
        if (link.startsWith(QStringLiteral("http://")) || link.startsWith(QStringLiteral("https://")))
            offer.link = link;
        offer.seen = seen;
        offer.pageIndex = object.value(QStringLiteral("i")).toInt(-1);
        offers << offer;
    }
    return offers;
}

} // namespace OfferScript
