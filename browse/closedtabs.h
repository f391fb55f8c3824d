#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// A result tab that was closed, with what it takes to bring it back as it was.
struct ClosedTab {
    QString caption;      // the shop's name
    int index = 0;        // its place among the tabs when it was closed
    QByteArray history;   // the browser's history, serialized by the engine
    QUrl url;             // the address shown, for a tab whose history holds nothing yet
    bool openedFromLink = false;
};

// The tabs closed during this run, most recent last: tabs closed one at a time, and the whole
// set of tabs a new search (or closing them all) replaced, kept together so that they can come
// back in one go.
class ClosedTabs {
public:
    explicit ClosedTabs(int capacity = 200);

    void add(const ClosedTab &tab);
    // The tabs of one search, in their order; an empty list adds nothing.
    void addSet(const QList<ClosedTab> &tabs);

    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }
    bool hasSet() const;

    // The most recently closed tab; a set gives up its tabs one by one, last first.
    std::optional<ClosedTab> takeLast();
    // What is left of the most recently replaced set of tabs, in their order; tabs closed
    // one at a time since then stay in the list.
    QList<ClosedTab> takeLastSet();

private:
    struct Entry {
        ClosedTab tab;
        int set = 0;  // 0: closed on its own
    };
    void trim();

    QList<Entry> m_entries;
    int m_capacity;
    int m_nextSet = 1;
};
