#include "platform/db/dbtable.h"

#include "platform/db/datasource.h"
#include "platform/db/sqlite.h"
#include "platform/db/sqltext.h"
#include "platform/errors.h"

#include <algorithm>

namespace {

bool sameLink(const QVariant &a, const QVariant &b)
{
    return (a.isNull() && b.isNull()) || sameStoredValue(a, b);
}

bool isStoredNumber(const QVariant &value)
{
    const int id = value.typeId();
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Double || id == QMetaType::Bool;
}

// NULL first, then numbers by value, then text in the user's collation.
int compareStored(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    const bool aNumber = isStoredNumber(a);
    const bool bNumber = isStoredNumber(b);
    if (aNumber && bNumber) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    return QString::localeAwareCompare(a.toString(), b.toString());
}

} // namespace

TDbTable::TDbTable(TDbConnection *connection, const QString &tableName, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_tableName(tableName)
{
    m_connection->attach(this);
}

TDbTable::~TDbTable()
{
    if (m_connection)
        m_connection->detach(this);
    if (m_masterTable)
        m_masterTable->m_details.removeAll(this);
}

// --- opening

void TDbTable::open()
{
    if (active())
        return;
    if (!m_connection)
        throw TendroError(QStringLiteral("The database connection is not open"));
    m_connection->handle();  // the connection's own error when it is not open
    notifyDetailsBefore();
    const QList<Column> columns = readColumns();
    adoptColumns(columns);
    std::vector<RecordPtr> rows = readRows();
    m_linkValue = masterLinkValue();
    std::vector<RecordPtr> view = viewOf(rows);
    m_rows = std::move(rows);
    m_view = std::move(view);
    m_state = DataSetState::Browse;
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
    fire(events.afterScroll);
    notifyDetailsAfter();
}

void TDbTable::close()
{
    if (!active())
        return;
    notifyDetailsBefore();
    dropAll();
    notifyDetailsAfter();
}

void TDbTable::connectionClosing()
{
    if (active())
        dropAll();
}

void TDbTable::dropAll()
{
    m_state = DataSetState::Inactive;
    m_rows.clear();
    m_view.clear();
    m_buffer.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_linkValue = QVariant();
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
}

bool TDbTable::canModify() const
{
    return active() && m_connection && m_connection->connected() && !m_connection->readOnly();
}

void TDbTable::checkActive() const
{
    if (!active())
        throw TendroError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDbTable::checkCanModify() const
{
    if (!canModify())
        throw TendroError(QStringLiteral("Cannot modify a read-only dataset"));
}

QList<TDbTable::Column> TDbTable::readColumns() const
{
    sqlite3 *db = m_connection->handle();
    Sqlite::Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(SqlText::quotedName(m_tableName)));
    QList<Column> columns;
    int keyParts = 0;
    while (info.step()) {
        const bool key = info.value(5).toLongLong() > 0;
        keyParts += key ? 1 : 0;
        columns.append({info.value(1).toString(), fieldTypeOfDeclaration(info.value(2).toString()),
                        key && info.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0});
    }
    if (columns.isEmpty()) {
        // Let the engine say what is wrong ("no such table: X").
        Sqlite::Statement probe(db, QStringLiteral("SELECT * FROM %1").arg(SqlText::quotedName(m_tableName)));
        throw TendroError(QStringLiteral("no such table: %1").arg(m_tableName));
    }
    if (keyParts > 1) {
        // Only a single INTEGER PRIMARY KEY is the row's own number, assigned by the database.
        for (Column &column : columns)
            column.key = false;
    }
    return columns;
}

void TDbTable::adoptColumns(const QList<Column> &columns)
{
    bool same = columns.size() == m_columns.size();
    for (int i = 0; same && i < columns.size(); ++i)
        same = columns[i].name == m_columns[i].name && columns[i].type == m_columns[i].type
            && columns[i].key == m_columns[i].key;
    if (same) {
        // Masks set while the table was open last time do not outlive it.
        for (const auto &field : m_fields)
            field->setEditMask(QString());
        return;
    }
    m_columns = columns;
    m_fields.clear();
    for (int i = 0; i < columns.size(); ++i)
        m_fields.push_back(std::make_unique<TField>(static_cast<FieldStore *>(this), i, columns[i].name, columns[i].type, columns[i].key));
    emit layoutChanged();
}

QString TDbTable::selectList() const
{
    QString list = QStringLiteral("rowid");
    for (const Column &column : m_columns)
        list += QLatin1Char(',') + SqlText::quotedName(column.name);
    return list;
}

std::vector<TDbTable::RecordPtr> TDbTable::readRows(const QString &where, qint64 rowid) const
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(), SqlText::quotedName(m_tableName));
    sql += where.isEmpty() ? QStringLiteral(" ORDER BY rowid") : QLatin1Char(' ') + where;
    Sqlite::Statement select(m_connection->handle(), sql);
    if (!where.isEmpty())
        select.bind(1, rowid);
    std::vector<RecordPtr> rows;
    while (select.step()) {
        auto record = std::make_shared<Record>();
        record->rowid = select.value(0).toLongLong();
        record->values.reserve(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            record->values.append(select.value(i + 1));
        rows.push_back(std::move(record));
    }
    return rows;
}

