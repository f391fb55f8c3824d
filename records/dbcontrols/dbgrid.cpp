#include "records/dbcontrols/dbgrid.h"

#include "platform/db/datasource.h"
#include "platform/db/dbtable.h"
#include "platform/errors.h"
#include "records/dbcontrols/datalink.h"
#include "records/dbcontrols/editmask.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

// The records of the grid's table as rows, its columns as listed.
class DBGridModel : public QAbstractTableModel {
public:
    explicit DBGridModel(TDBGrid *grid)
        : QAbstractTableModel(grid)
        , m_grid(grid)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        const TDbTable *table = m_grid->dataSet();
        return parent.isValid() || !table || !table->active() ? 0 : table->recordCount();
    }

    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_grid->m_columns.size());
    }

    TField *fieldOf(int column) const
    {
        const TDbTable *table = m_grid->dataSet();
        if (!table || !table->active() || column < 0 || column >= m_grid->m_columns.size())
            return nullptr;
        return table->findField(m_grid->m_columns[column].fieldName);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const TField *field = fieldOf(index.column());
        if (!field)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_grid->dataSet()->rowText(index.row(), field->index());
        case Qt::ForegroundRole: {
            const QColor color = m_grid->cellTextColor(index.row(), index.column());
            return color.isValid() ? QVariant(QBrush(color)) : QVariant();
        }
        case Qt::TextAlignmentRole: {
            const bool number = field->dataType() == FieldType::Integer || field->dataType() == FieldType::Float;
            return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return section < m_grid->m_columns.size() ? m_grid->m_columns[section].title : QString();
        // The indicator: where the current record is, and whether it is being edited.
        const TDbTable *table = m_grid->dataSet();
        if (!table || section != table->currentRow())
            return QString();
        switch (table->state()) {
        case DataSetState::Insert: return QStringLiteral("*");
        case DataSetState::Edit: return QStringLiteral("I");
        default: return QStringLiteral("▸");
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        const TField *field = fieldOf(index.column());
        if (!m_grid->m_readOnly && field && !field->readOnly() && m_grid->dataSet()->canModify())
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        m_grid->writeCell(index.row(), index.column(), value.toString());
        return true;
    }

    // A click on a column's title orders the table by that column; -1 back to table order.
    void sort(int column, Qt::SortOrder order) override
    {
        TDbTable *table = m_grid->dataSet();
        if (!table)
            return;
        const QString field = column >= 0 && column < m_grid->m_columns.size() ? m_grid->m_columns[column].fieldName : QString();
        runCommand([table, &field, order] { table->setSortField(field, order); });
        if (table->sortField() == field && (field.isEmpty() || table->sortOrder() == order))
            return;
        // Refused (a pending purchase the rules would not store): the title shows the order
        // the rows still have.
        int shown = -1;
        for (int i = 0; i < m_grid->m_columns.size(); ++i) {
            if (m_grid->m_columns[i].fieldName.compare(table->sortField(), Qt::CaseInsensitive) == 0)
                shown = i;
        }
        QHeaderView *header = m_grid->horizontalHeader();
        const QSignalBlocker quiet(header);
        header->setSortIndicator(shown, table->sortOrder());
        header->viewport()->update();
    }

    // The table's rows changed: a new row set when their number changed, else new values.
    void tableChanged()
    {
        const int rows = rowCount();
        if (rows != m_rows) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
        valuesChanged(0, rows - 1);
    }

    void valuesChanged(int first, int last)
    {
        if (first > last || columnCount() == 0)
            return;
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, first, last);
    }

    void columnsChanged()
    {
        beginResetModel();
        m_rows = rowCount();
        endResetModel();
    }

private:
    TDBGrid *m_grid;
    int m_rows = 0;
};

