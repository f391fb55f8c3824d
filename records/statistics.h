#pragma once

#include <QString>
#include <QVariant>

class TDM;

// The figures of the statistics page, for one shop and for all shops together, as their value
// labels show them.
struct ShoppingStatistics {
    // The selected shop.
    QString total;          // purchases, "5 次"
    QString totalGet;       // received purchases, "3 次"
    QString avgGetDays;     // whole days from order to arrival, "1 天", or empty
    QString serviceScore;   // average rating, "4.33333333333333 分", or " 分" without any
    QString paid;           // amount spent, "123.50 元"
    QString paidAverage;    // average amount of the purchases that hold one, "41.17 元", or empty
    // All shops.
    QString totalSum;
    QString getSum;
    QString avgGetDaysSum;
    QString score;
    QString paidSum;
    QString paidAverageSum;
};

namespace Statistics {

// A count followed by " 次".
QString countText(qint64 count);
QString countText(const QString &count);
// The average of a day sum over the received purchases, remainder dropped, followed by " 天";
// empty when the sum is 0 or below, and empty when nothing was received (then there is no
// average to give, whatever the sum).
QString dayAverageText(qint64 daySum, qint64 received);
// An amount of money in yuan to the fen, followed by " 元"; `orEmpty` gives empty text for
// none (NULL) instead of 0.00.
QString moneyText(const QVariant &amount, bool orEmpty);
// An average rating as the engine gave it (empty text for none), followed by " 分".
QString ratingText(const QString &average);

// Asks the database for every figure through dm.QueryFirstField, for the shop whose EShopID is
// `shopKey` (a stored shop's key as text). Throws TendroError with the engine's text.
ShoppingStatistics evaluate(TDM &dm, const QString &shopKey);

} // namespace Statistics
