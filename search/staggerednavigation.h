#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class TWebBrowser;

// Starts the pages of a search's tabs. The first load of a browser is most of what a search
// costs the window (the engine sets up the page then), so the tab in front starts at once and
// the others a few at a time, each batch in its own turn of the event loop: the button comes
// back up and the window answers keys and clicks while the tabs are still being set going.
// A browser closed before its turn (its tab closed, a new search) is passed over. Deletes
// itself when all have started.
class StaggeredNavigation : public QObject {
    Q_OBJECT

public:
    explicit StaggeredNavigation(QObject *parent);

    void add(TWebBrowser *browser, const QString &address);
    // Navigates the first browser now, the others in later turns.
    void start();

    static constexpr int Batch = 4;

private:
    void startBatch();

    struct Pending {
        QPointer<TWebBrowser> browser;
        QString address;
    };
    QList<Pending> m_pending;
    qsizetype m_next = 0;
};
