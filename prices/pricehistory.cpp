#include "prices/pricehistory.h"

#include "platform/db/dbconnection.h"
#include "platform/db/sqlite.h"
#include "platform/errors.h"

namespace {

const QString CreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS PriceSeen ("
    "PriceSeenID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Shop TEXT, Title TEXT, Price REAL, Currency TEXT, Url TEXT, Seen REAL);"
    "CREATE INDEX IF NOT EXISTS PriceSeenUrl ON PriceSeen (Url);"
    "CREATE INDEX IF NOT EXISTS PriceSeenShopTitle ON PriceSeen (Shop, Title)");

constexpr double UnixEpochJulianDay = 2440587.5;

} // namespace

PriceHistory::PriceHistory(TDbConnection *connection)
    : m_connection(connection)
{
    // A restored backup or another file opened under the same connection may lack the table.
    if (connection)
        m_reopened = QObject::connect(connection, &TDbConnection::connectedChanged,
                                      [this] { m_tableChecked = false; });
}

PriceHistory::~PriceHistory()
{
    QObject::disconnect(m_reopened);
}

double PriceHistory::julianDay(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 86400000.0 + UnixEpochJulianDay;
}

QDateTime PriceHistory::fromJulianDay(double day)
{
    return QDateTime::fromMSecsSinceEpoch(qRound64((day - UnixEpochJulianDay) * 86400000.0));
}

bool PriceHistory::ready()
{
    if (!m_connection || !m_connection->connected() || m_connection->readOnly())
        return false;
    if (!m_tableChecked) {
        Sqlite::execute(m_connection->handle(), CreateTable);
        m_tableChecked = true;
    }
    return true;
}

void PriceHistory::record(const QList<Offer> &offers)
{
    if (offers.isEmpty() || !ready())
        return;
    sqlite3 *db = m_connection->handle();
    Sqlite::execute(db, QStringLiteral("BEGIN"));
    try {
        Sqlite::Statement insert(db, QStringLiteral("INSERT INTO PriceSeen (Shop, Title, Price, Currency, Url, Seen) "
                                                    "VALUES (?, ?, ?, ?, ?, ?)"));
        for (const Offer &offer : offers) {
            insert.reset();
            insert.bind(1, offer.shop);
            insert.bind(2, offer.title);
            insert.bind(3, offer.price.value);
            insert.bind(4, offer.price.currency);
            insert.bind(5, offer.link);
            insert.bind(6, julianDay(offer.seen));
            insert.step();
        }
        Sqlite::execute(db, QStringLiteral("COMMIT"));
    } catch (...) {
        Sqlite::execute(db, QStringLiteral("ROLLBACK"));
        throw;
    }
}

std::optional<PriceRecall> PriceHistory::recall(const Offer &offer, const QDateTime &before)
{
    if (!ready())
        return std::nullopt;
    const QString where = QStringLiteral(
        "FROM PriceSeen WHERE Currency = ?1 AND Seen < ?2 AND ((?3 <> '' AND Url = ?3) OR (Shop = ?4 AND Title = ?5)) ");
    const auto bindAll = [&](Sqlite::Statement &statement) {
        statement.bind(1, offer.price.currency);
        statement.bind(2, julianDay(before));
        statement.bind(3, offer.link);
        statement.bind(4, offer.shop);
        statement.bind(5, offer.title);
    };
    sqlite3 *db = m_connection->handle();
    Sqlite::Statement lowest(db, QStringLiteral("SELECT Price, Seen ") + where + QStringLiteral("ORDER BY Price, Seen DESC LIMIT 1"));
    bindAll(lowest);
    if (!lowest.step())
        return std::nullopt;
    PriceRecall recall;
    recall.lowest = lowest.value(0).toDouble();
    recall.lowestSeen = fromJulianDay(lowest.value(1).toDouble());
    Sqlite::Statement latest(db, QStringLiteral("SELECT Price ") + where + QStringLiteral("ORDER BY Seen DESC LIMIT 1"));
    bindAll(latest);
    recall.latest = latest.step() ? latest.value(0).toDouble() : recall.lowest;
    return recall;
}

int PriceHistory::clear(const QDateTime &before)
{
    if (!ready())
        return 0;
    sqlite3 *db = m_connection->handle();
    Sqlite::Statement remove(db, before.isValid() ? QStringLiteral("DELETE FROM PriceSeen WHERE Seen < ?")
                                                  : QStringLiteral("DELETE FROM PriceSeen"));
    if (before.isValid())
        remove.bind(1, julianDay(before));
    remove.step();
    return m_connection->changes();
}