int TDbTable::indexOf(const QString &fieldName) const
{
    if (const TField *found = findField(fieldName))
        return found->index();
    throw TendroError(QStringLiteral("%1: Field '%2' not found").arg(m_tableName, fieldName));
}

std::vector<TDbTable::RecordPtr> TDbTable::viewOf(const std::vector<RecordPtr> &rows) const
{
    const bool filtering = m_filtered && !m_filter.isEmpty();
    const int filterField = filtering ? indexOf(m_filter.fieldName) : -1;
    const bool linked = m_masterSource && !m_masterFields.isEmpty();
    const int linkField = linked ? indexOf(m_masterFields) : -1;
    std::vector<RecordPtr> view;
    for (const RecordPtr &record : rows) {
        if (filtering && !m_filter.matches(record->values[filterField]))
            continue;
        if (linked && !sameStoredValue(record->values[linkField], m_linkValue))
            continue;
        view.push_back(record);
    }
    if (!m_sortField.isEmpty()) {
        const int sortField = indexOf(m_sortField);
        const bool descending = m_sortOrder == Qt::DescendingOrder;
        std::stable_sort(view.begin(), view.end(), [sortField, descending](const RecordPtr &a, const RecordPtr &b) {
            const int order = compareStored(a->values[sortField], b->values[sortField]);
            return descending ? order > 0 : order < 0;
        });
    }
    return view;
}

void TDbTable::setSortField(const QString &fieldName, Qt::SortOrder order)
{
    if (fieldName == m_sortField && (fieldName.isEmpty() || order == m_sortOrder))
        return;
    if (!active()) {
        m_sortField = fieldName;
        m_sortOrder = order;
        return;
    }
    if (!fieldName.isEmpty())
        indexOf(fieldName);  // an unknown field changes nothing
    checkBrowseMode();
    const RecordPtr current = m_cur >= 0 ? m_view[size_t(m_cur)] : RecordPtr();
    m_sortField = fieldName;
    m_sortOrder = order;
    m_view = viewOf(m_rows);
    const auto found = std::find(m_view.begin(), m_view.end(), current);
    m_cur = found != m_view.end() ? int(found - m_view.begin()) : (m_view.empty() ? -1 : 0);
    emit dataChanged();
    emit scrolled();
}

// --- filter

void TDbTable::setFilter(const QString &text)
{
    const RowFilter parsed = RowFilter::parse(text);
    if (text == m_filterText)
        return;
    auto change = [this, text, parsed] {
        m_filterText = text;
        m_filter = parsed;
    };
    if (active() && m_filtered)
        refilter(change);
    else
        change();
}

void TDbTable::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (active())
        refilter([this, on] { m_filtered = on; });
    else
        m_filtered = on;
}

