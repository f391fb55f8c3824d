#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QPersistentModelIndex>
#include <QTableView>

#include <exception>
#include <functional>

class DataLink;
class DBGridModel;
class TDataSource;
class TDbTable;

struct TDBGridColumn {
    QString fieldName;
    QString title;
    int width = 64;
    // When set, the cell is edited by choosing one of these texts, as in a drop-down list;
    // a key that starts none of them changes nothing.
    QStringList pickList = {};
};

// A grid over the records of a data source, one column per listed field, its current row being
// the table's current record. It is editable in place unless read-only: opening a cell's editor
// puts the table into edit, and the cell's text is written to the field when the editor closes
// or before the table posts. Moving to another row moves the table, which settles a pending
// edit first; when the table refuses, the grid stays on its record.
class TDBGrid : public QTableView {
    Q_OBJECT

public:
    // Called for each cell drawn; `textColor` starts invalid (the grid's normal text colour) and
    // may be set to draw the cell's text in another colour on the normal background.
    using DrawColumnCell = std::function<void(int row, const TDBGridColumn &column, QColor &textColor)>;

    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    void setDataSource(TDataSource *source);
    TDbTable *dataSet() const;
    void setColumns(const QList<TDBGridColumn> &columns);
    const QList<TDBGridColumn> &columns() const { return m_columns; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setOnDrawColumnCell(DrawColumnCell handler) { m_onDrawColumnCell = std::move(handler); }

    // The text colour a cell is drawn in (invalid: the normal one).
    QColor cellTextColor(int row, int column) const;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class DBGridModel;
    friend class DBGridDelegate;

    void followTable();
    void updateData();
    bool startEditing();
    void writeCell(int row, int column, const QString &text);

    DataLink *m_link;
    DBGridModel *m_model;
    QList<TDBGridColumn> m_columns;
    QList<QMetaObject::Connection> m_sourceConnections;
    QPersistentModelIndex m_editorIndex;
    bool m_readOnly = false;
    bool m_following = false;
    bool m_updatingRecord = false;
    std::exception_ptr m_writeError;
    DrawColumnCell m_onDrawColumnCell;
};
