#include "records/statistics.h"

#include "records/datamodule.h"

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

QString ratingText(const QString &average)
{
    return average + QStringLiteral(" 分");
}

ShoppingStatistics evaluate(TDM &dm, const QString &shopKey)
{
    // Each field is read before the next statement replaces it.
    const auto whole = [&dm](const QString &sql) { return dm.QueryFirstField(sql)->asInteger(); };
    const auto text = [&dm](const QString &sql) { return dm.QueryFirstField(sql)->asString(); };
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
    return figures;
}

} // namespace Statistics
