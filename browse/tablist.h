#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <functional>

class QLineEdit;
class QListWidget;

// One row of the tab list.
struct TabListEntry {
    QString name;   // the tab's caption, the shop's name
    QString state;  // "正在载入", "已载入", ...
    QString title;  // the page's title
    bool openedFromLink = false;
};

// The list of every tab, shown from the button at the end of the tab strip: typing filters
// it, Enter or a click jumps to the chosen tab.
class TabListPopup : public QFrame {
    Q_OBJECT

public:
    TabListPopup(const QList<TabListEntry> &entries, int current, QWidget *parent = nullptr);

    QLineEdit *filter() const { return m_filter; }
    QListWidget *list() const { return m_list; }

signals:
    void chosen(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter(const QString &text);
    void choose();

    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
};

// The button at the end of the tab strip that opens the tab list.
class TabListButton : public QToolButton {
    Q_OBJECT

public:
    using EntriesProvider = std::function<QList<TabListEntry>()>;
    TabListButton(EntriesProvider entries, std::function<int()> current, QWidget *parent = nullptr);

    TabListPopup *popup() const { return m_popup; }

signals:
    void tabChosen(int index);

private:
    void showList();

    EntriesProvider m_entries;
    std::function<int()> m_current;
    QPointer<TabListPopup> m_popup;
};
