#pragma once

#include "browse/closedtabs.h"
#include "browse/zoommemory.h"

#include <QObject>
#include <QPointer>

#include <array>

class FindBar;
class QAction;
class QWebEngineDownloadRequest;
class QWidget;
class TabListButton;
class TfrmMain;
class TWebBrowser;

// What people expect of every browser tab, on top of the tab and page commands: back, forward
// and reload, find in page, zoom kept per shop, keyboard shortcuts, links for a new window
// opened as tabs, closed tabs brought back, the list of all tabs, the address under the
// pointer and the progress of downloads in the status bar.
//
// The main window hands each result tab to it when the tab is opened and before tabs close.
class BrowseCommands : public QObject {
    Q_OBJECT

public:
    // Name of the sheet property with the text that says where a tab came from.
    static constexpr const char *TabNoteProperty = "TabNote";

    explicit BrowseCommands(TfrmMain *window);

    // The find bar and the tab list button: neither is in the window's first picture, so the
    // program makes them once that has been painted (see CompleteProgramObjects), or here
    // when they are needed first. Made once.
    void createWidgets();

    // Calls from the result tabs.
    void resultTabOpened(QWidget *sheet, TWebBrowser *browser, const QString &caption);
    void tabClosing(int index);
    void allTabsClosing();

    // Commands.
    void Back();
    void Forward();
    void Reload();
    void ZoomBy(int steps);
    void ZoomReset();
    void NextTab(int direction);
    void SelectTab(int number);  // 1 to 8 pick that tab, 9 the last one
    void FocusGoods();
    void CloseTabAt(int index);
    void ReopenClosedTab();
    void RestoreLastResults();

    FindBar *findBar()
    {
        createWidgets();
        return m_findBar;
    }
    TabListButton *tabListButton()
    {
        createWidgets();
        return m_tabList;
    }
    const ClosedTabs &closedTabs() const { return m_closed; }

    QAction *ActBack = nullptr;
    QAction *ActForward = nullptr;
    QAction *ActReload = nullptr;
    QAction *ActFind = nullptr;
    QAction *ActFindNext = nullptr;
    QAction *ActFindPrevious = nullptr;
    QAction *ActZoomIn = nullptr;
    QAction *ActZoomOut = nullptr;
    QAction *ActZoomReset = nullptr;
    QAction *ActNextTab = nullptr;
    QAction *ActPriorTab = nullptr;
    QAction *ActReopenTab = nullptr;
    QAction *ActRestoreResults = nullptr;
    QAction *ActFocusGoods = nullptr;
    std::array<QAction *, 9> ActSelectTab{};

signals:
    // A result tab's page finished loading (also with an error page).
    void tabFinishedLoading(TWebBrowser *browser);
    // A result tab was opened by a search, from a link or by reopening.
    void tabOpened(TWebBrowser *browser);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void addToMenus();
    void update();
    void currentTabChanged();
    TWebBrowser *openLinkedTab(TWebBrowser *opener, bool background);
    ClosedTab snapshot(int index) const;
    TWebBrowser *restore(const ClosedTab &tab, int index);
    QString shopOf(const TWebBrowser *browser) const;
    void applyZoom(TWebBrowser *browser);
    void watchDownloads(TWebBrowser *browser);
    void trackDownload(QWebEngineDownloadRequest *request);
    void showStatus();

    TfrmMain *m;
    FindBar *m_findBar = nullptr;
    TabListButton *m_tabList = nullptr;
    ClosedTabs m_closed;
    ZoomMemory m_zoom;
    QString m_hoveredLink;
    QString m_downloadText;
    QPointer<TWebBrowser> m_hoverSource;
};
