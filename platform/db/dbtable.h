#pragma once

#include "platform/db/dbconnection.h"
#include "platform/db/dbfield.h"
#include "platform/db/rowfilter.h"

#include <QBitArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class TDataSource;

enum class DataSetState {
    Inactive,  // closed
    Browse,
    Edit,      // a stored row is being changed in memory
    Insert,    // a new row exists only in memory
};

// A table opened by name: a static, client-side cursor. Opening reads every row into memory;
// the rows shown are those that pass the filter and the master-detail link. A post writes only
// the fields changed since edit() (or every set field of a new row) by the row's key, in one
// transaction of its own, and reads the stored row back; a row that no longer exists makes the
// post fail. Rows written by others are seen after refresh() or a new open().
//
// Errors are thrown as TendroError with the engine's text; they end the operation in progress
// and leave the record in the state it had.
class TDbTable : public QObject, private FieldStore, private TDbConnectionClient {
    Q_OBJECT

public:
    using Event = std::function<void(TDbTable &table)>;
    // A before-event refuses its operation by throwing SilentAbort after telling the user why:
    // the operation does not happen and the record keeps its state and values. Any other
    // exception ends the operation the same way and reaches the caller.
    struct Events {
        Event afterInsert;   // a new record exists; its master link field is already set
        Event afterScroll;   // the current record moved: open, navigation, insert, cancel of an
                             // insert, delete, refresh, a new filter, the master's move
        Event beforeEdit;    // a stored record is about to go into edit mode
        Event beforePost;
        Event beforeDelete;  // not for a record being inserted: deleting that one cancels it
    };

    TDbTable(TDbConnection *connection, const QString &tableName, QObject *parent = nullptr);
    ~TDbTable() override;

    const QString &tableName() const { return m_tableName; }
    Events events;

    // --- opening. open() does nothing on an open table; on a closed connection it throws the
    // text of the connection's failed open. close() drops a pending edit of this table (a
    // detail's pending edit is posted or cancelled first, see checkBrowseMode()).
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool editing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // Open on a database that can be written.
    bool canModify() const;

    // --- filter: "Field='text'" or "Field=number", applied while filtered() is on. Changing
    // either on an open table first settles a pending edit (checkBrowseMode) and then moves to
    // the first row. A malformed text is refused with TendroError and the filter stays as it was.
    void setFilter(const QString &text);
    const QString &filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // --- master-detail link: the rows whose `masterFields` column equals that of the master's
    // current row; a new row gets the master's value. Before the master moves, closes or
    // changes its row set, a pending edit here is settled (checkBrowseMode), and a refusal
    // stops the master's operation; after, this table stands on its first matching row.
    void setMasterSource(TDataSource *source);
    TDataSource *masterSource() const { return m_masterSource; }
    void setMasterFields(const QString &fieldName) { m_masterFields = fieldName; }
    const QString &masterFields() const { return m_masterFields; }

