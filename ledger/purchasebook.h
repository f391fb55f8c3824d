#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TDbConnection;

// One purchase with the name of its shop, as the ledger's windows and files show it.
struct LedgerPurchase {
    qint64 vornId = 0;
    qint64 shopId = 0;
    QString shop;
    QString product;
    QDate ordered;        // invalid: none
    QVariant paid;        // double, or null
    bool received = false;  // GetProduct true; NULL and false are not received
    QDate arrived;        // invalid: none
    QVariant rating;      // whole number, or null
};

// Spending per month: amounts[series][month] in yuan, months oldest first ("2026-01").
struct MonthlySpending {
    QStringList months;
    QStringList series;  // shop names, or one series for all shops
    QVector<QVector<double>> amounts;
};

// Delivery and rating of one shop over its received purchases.
struct ShopFigures {
    QString shop;
    int received = 0;
    double averageDays = 0;   // order day to arrival day
    QVariant averageRating;   // double, or null when no received purchase was rated
};

// Read-only questions to the purchase database that go beyond one shop at a time. Each throws
// TendroError with the engine's text.
namespace PurchaseBook {

// Every purchase (of one shop when `shopId` is not 0), by shop and then by key.
QList<LedgerPurchase> read(TDbConnection &connection, qint64 shopId = 0);

// Whether a purchase still awaits its goods after more than `days` days on `today`.
bool isOverdue(const LedgerPurchase &purchase, const QDate &today, int days);
// How many purchases are overdue so, counted by the engine without reading the rows.
int countOverdue(TDbConnection &connection, const QDate &today, int days);

// The amounts paid per calendar month for the `months` months that end with the month of
// `today`. With `byShop`, one series per shop: the `topShops` shops that spent most in that
// time and, when there are more, one series "其他" for the rest.
MonthlySpending monthlySpending(TDbConnection &connection, const QDate &today, int months, bool byShop,
                                int topShops = 8);

// Per shop with at least one received purchase, the most received first (then by name), at
// most `limit` shops.
QList<ShopFigures> shopFigures(TDbConnection &connection, int limit = 15);

} // namespace PurchaseBook
