#include "platform/db/dbquery.h"

#include "platform/db/sqlite.h"
#include "platform/errors.h"

TDbQuery::TDbQuery(TDbConnection *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
    m_connection->attach(this);
}

TDbQuery::~TDbQuery()
{
    if (m_connection)
        m_connection->detach(this);
}

void TDbQuery::clearSql()
{
    setSql(QString());
}

void TDbQuery::addSql(const QString &line)
{
    setSql(m_sql.isEmpty() ? line : m_sql + QLatin1Char('\n') + line);
}

void TDbQuery::setSql(const QString &text)
{
    close();
    m_sql = text;
}

void TDbQuery::execSql()
{
    if (!m_connection)
        throw TendroError(QStringLiteral("The database connection is not open"));
    m_connection->execute(m_sql);
}

void TDbQuery::open()
{
    if (m_active)
        return;
    if (!m_connection)
        throw TendroError(QStringLiteral("The database connection is not open"));
    Sqlite::Statement statement(m_connection->handle(), m_sql);
    const bool hasRow = statement.step();
    std::vector<std::unique_ptr<TField>> fields;
    QVector<QVariant> row;
    for (int i = 0; i < statement.columnCount(); ++i) {
        const QVariant value = hasRow ? statement.value(i) : QVariant();
        FieldType type = FieldType::Text;
        if (value.typeId() == QMetaType::LongLong)
            type = FieldType::Integer;
        else if (value.typeId() == QMetaType::Double)
            type = FieldType::Float;
        else if (value.typeId() == QMetaType::QByteArray)
            type = FieldType::Blob;
        fields.push_back(std::make_unique<TField>(static_cast<FieldStore *>(this), i, statement.columnName(i), type, true));
        if (hasRow)
            row.append(value);
    }
    m_fields = std::move(fields);
    m_row = std::move(row);
    m_active = true;
}

void TDbQuery::close()
{
    m_active = false;
    m_row.clear();
    m_fields.clear();
}

TField *TDbQuery::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw TendroError(QStringLiteral("The query has no field %1").arg(index));
    return m_fields[size_t(index)].get();
}

QVariant TDbQuery::fieldValue(int index) const
{
    return index < m_row.size() ? m_row[index] : QVariant();
}

void TDbQuery::setFieldValue(int, const QVariant &)
{
    throw TendroError(QStringLiteral("A query result cannot be modified"));
}

void TDbQuery::connectionClosing()
{
    close();
}