void TDbTable::refilter(const std::function<void()> &change)
{
    checkBrowseMode();
    notifyDetailsBefore();
    const QString oldText = m_filterText;
    const RowFilter oldFilter = m_filter;
    const bool oldFiltered = m_filtered;
    change();
    try {
        m_view = viewOf(m_rows);
    } catch (...) {
        m_filterText = oldText;
        m_filter = oldFilter;
        m_filtered = oldFiltered;
        throw;
    }
    standFirst();
}

// The view was rebuilt: stand on its first row and tell everyone.
void TDbTable::standFirst()
{
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    emit dataChanged();
    emit scrolled();
    fire(events.afterScroll);
    notifyDetailsAfter();
}

// --- master-detail

void TDbTable::setMasterSource(TDataSource *source)
{
    if (m_masterTable)
        m_masterTable->m_details.removeAll(this);
    m_masterSource = source;
    m_masterTable = source ? source->dataSet() : nullptr;
    if (m_masterTable)
        m_masterTable->m_details.append(this);
}

QVariant TDbTable::masterLinkValue() const
{
    if (!m_masterTable || !m_masterTable->active() || m_masterFields.isEmpty())
        return QVariant();
    const TField *master = m_masterTable->findField(m_masterFields);
    return master ? master->value() : QVariant();
}

void TDbTable::notifyDetailsBefore()
{
    const auto details = m_details;
    for (const QPointer<TDbTable> &detail : details) {
        if (detail)
            detail->masterWillChange();
    }
}

void TDbTable::notifyDetailsAfter()
{
    const auto details = m_details;
    for (const QPointer<TDbTable> &detail : details) {
        if (detail)
            detail->masterChanged();
    }
}

void TDbTable::masterWillChange()
{
    if (active())
        checkBrowseMode();
}

void TDbTable::masterChanged()
{
    if (!active())
        return;
    const QVariant link = masterLinkValue();
    if (sameLink(link, m_linkValue))
        return;
    notifyDetailsBefore();
    m_linkValue = link;
    m_view = viewOf(m_rows);
    standFirst();
}

// --- navigation

void TDbTable::movedTo(int row)
{
    m_cur = row;
    emit scrolled();
    fire(events.afterScroll);
    notifyDetailsAfter();
}

void TDbTable::first()
{
    checkActive();
    checkBrowseMode();
    notifyDetailsBefore();
    m_bof = true;
    m_eof = m_view.empty();
    movedTo(m_view.empty() ? -1 : 0);
}

void TDbTable::last()
{
    checkActive();
    checkBrowseMode();
    notifyDetailsBefore();
    m_bof = m_view.empty();
    m_eof = true;
    movedTo(recordCount() - 1);
}

void TDbTable::next()
{
    checkActive();
    checkBrowseMode();
    if (m_cur + 1 >= recordCount()) {
        if (!m_eof) {
            m_eof = true;
            emit scrolled();
        }
        return;
    }
    notifyDetailsBefore();
    m_bof = m_eof = false;
    movedTo(m_cur + 1);
}

void TDbTable::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_cur <= 0) {
        if (!m_bof) {
            m_bof = true;
            emit scrolled();
        }
        return;
    }
    notifyDetailsBefore();
    m_bof = m_eof = false;
    movedTo(m_cur - 1);
}

void TDbTable::setCurrentRow(int row)
{
    checkActive();
    if (row < 0 || row >= recordCount() || (row == m_cur && !editing()))
        return;
    // Settling the pending edit may drop a new row and shift the rest: aim at the record.
    const RecordPtr target = m_view[size_t(row)];
    checkBrowseMode();
    const auto found = std::find(m_view.begin(), m_view.end(), target);
    if (found == m_view.end() || int(found - m_view.begin()) == m_cur)
        return;
    notifyDetailsBefore();
    m_bof = m_eof = false;
    movedTo(int(found - m_view.begin()));
}

bool TDbTable::isInsertedRow(int row) const
{
    return m_state == DataSetState::Insert && row == m_cur;
}

// --- fields

TField *TDbTable::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw TendroError(QStringLiteral("%1: no field %2").arg(m_tableName).arg(index));
    return m_fields[size_t(index)].get();
}

