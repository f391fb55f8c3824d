#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A thin layer over the engine's C API, for the connection, table and query classes only.
// Every failing call throws TendroError carrying the engine's own message.
namespace Sqlite {

[[noreturn]] void fail(sqlite3 *db);

// One prepared statement, finalised when it goes out of scope. The text goes through
// SqlText::translateBooleanLiterals first.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds a QVariant (null, whole number, number, text, bytes) to parameter `index` (from 1).
    void bind(int index, const QVariant &value);
    // Runs to the next row; false when the statement is done.
    bool step();
    // Ready to run again with new values bound (the old ones stay until then).
    void reset();
    int columnCount() const;
    QString columnName(int column) const;
    // The value of `column` of the current row as the engine holds it: null, qint64, double,
    // QString or QByteArray.
    QVariant value(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs every statement of `sql` in turn, without a result.
void execute(sqlite3 *db, const QString &sql);

} // namespace Sqlite
