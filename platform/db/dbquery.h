#pragma once

#include "platform/db/dbconnection.h"
#include "platform/db/dbfield.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <memory>
#include <vector>

// A query object holding one SQL text at a time. Opening it reads the first row of the result
// into memory; replacing the text closes that result.
class TDbQuery : public QObject, private FieldStore, private TDbConnectionClient {
    Q_OBJECT

public:
    explicit TDbQuery(TDbConnection *connection, QObject *parent = nullptr);
    ~TDbQuery() override;

    const QString &sql() const { return m_sql; }
    void clearSql();
    // Appends one line to the SQL text.
    void addSql(const QString &line);
    void setSql(const QString &text);

    // Runs the text without a result. Throws TendroError with the engine's text.
    void execSql();
    // Runs the text and keeps the first row of its result. Throws TendroError with the
    // engine's text.
    void open();
    void close();
    bool active() const { return m_active; }
    // True when the result has no row (then every field reads as NULL).
    bool eof() const { return m_row.isEmpty(); }

    int fieldCount() const { return int(m_fields.size()); }
    // Valid until the result closes. Throws TendroError for an index out of range.
    TField *field(int index) const;

private:
    QVariant fieldValue(int index) const override;
    void setFieldValue(int index, const QVariant &value) override;
    void connectionClosing() override;

    QPointer<TDbConnection> m_connection;
    QString m_sql;
    bool m_active = false;
    QVector<QVariant> m_row;
    std::vector<std::unique_ptr<TField>> m_fields;
};