TField *TDbTable::findField(const QString &name) const
{
    for (const auto &field : m_fields) {
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TField *TDbTable::fieldByName(const QString &name) const
{
    return field(indexOf(name));
}

QVariant TDbTable::rowValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    if (row == m_cur && editing())
        return m_buffer[fieldIndex];
    return m_view[size_t(row)]->values[fieldIndex];
}

QString TDbTable::rowText(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return QString();
    return m_fields[size_t(fieldIndex)]->textOf(rowValue(row, fieldIndex));
}

QVariant TDbTable::fieldValue(int index) const
{
    return rowValue(m_cur, index);
}

void TDbTable::setFieldValue(int index, const QVariant &value)
{
    if (!editing())
        throw TendroError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_tableName));
    m_buffer[index] = value;
    m_changed.setBit(index);
    emit recordChanged(m_fields[size_t(index)].get());
}

void TDbTable::fieldPropertiesChanged()
{
    emit layoutChanged();
}

// --- editing

void TDbTable::fire(const Event &event)
{
    if (event)
        event(*this);
}

bool TDbTable::modified() const
{
    return editing() && m_changed.count(true) > 0;
}

void TDbTable::insert()
{
    checkActive();
    checkBrowseMode();
    insertAt(std::max(m_cur, 0));
}

void TDbTable::append()
{
    checkActive();
    checkBrowseMode();
    insertAt(recordCount());
}

void TDbTable::insertAt(int row)
{
    checkCanModify();
    notifyDetailsBefore();
    auto record = std::make_shared<Record>();
    record->values.resize(fieldCount());
    if (m_masterTable && !m_masterFields.isEmpty())
        record->values[indexOf(m_masterFields)] = masterLinkValue();
    m_view.insert(m_view.begin() + row, record);
    m_cur = row;
    m_buffer = record->values;
    m_changed = QBitArray(fieldCount());
    m_state = DataSetState::Insert;
    m_bof = m_eof = false;
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
    fire(events.afterInsert);
    fire(events.afterScroll);
    notifyDetailsAfter();
}

void TDbTable::edit()
{
    checkActive();
    if (editing())
        return;
    if (m_view.empty()) {
        insert();
        return;
    }
    checkCanModify();
    fire(events.beforeEdit);
    m_buffer = m_view[size_t(m_cur)]->values;
    m_changed = QBitArray(fieldCount());
    m_state = DataSetState::Edit;
    emit stateChanged();
}

void TDbTable::post()
{
    checkActive();
    if (!editing())
        return;
    updateRecord();
    fire(events.beforePost);
    if (m_state == DataSetState::Insert)
        postInsert();
    else if (m_state == DataSetState::Edit)
        postEdit();
}

void TDbTable::postInsert()
{
    notifyDetailsBefore();
    QStringList names;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_columns[i].key || (m_buffer[i].isNull() && !m_changed.testBit(i)))
            continue;
        names.append(SqlText::quotedName(m_columns[i].name));
        values.append(m_buffer[i]);
    }
    const QString table = SqlText::quotedName(m_tableName);
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(table, names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    {
        Sqlite::Statement insert(m_connection->handle(), sql);
        for (int i = 0; i < values.size(); ++i)
            insert.bind(i + 1, values[i]);
        insert.step();
    }
    const qint64 rowid = m_connection->lastInsertRowId();
    std::vector<RecordPtr> stored = readRows(QStringLiteral("WHERE rowid=?"), rowid);
    RecordPtr record = stored.empty() ? std::make_shared<Record>(Record{rowid, m_buffer}) : stored.front();
    m_rows.push_back(record);
    m_view[size_t(m_cur)] = record;
    m_buffer.clear();
    m_state = DataSetState::Browse;
    emit stateChanged();
    emit dataChanged();
    notifyDetailsAfter();
}

