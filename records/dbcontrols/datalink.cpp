#include "records/dbcontrols/datalink.h"

#include "platform/db/dbfield.h"

DataLink::DataLink(QObject *control)
    : QObject(control)
{
}

DataLink::~DataLink()
{
    detach();
}

void DataLink::setDataSource(TDataSource *source)
{
    detach();
    m_source = source;
    attach();
    emit editingChange();
    emit dataChange();
}

void DataLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    emit dataChange();
}

void DataLink::attach()
{
    if (!m_source)
        return;
    m_table = m_source->dataSet();
    m_connections = {
        connect(m_source, &TDataSource::dataChanged, this, &DataLink::dataChange),
        connect(m_source, &TDataSource::scrolled, this, &DataLink::dataChange),
        connect(m_source, &TDataSource::layoutChanged, this, &DataLink::dataChange),
        connect(m_source, &TDataSource::recordChanged, this,
                [this](TField *changed) {
                    if (m_fieldName.isEmpty() || changed == field())
                        emit dataChange();
                }),
        connect(m_source, &TDataSource::stateChanged, this, &DataLink::editingChange),
    };
    if (m_table) {
        m_table->addDataLink(this, [this] {
            if (updateData)
                updateData();
        });
    }
}

void DataLink::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_table)
        m_table->removeDataLink(this);
    m_table = nullptr;
}

TDbTable *DataLink::dataSet() const
{
    return m_table;
}

TField *DataLink::field() const
{
    if (!m_table || !m_table->active() || m_fieldName.isEmpty())
        return nullptr;
    return m_table->findField(m_fieldName);
}

bool DataLink::active() const
{
    return m_table && m_table->active();
}

bool DataLink::editing() const
{
    return m_table && m_table->editing();
}

bool DataLink::canModify() const
{
    if (!m_table || !m_table->canModify())
        return false;
    if (m_fieldName.isEmpty())
        return true;
    const TField *bound = field();
    return bound && !bound->readOnly();
}

bool DataLink::edit()
{
    return m_source && m_source->edit();
}
