#include "platform/db/datasource.h"

TDataSource::TDataSource(TDbTable *dataSet, QObject *parent)
    : QObject(parent)
{
    setDataSet(dataSet);
}

void TDataSource::setDataSet(TDbTable *dataSet)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    m_connections = {
        connect(dataSet, &TDbTable::stateChanged, this, &TDataSource::stateChanged),
        connect(dataSet, &TDbTable::dataChanged, this, &TDataSource::dataChanged),
        connect(dataSet, &TDbTable::recordChanged, this, &TDataSource::recordChanged),
        connect(dataSet, &TDbTable::scrolled, this, &TDataSource::scrolled),
        connect(dataSet, &TDbTable::layoutChanged, this, &TDataSource::layoutChanged),
    };
}

DataSetState TDataSource::state() const
{
    return m_dataSet ? m_dataSet->state() : DataSetState::Inactive;
}

bool TDataSource::edit()
{
    if (!m_dataSet || !m_dataSet->active())
        return false;
    if (m_autoEdit && m_dataSet->state() == DataSetState::Browse)
        m_dataSet->edit();
    return m_dataSet->editing();
}
