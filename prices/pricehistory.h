#pragma once

#include "prices/offer.h"

#include <QObject>
#include <QPointer>

class TDbConnection;

// The prices seen before, kept in the purchase database in a table of their own (PriceSeen:
// shop, title, price, currency, product address, time seen), created when missing. The tables
// of the record store are never touched.
class PriceHistory {
public:
    explicit PriceHistory(TDbConnection *connection);
    ~PriceHistory();
    PriceHistory(const PriceHistory &) = delete;
    PriceHistory &operator=(const PriceHistory &) = delete;

    // True when the database is open and writable, after creating the table if needed. Throws
    // TendroError with the engine's text when the table cannot be made.
    bool ready();
    // Keeps every offer, in one transaction. Throws TendroError with the engine's text.
    void record(const QList<Offer> &offers);
    // The lowest price of the same offer seen before `before` (the same product address, or
    // the same shop and title), in the offer's currency, and the latest such price.
    std::optional<PriceRecall> recall(const Offer &offer, const QDateTime &before);
    // Removes every price seen, or those seen before `before`; returns how many went.
    int clear(const QDateTime &before = {});

    // Times are stored as Julian day numbers, as the record store stores its days.
    static double julianDay(const QDateTime &time);
    static QDateTime fromJulianDay(double day);

private:
    QPointer<TDbConnection> m_connection;
    bool m_tableChecked = false;
    QMetaObject::Connection m_reopened;
};
