#include "browse/closedtabs.h"

ClosedTabs::ClosedTabs(int capacity)
    : m_capacity(capacity)
{
}

void ClosedTabs::add(const ClosedTab &tab)
{
    m_entries.append({tab, 0});
    trim();
}

void ClosedTabs::addSet(const QList<ClosedTab> &tabs)
{
    if (tabs.isEmpty())
        return;
    const int set = m_nextSet++;
    for (const ClosedTab &tab : tabs)
        m_entries.append({tab, set});
    trim();
}

bool ClosedTabs::hasSet() const
{
    for (const Entry &entry : m_entries) {
        if (entry.set != 0)
            return true;
    }
    return false;
}

std::optional<ClosedTab> ClosedTabs::takeLast()
{
    if (m_entries.isEmpty())
        return std::nullopt;
    return m_entries.takeLast().tab;
}

QList<ClosedTab> ClosedTabs::takeLastSet()
{
    int set = 0;
    for (qsizetype i = m_entries.size() - 1; i >= 0 && set == 0; --i)
        set = m_entries.at(i).set;
    QList<ClosedTab> tabs;
    if (set == 0)
        return tabs;
    for (qsizetype i = 0; i < m_entries.size();) {
        if (m_entries.at(i).set == set)
            tabs.append(m_entries.takeAt(i).tab);
        else
            ++i;
    }
    return tabs;
}

void ClosedTabs::trim()
{
    // The oldest go first; a large search may leave only its later tabs.
    while (m_entries.size() > m_capacity)
        m_entries.removeFirst();
}
