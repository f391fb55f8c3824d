#include "ledger/purchasebook.h"

#include "platform/db/dbconnection.h"
#include "platform/db/dbfield.h"
#include "platform/db/sqlite.h"

#include <QHash>

#include <algorithm>

namespace PurchaseBook {

namespace {

// A purchase counts as received only when GetProduct holds true; NULL and false do not.
const QString kNotReceived = QStringLiteral("ifnull(v.GetProduct, 0) = 0");

QString monthOf(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM"));
}

} // namespace

QList<LedgerPurchase> read(TDbConnection &connection, qint64 shopId)
{
    QString sql = QStringLiteral(
        "SELECT v.VornID, v.EShopID, s.EShopName, v.Product, v.OrderDate, v.Paid, v.GetProduct, "
        "v.GetDate, v.EValuation FROM Vorn v LEFT JOIN EShop s ON s.EShopID = v.EShopID");
    if (shopId != 0)
        sql += QStringLiteral(" WHERE v.EShopID = ?");
    sql += QStringLiteral(" ORDER BY v.EShopID, v.VornID");
    Sqlite::Statement statement(connection.handle(), sql);
    if (shopId != 0)
        statement.bind(1, shopId);
    QList<LedgerPurchase> purchases;
    while (statement.step()) {
        LedgerPurchase p;
        p.vornId = statement.value(0).toLongLong();
        p.shopId = statement.value(1).toLongLong();
        p.shop = statement.value(2).toString();
        p.product = statement.value(3).toString();
        p.ordered = FieldValue::dateOf(statement.value(4));
        const QVariant paid = statement.value(5);
        if (!paid.isNull())
            p.paid = FieldValue::floatOf(paid);
        const QVariant received = statement.value(6);
        p.received = !received.isNull() && FieldValue::booleanOf(received);
        p.arrived = FieldValue::dateOf(statement.value(7));
        const QVariant rating = statement.value(8);
        if (!rating.isNull())
            p.rating = FieldValue::integerOf(rating);
        purchases << p;
    }
    return purchases;
}

bool isOverdue(const LedgerPurchase &purchase, const QDate &today, int days)
{
    return !purchase.received && purchase.ordered.isValid() && purchase.ordered.daysTo(today) > days;
}

int countOverdue(TDbConnection &connection, const QDate &today, int days)
{
    Sqlite::Statement statement(connection.handle(),
                                QStringLiteral("SELECT count(*) FROM Vorn v WHERE ") + kNotReceived
                                    + QStringLiteral(" AND v.OrderDate IS NOT NULL AND ? - v.OrderDate > ?"));
    statement.bind(1, FieldValue::julianDayOf(today));
    statement.bind(2, qint64(days));
    statement.step();
    return int(statement.value(0).toLongLong());
}

MonthlySpending monthlySpending(TDbConnection &connection, const QDate &today, int months, bool byShop, int topShops)
{
    MonthlySpending result;
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-(months - 1));
    QHash<QString, int> monthIndex;
    for (int i = 0; i < months; ++i) {
        result.months << monthOf(first.addMonths(i));
        monthIndex.insert(result.months.last(), i);
    }
    const QDate end = QDate(today.year(), today.month(), 1).addMonths(1);

    Sqlite::Statement statement(
        connection.handle(),
        QStringLiteral("SELECT v.EShopID, s.EShopName, strftime('%Y-%m', v.OrderDate) AS m, sum(v.Paid) "
                       "FROM Vorn v LEFT JOIN EShop s ON s.EShopID = v.EShopID "
                       "WHERE v.OrderDate >= ? AND v.OrderDate < ? AND v.Paid IS NOT NULL "
                       "GROUP BY v.EShopID, m"));
    statement.bind(1, FieldValue::julianDayOf(first));
    statement.bind(2, FieldValue::julianDayOf(end));
    struct ShopRow {
        QString name;
        QVector<double> amounts;
        double total = 0;
    };
    QHash<qint64, ShopRow> shops;
    while (statement.step()) {
        const int month = monthIndex.value(statement.value(2).toString(), -1);
        if (month < 0)
            continue;
        ShopRow &row = shops[statement.value(0).toLongLong()];
        if (row.amounts.isEmpty()) {
            row.name = statement.value(1).toString();
            row.amounts.fill(0.0, months);
        }
        const double amount = FieldValue::floatOf(statement.value(3));
        row.amounts[month] += amount;
        row.total += amount;
    }

    if (!byShop) {
        result.series << QStringLiteral("全部网店");
        QVector<double> all(months, 0.0);
        for (const ShopRow &row : std::as_const(shops))
            for (int i = 0; i < months; ++i)
                all[i] += row.amounts[i];
        result.amounts << all;
        return result;
    }
    QList<std::pair<qint64, ShopRow>> ranked;
    for (auto it = shops.cbegin(); it != shops.cend(); ++it)
        ranked.append({it.key(), it.value()});
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.second.total != b.second.total ? a.second.total > b.second.total : a.first < b.first;
    });
    QVector<double> rest(months, 0.0);
    for (int i = 0; i < ranked.size(); ++i) {
        if (i < topShops) {
            result.series << ranked[i].second.name;
            result.amounts << ranked[i].second.amounts;
        } else {
            for (int m = 0; m < months; ++m)
                rest[m] += ranked[i].second.amounts[m];
        }
    }
    if (ranked.size() > topShops) {
        result.series << QStringLiteral("其他");
        result.amounts << rest;
    }
    return result;
}

QList<ShopFigures> shopFigures(TDbConnection &connection, int limit)
{
    Sqlite::Statement statement(
        connection.handle(),
        QStringLiteral("SELECT s.EShopName, count(*) AS n, avg(v.GetDate - v.OrderDate), avg(v.EValuation) "
                       "FROM Vorn v LEFT JOIN EShop s ON s.EShopID = v.EShopID "
                       "WHERE v.GetProduct = 1 GROUP BY v.EShopID "
                       "ORDER BY n DESC, s.EShopName LIMIT ?"));
    statement.bind(1, qint64(limit));
    QList<ShopFigures> figures;
    while (statement.step()) {
        ShopFigures f;
        f.shop = statement.value(0).toString();
        f.received = int(statement.value(1).toLongLong());
        f.averageDays = FieldValue::floatOf(statement.value(2));
        if (!statement.value(3).isNull())
            f.averageRating = FieldValue::floatOf(statement.value(3));
        figures << f;
    }
    return figures;
}

} // namespace PurchaseBook
