#pragma once

#include "platform/db/datasource.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TField;

// What a data-bound control holds on to: a data source and, for controls that show one field,
// the field's name. It turns the data source's notifications into two: show the field again
// (dataChange) and the table's state changed (editingChange). A control with input it has not
// written yet sets `updateData`; the table runs it before it posts or settles an edit.
class DataLink : public QObject {
    Q_OBJECT

public:
    explicit DataLink(QObject *control);
    ~DataLink() override;

    void setDataSource(TDataSource *source);
    TDataSource *dataSource() const { return m_source; }
    void setFieldName(const QString &name);
    const QString &fieldName() const { return m_fieldName; }

    TDbTable *dataSet() const;
    // The bound field of the open table; null when the table is closed or has no such field.
    TField *field() const;
    bool active() const;
    bool editing() const;
    // The table is open and writable, and the field (if one is named) is not the key.
    bool canModify() const;
    // Puts the table into edit (insert when empty), as the data source does; true when it is
    // then editing. Throws what the table's edit throws.
    bool edit();

    std::function<void()> updateData;

signals:
    void dataChange();
    void editingChange();

private:
    void attach();
    void detach();

    QPointer<TDataSource> m_source;
    QPointer<TDbTable> m_table;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
};
