#pragma once

#include "platform/db/dbtable.h"

#include <QObject>
#include <QPointer>

// What data-bound controls attach to: one table, whose notifications it passes on as Qt
// signals. A control shows the field it is bound to on dataChanged(), scrolled() and
// stateChanged(), the one field on recordChanged(field), and takes the field's edit mask again
// on layoutChanged(). Before it writes the user's input to the field it calls edit().
class TDataSource : public QObject {
    Q_OBJECT

public:
    explicit TDataSource(TDbTable *dataSet = nullptr, QObject *parent = nullptr);

    TDbTable *dataSet() const { return m_dataSet; }
    void setDataSet(TDbTable *dataSet);
    // On by default: a control's first change to a browsed record puts the table into edit.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    DataSetState state() const;

    // Puts the table into edit mode (insert mode when it is empty) when it is browsing and
    // autoEdit() is on. True when the table is then editing or inserting. Throws what the
    // table's edit throws (SilentAbort from its before-edit event, TendroError).
    bool edit();

signals:
    void stateChanged();
    void dataChanged();
    void recordChanged(TField *field);
    void scrolled();
    void layoutChanged();

private:
    QPointer<TDbTable> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    bool m_autoEdit = true;
};
