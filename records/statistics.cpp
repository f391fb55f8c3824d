#include "records/statistics.h"

#include "records/datamodule.h"

#include <cmath>

namespace Statistics {

QString countText(qint64 count)
{
    return countText(QString::number(count));
}

QString countText(const QString &count)
{
    return count + QStringLiteral(" 次");
}

QString dayAverageText(qint64 daySum, qint64 received)
{
    if (daySum <= 0 || received <= 0)
        return QString();
    return QString::number(daySum / received) + QStringLiteral(" 天");
}

QString moneyText(const QVariant &amount, bool orEmpty)
{
    if (amount.isNull() && orEmpty)
        return QString();
    const double yuan = amount.isNull() ? 0.0 : amount.toDouble();
    // No "-0.00" for a sum that rounds to nothing.
    return QString::number(std::abs(yuan) < 0.005 ? 0.0 : yuan, 'f', 2) + QStringLiteral(" 元");
}

QString ratingText(const QString &average)
{
    return average + QStringLiteral(" 分");
}

ShoppingStatistics evaluate(TDM &dm, const QString &shopKey)
{
    // Each field is read before the next statement replaces it.
    const auto whole = [&dm](const QString &sql) { return dm.QueryFirstField(sql)->asInteger(); };
    const auto text = [&dm](const QString &sql) { return dm.QueryFirstField(sql)->asString(); };
    const auto number = [&dm](const QString &sql) {
        const TField *field = dm.QueryFirstField(sql);
        return field->isNull() ? QVariant() : QVariant(field->asFloat());
    };
    const QString shop = QStringLiteral("select count(*) from Vorn where EShopID=") + shopKey;

    ShoppingStatistics figures;
    figures.total = countText(whole(shop));
    const qint64 received = whole(shop + QStringLiteral(" And GetProduct=true"));
    figures.totalGet = countText(received);
    figures.avgGetDays = dayAverageText(
        whole(QStringLiteral("select sum(GetDate-orderDate) from Vorn where EShopID=") + shopKey), received);
    figures.serviceScore = ratingText(
        text(QStringLiteral("select AVG(Evaluation) from Vorn where GetProduct=true and EShopID=") + shopKey));

    figures.totalSum = countText(text(QStringLiteral("select count(*) from Vorn")));
    const qint64 receivedSum = whole(QStringLiteral("select count(*) from Vorn where GetProduct=true"));
    figures.getSum = countText(receivedSum);
    figures.avgGetDaysSum = dayAverageText(
        whole(QStringLiteral("select sum(GetDate-orderDate) from Vorn where GetProduct=true")), receivedSum);
    figures.score = ratingText(text(QStringLiteral("select AVG(Evaluation) from Vorn where GetProduct=true")));
    // The money lines after the figures above, which keep their order.
    figures.paid = moneyText(number(QStringLiteral("select sum(Paid) from Vorn where EShopID=") + shopKey), false);
    figures.paidAverage = moneyText(number(QStringLiteral("select avg(Paid) from Vorn where EShopID=") + shopKey), true);
    figures.paidSum = moneyText(number(QStringLiteral("select sum(Paid) from Vorn")), false);
    figures.paidAverageSum = moneyText(number(QStringLiteral("select avg(Paid) from Vorn")), true);
    return figures;
}

} // namespace Statistics