// In-place editors: opening one puts the table into edit; a masked field edits through its mask.
class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(TDBGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TDbTable *table = m_grid->dataSet();
        if (!table || index.row() != table->currentRow() || !m_grid->startEditing())
            return nullptr;
        const QStringList &pickList = m_grid->m_columns.value(index.column()).pickList;
        if (!pickList.isEmpty()) {
            auto *list = new QComboBox(parent);
            list->setEditable(false);
            list->addItems(pickList);
            m_grid->m_editorIndex = index;
            return list;
        }
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            if (const TField *field = m_grid->m_model->fieldOf(index.column()))
                line->setInputMask(EditMask::toInputMask(field->editMask()));
        }
        m_grid->m_editorIndex = index;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // A value the list does not hold (none yet) selects no entry, so that closing the list
        // unchanged writes nothing.
        if (auto *list = qobject_cast<QComboBox *>(editor)) {
            list->setCurrentIndex(list->findText(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

private:
    TDBGrid *m_grid;
};

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent)
    , m_link(new DataLink(this))
    , m_model(new DBGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new DBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(8);
    // Columns are widened by dragging and sorted by a click on their titles, starting in
    // table order.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_link->updateData = [this] { updateData(); };
    setReadOnly(false);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSource(TDataSource *source)
{
    m_link->setDataSource(source);
    for (const QMetaObject::Connection &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    if (source) {
        const auto rowsChanged = [this] {
            m_model->tableChanged();
            followTable();
        };
        m_sourceConnections = {
            connect(source, &TDataSource::dataChanged, this, rowsChanged),
            connect(source, &TDataSource::stateChanged, this, rowsChanged),
            connect(source, &TDataSource::layoutChanged, this, [this] { m_model->tableChanged(); }),
            connect(source, &TDataSource::scrolled, this, rowsChanged),
            connect(source, &TDataSource::recordChanged, this, [this] {
                const TDbTable *table = dataSet();
                if (table && table->currentRow() >= 0)
                    m_model->valuesChanged(table->currentRow(), table->currentRow());
            }),
        };
    }
    m_model->tableChanged();
    followTable();
}

TDbTable *TDBGrid::dataSet() const
{
    return m_link->dataSet();
}

void TDBGrid::setColumns(const QList<TDBGridColumn> &columns)
{
    m_columns = columns;
    m_model->columnsChanged();
    for (int i = 0; i < m_columns.size(); ++i)
        setColumnWidth(i, m_columns[i].width);
    followTable();
}

void TDBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                   | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

QColor TDBGrid::cellTextColor(int row, int column) const
{
    QColor color;
    if (m_onDrawColumnCell && column >= 0 && column < m_columns.size())
        m_onDrawColumnCell(row, m_columns[column], color);
    return color;
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid())
        return;
    // Move the table once the view has finished its own move: settling a pending edit may
    // rebuild the rows under the view.
    const int row = current.row();
    QMetaObject::invokeMethod(this, [this, row] {
        TDbTable *table = dataSet();
        if (table && table->active() && row != table->currentRow())
            runCommand([table, row] { table->setCurrentRow(row); });
        followTable();
    }, Qt::QueuedConnection);
}

// Puts the grid's current cell on the table's current record.
void TDBGrid::followTable()
{
    const TDbTable *table = dataSet();
    if (!table || !table->active() || table->currentRow() < 0 || m_columns.isEmpty())
        return;
    const QModelIndex target = m_model->index(table->currentRow(), std::max(currentIndex().column(), 0));
    if (target == currentIndex())
        return;
    m_following = true;
    setCurrentIndex(target);
    m_following = false;
    scrollTo(target);
}

bool TDBGrid::startEditing()
{
    if (m_link->editing())
        return true;
    bool editing = false;
    runCommand([this, &editing] { editing = m_link->edit(); });
    return editing;
}

void TDBGrid::writeCell(int row, int column, const QString &text)
{
    TDbTable *table = dataSet();
    if (!table || !table->active() || row != table->currentRow() || column < 0 || column >= m_columns.size())
        return;
    TField *field = table->findField(m_columns[column].fieldName);
    // An editor closed without a change writes nothing, so the record does not count as changed.
    if (!field || text == table->rowText(row, field->index()))
        return;
    const auto write = [this, field, &text] {
        if (m_link->edit())
            field->setAsString(text);
    };
    if (!m_updatingRecord) {
        runCommand(write);
        return;
    }
    try {
        write();
    } catch (...) {
        m_writeError = std::current_exception();
    }
}

// Before the table posts: the text of an open editor goes to its field first.
void TDBGrid::updateData()
{
    if (state() != QAbstractItemView::EditingState || !m_editorIndex.isValid())
        return;
    QWidget *editor = indexWidget(m_editorIndex);
    if (!editor)
        return;
    m_updatingRecord = true;
    m_writeError = nullptr;
    commitData(editor);
    m_updatingRecord = false;
    if (m_writeError)
        std::rethrow_exception(std::exchange(m_writeError, nullptr));
}