    // --- order of the rows shown: by the values of one field (NULL before anything else), or
    // in table order for an empty name. Settles a pending edit first and stays on the current
    // record. Rows inserted later keep their place until the rows are shown again.
    void setSortField(const QString &fieldName, Qt::SortOrder order = Qt::AscendingOrder);
    const QString &sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // --- navigation. Each first settles a pending edit. bof() and eof() follow the usual
    // cursor convention: bof() is true after open() and first(), and after prior() on the
    // first row; eof() after last() and after next() on the last row; both on an empty table.
    // So "first(); while (!eof()) { ...; next(); }" visits every row.
    void first();
    void prior();
    void next();
    void last();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_view.empty(); }
    // Rows shown, a new row being inserted included; rows are numbered from 0.
    int recordCount() const { return int(m_view.size()); }
    int currentRow() const { return m_cur; }
    void setCurrentRow(int row);
    bool isInsertedRow(int row) const;

    // --- fields. Pointers stay valid for the table's life; reading a field of a closed or
    // empty table gives NULL.
    int fieldCount() const { return int(m_fields.size()); }
    TField *field(int index) const;
    TField *findField(const QString &name) const;  // case-insensitive; null when absent
    TField *fieldByName(const QString &name) const;  // throws TendroError when absent
    // The value of any shown row (for a grid), the pending values for the current one.
    QVariant rowValue(int row, int fieldIndex) const;
    QString rowText(int row, int fieldIndex) const;

    // --- editing
    // Inserts a new row before the current one.
    void insert();
    // Inserts a new row after the last one.
    void append();
    // Does nothing while editing; on an empty table it inserts instead.
    void edit();
    // Does nothing unless editing.
    void post();
    void cancel();
    // Deletes the current row from the database; on a row being inserted it cancels instead.
    // A row that another program deleted already counts as deleted.
    void deleteRecord();
    // Reads the rows again from the database, staying on the same row when it still exists.
    void refresh();
    // A pending edit is posted when a field was changed, else cancelled.
    void checkBrowseMode();
    bool modified() const;

    // --- bound controls. A control that holds input not yet written to its field (text typed
    // into an edit) registers a writer here. updateRecord() runs every writer; post() and
    // checkBrowseMode() run it first while editing, so that what the user typed is what gets
    // stored, and input the field cannot take stops them with the field's error.
    void addDataLink(const QObject *link, std::function<void()> updateData);
    void removeDataLink(const QObject *link);
    void updateRecord();

signals:
    void stateChanged();               // open, close, edit, insert, post, cancel
    void dataChanged();                // rows or the current record's values changed
    void recordChanged(TField *field); // one field of the current record was written
    void scrolled();                   // the current row, bof() or eof() changed
    void layoutChanged();              // fields or their edit masks changed

private:
    struct Record {
        qint64 rowid = 0;
        QVector<QVariant> values;
    };
    using RecordPtr = std::shared_ptr<Record>;
    struct Column {
        QString name;
        FieldType type;
        bool key;
    };

    // FieldStore
    QVariant fieldValue(int index) const override;
    void setFieldValue(int index, const QVariant &value) override;
    void fieldPropertiesChanged() override;
    // TDbConnectionClient
    void connectionClosing() override;

    void checkActive() const;
    void checkCanModify() const;
    QList<Column> readColumns() const;
    void adoptColumns(const QList<Column> &columns);
    std::vector<RecordPtr> readRows(const QString &where = QString(), qint64 rowid = 0) const;
    QString selectList() const;
    std::vector<RecordPtr> viewOf(const std::vector<RecordPtr> &rows) const;
    int indexOf(const QString &fieldName) const;  // throws when absent
    QVariant masterLinkValue() const;
    void refilter(const std::function<void()> &change);
    void standFirst();
    void movedTo(int row);
    void fire(const Event &event);
    void notifyDetailsBefore();
    void notifyDetailsAfter();
    void masterWillChange();
    void masterChanged();
    void insertAt(int row);
    void postInsert();
    void postEdit();
    void dropAll();

    QPointer<TDbConnection> m_connection;
    QString m_tableName;
    DataSetState m_state = DataSetState::Inactive;
    QList<Column> m_columns;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<RecordPtr> m_rows;  // every row read, in table order
    std::vector<RecordPtr> m_view;  // the rows shown, with a row being inserted
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
    QVector<QVariant> m_buffer;     // the current record's values while editing
    QBitArray m_changed;            // fields written since edit() or insert()

    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    QString m_filterText;
    RowFilter m_filter;
    bool m_filtered = false;

    QPointer<TDataSource> m_masterSource;
    QPointer<TDbTable> m_masterTable;
    QString m_masterFields;
    QVariant m_linkValue;
    QList<QPointer<TDbTable>> m_details;
    std::vector<std::pair<const QObject *, std::function<void()>>> m_dataLinks;
};