void TDbTable::postEdit()
{
    const RecordPtr record = m_view[size_t(m_cur)];
    QStringList assignments;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_columns[i].key || !m_changed.testBit(i))
            continue;
        assignments.append(SqlText::quotedName(m_columns[i].name) + QStringLiteral("=?"));
        values.append(m_buffer[i]);
    }
    if (!assignments.isEmpty()) {
        {
            Sqlite::Statement update(m_connection->handle(),
                                     QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                         .arg(SqlText::quotedName(m_tableName), assignments.join(QLatin1Char(','))));
            for (int i = 0; i < values.size(); ++i)
                update.bind(i + 1, values[i]);
            update.bind(int(values.size()) + 1, record->rowid);
            update.step();
        }
        if (m_connection->changes() == 0)
            throw TendroError(QStringLiteral("Row cannot be located for updating. "
                                             "Some values may have been changed since it was last read"));
        const std::vector<RecordPtr> stored = readRows(QStringLiteral("WHERE rowid=?"), record->rowid);
        record->values = stored.empty() ? m_buffer : stored.front()->values;
    }
    m_buffer.clear();
    m_state = DataSetState::Browse;
    emit stateChanged();
    emit dataChanged();
}

void TDbTable::cancel()
{
    if (m_state == DataSetState::Edit) {
        m_buffer.clear();
        m_state = DataSetState::Browse;
        emit stateChanged();
        emit dataChanged();
        return;
    }
    if (m_state != DataSetState::Insert)
        return;
    notifyDetailsBefore();
    m_view.erase(m_view.begin() + m_cur);
    m_buffer.clear();
    m_state = DataSetState::Browse;
    m_cur = std::min(m_cur, recordCount() - 1);
    m_bof = m_eof = m_view.empty();
    emit stateChanged();
    emit dataChanged();
    movedTo(m_cur);
}

void TDbTable::deleteRecord()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw TendroError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    fire(events.beforeDelete);
    notifyDetailsBefore();
    const RecordPtr record = m_view[size_t(m_cur)];
    {
        Sqlite::Statement remove(m_connection->handle(),
                                 QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(SqlText::quotedName(m_tableName)));
        remove.bind(1, record->rowid);
        remove.step();
    }
    m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), record), m_rows.end());
    m_view.erase(m_view.begin() + m_cur);
    const bool wasEditing = editing();
    m_buffer.clear();
    m_state = DataSetState::Browse;
    m_cur = std::min(m_cur, recordCount() - 1);
    m_bof = m_eof = m_view.empty();
    if (wasEditing)
        emit stateChanged();
    emit dataChanged();
    movedTo(m_cur);
}

void TDbTable::refresh()
{
    checkActive();
    checkBrowseMode();
    notifyDetailsBefore();
    const qint64 keep = m_cur >= 0 ? m_view[size_t(m_cur)]->rowid : 0;
    std::vector<RecordPtr> rows = readRows();
    m_rows = std::move(rows);
    m_view = viewOf(m_rows);
    const auto found = std::find_if(m_view.begin(), m_view.end(),
                                    [keep](const RecordPtr &record) { return record->rowid == keep; });
    const int row = found != m_view.end() ? int(found - m_view.begin()) : std::min(std::max(m_cur, 0), recordCount() - 1);
    m_bof = m_eof = m_view.empty();
    emit dataChanged();
    movedTo(row);
}

void TDbTable::checkBrowseMode()
{
    if (!editing())
        return;
    updateRecord();
    if (modified())
        post();
    else
        cancel();
}

// --- bound controls

void TDbTable::addDataLink(const QObject *link, std::function<void()> updateData)
{
    removeDataLink(link);
    m_dataLinks.emplace_back(link, std::move(updateData));
}

void TDbTable::removeDataLink(const QObject *link)
{
    std::erase_if(m_dataLinks, [link](const auto &entry) { return entry.first == link; });
}

void TDbTable::updateRecord()
{
    // A writer may make a control go away; run those registered when this began.
    const auto links = m_dataLinks;
    for (const auto &[link, updateData] : links) {
        if (std::any_of(m_dataLinks.begin(), m_dataLinks.end(), [l = link](const auto &entry) { return entry.first == l; }))
            updateData();
    }
}
