/*
 * Wires the window's browsing commands (back, forward, reload, find, zoom, tab switching,
 * reopening closed tabs) to shortcut-bearing QActions and keeps their enabled state in line with
 * the current tab. resultTabOpened prepares each new result tab: it tags the sheet with its shop,
 * routes link-opened tabs to openLinkedTab, applies the shop's remembered zoom and watches
 * downloads and hovered links. tabClosing and allTabsClosing store snapshots in m_closed, and
 * ReopenClosedTab and RestoreLastResults rebuild tabs from them. update() recomputes the enabled
 * states before the event loop waits and after page changes.
 */
#include "browse/browsecommands.h"

#include "app/mainwindow.h"
#include "browse/findbar.h"
#include "browse/tablist.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/webbrowser.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QComboBox>
#include <QDataStream>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include <cmath>

namespace {

// Names of the dynamic properties kept on each tab's sheet: the shop caption, whether the tab came
// from a link, and the Tag of the tab it was opened from.
const char *const ShopProperty = "ShopName";
const char *const OpenedFromLinkProperty = "OpenedFromLink";
const char *const OpenerProperty = "OpenerTag";

// Returns the first TWebBrowser anywhere below the sheet, since findChild searches recursively.
// Returns null for a null sheet or for a sheet without a browser.
TWebBrowser *browserOn(QWidget *sheet)
{
    return sheet ? sheet->findChild<TWebBrowser *>() : nullptr;
}

// The action is owned by and added to the window with Qt::WindowShortcut, so its keys work
// anywhere in the window even when no menu shows the action.
QAction *makeAction(TfrmMain *window, const char *name, const QString &caption,
                    const QList<QKeySequence> &keys)
{
    auto *action = new QAction(caption, window);
    action->setObjectName(QLatin1String(name));
    // The status tip drops the '&' mnemonic marker, so "查找(&F)..." becomes "查找(F)...".
    action->setStatusTip(QString(caption).remove(QLatin1Char('&')));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(std::max<qint64>(1, bytes / 1024));
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

} // namespace

// Builds the actions and menu entries at once. The find bar and the tab list wait for the first
// result tab.
BrowseCommands::BrowseCommands(TfrmMain *window)
    : QObject(window)
    , m(window)
    , m_zoom(ExeDirectory() + QStringLiteral("tq4m.zoom"))
{
    setObjectName(QStringLiteral("Browse"));
    createActions();
    addToMenus();

    // Watches the tab bar so that eventFilter can close tabs on a middle click.
    m->PageControl1->tabBar()->installEventFilter(this);
    connect(m->PageControl1, &QTabWidget::currentChanged, this, &BrowseCommands::currentTabChanged);
    // aboutToBlock fires each time the event loop is about to wait, so the enabled states are
    // refreshed after every batch of events without tracking each change.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &BrowseCommands::update);
    // The start page and the ad strip offer files too; their downloads report like a tab's.
    watchDownloads(m->WbAD);
    watchDownloads(m->WebAD);
}

// Creates the find bar in row 1 of Panel1's layout, which must be a QGridLayout, and the tab list
// button in the tab widget's corner. The m_findBar check makes every later call return at once.
void BrowseCommands::createWidgets()
{
    if (m_findBar)
        return;
    m_findBar = new FindBar(m->Panel1);
    static_cast<QGridLayout *>(m->Panel1->layout())->addWidget(m_findBar, 1, 0);
    m_tabList = new TabListButton(
        [this] {
            // The list is built on demand from the tabs present. It reads each sheet's properties
            // and, where a browser exists, its state, with crashed taking precedence over loading,
            // then loaded.
            QList<TabListEntry> entries;
            for (int i = 0; i < m->PageControl1->count(); ++i) {
                QWidget *sheet = m->PageControl1->widget(i);
                TWebBrowser *browser = browserOn(sheet);
                TabListEntry entry;
                entry.name = sheet->property(ShopProperty).toString();
                entry.openedFromLink = sheet->property(OpenedFromLinkProperty).toBool();
                if (browser) {
                    entry.state = browser->hasCrashed() ? QStringLiteral("已崩溃")
                        : browser->isLoading()          ? QStringLiteral("正在载入")
                        : browser->Document()           ? QStringLiteral("已载入")
                                                        : QStringLiteral("未载入");
                    entry.title = browser->title();
                }
                entries << entry;
            }
            return entries;
        },
        [this] { return m->PageControl1->currentIndex(); }, m->PageControl1);
    m->PageControl1->setCornerWidget(m_tabList, Qt::TopRightCorner);
    // Choosing an entry switches tabs and gives the page keyboard focus, so keys reach it.
    connect(m_tabList, &TabListButton::tabChosen, this, [this](int index) {
        m->PageControl1->setCurrentIndex(index);
        if (TWebBrowser *browser = m->GetActiveWebBrowser())
            browser->setFocus(Qt::OtherFocusReason);
    });
}

void BrowseCommands::createActions()
{
    using K = QKeySequence;
    ActBack = makeAction(m, "ActBack", QStringLiteral("后退"), {K(Qt::ALT | Qt::Key_Left)});
    ActForward = makeAction(m, "ActForward", QStringLiteral("前进"), {K(Qt::ALT | Qt::Key_Right)});
    ActReload = makeAction(m, "ActReload", QStringLiteral("重新载入"), {K(Qt::Key_F5), K(Qt::CTRL | Qt::Key_R)});
    ActFind = makeAction(m, "ActFind", QStringLiteral("查找(&F)..."), {K(Qt::CTRL | Qt::Key_F)});
    ActFindNext = makeAction(m, "ActFindNext", QStringLiteral("查找下一个"), {K(Qt::Key_F3)});
    ActFindPrevious = makeAction(m, "ActFindPrevious", QStringLiteral("查找上一个"), {K(Qt::SHIFT | Qt::Key_F3)});
    ActZoomIn = makeAction(m, "ActZoomIn", QStringLiteral("放大"),
                           {K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)});
    ActZoomOut = makeAction(m, "ActZoomOut", QStringLiteral("缩小"), {K(Qt::CTRL | Qt::Key_Minus)});
    ActZoomReset = makeAction(m, "ActZoomReset", QStringLiteral("实际大小"), {K(Qt::CTRL | Qt::Key_0)});
    ActNextTab = makeAction(m, "ActNextTab", QStringLiteral("下一个标签页"),
                            {K(Qt::CTRL | Qt::Key_Tab), K(Qt::CTRL | Qt::Key_PageDown)});
    ActPriorTab = makeAction(m, "ActPriorTab", QStringLiteral("上一个标签页"),
                             {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                              K(Qt::CTRL | Qt::Key_PageUp)});
    ActReopenTab = makeAction(m, "ActReopenTab", QStringLiteral("重新打开关闭的页"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_T)});
    ActRestoreResults = makeAction(m, "ActRestoreResults", QStringLiteral("恢复上次的结果"), {});
    ActFocusGoods = makeAction(m, "ActFocusGoods", QStringLiteral("转到求购商品框"),
                               {K(Qt::CTRL | Qt::Key_L), K(Qt::Key_F6)});
    // Ctrl+1 to Ctrl+9: Qt::Key_0 + n is the digit key n. Each action is renamed with its number,
    // since makeAction gave all of them one shared name.
    for (int n = 1; n <= 9; ++n) {
        ActSelectTab[n - 1] = makeAction(m, "ActSelectTab", QStringLiteral("第 %1 页").arg(n),
                                         {K(Qt::CTRL | Qt::Key(Qt::Key_0 + n))});
        ActSelectTab[n - 1]->setObjectName(QStringLiteral("ActSelectTab%1").arg(n));
        connect(ActSelectTab[n - 1], &QAction::triggered, this, [this, n] { runCommand([this, n] { SelectTab(n); }); });
    }

    // The tab and page commands get the shortcuts people know, shown beside them in the menus.
    const auto withKey = [this](QAction *action, const QKeySequence &key) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        m->addAction(action);
    };
    withKey(m->ActClose, K(Qt::CTRL | Qt::Key_W));
    withKey(m->ActSave, K(Qt::CTRL | Qt::Key_S));
    withKey(m->ActPrint, K(Qt::CTRL | Qt::Key_P));
    // The File menu's own save item only shows the key; the action above answers it.
    if (auto *saveItem = m->findChild<QAction *>(QStringLiteral("ActSave1"))) {
        saveItem->setShortcut(K(Qt::CTRL | Qt::Key_S));
        // Two window-context actions with the same key would make Ctrl+S ambiguous, and Qt
        // triggers neither of them. Widget context leaves ActSave as the only window-wide owner of
        // the key.
        saveItem->setShortcutContext(Qt::WidgetShortcut);
    }

    // Connects an action to a command that takes this BrowseCommands. The command is copied into
    // the lambda and run through runCommand, like the tab number keys.
    const auto bind = [this](QAction *action, auto command) {
        connect(action, &QAction::triggered, this, [this, command] { runCommand([this, command] { command(this); }); });
    };
    bind(ActBack, [](BrowseCommands *b) { b->Back(); });
    bind(ActForward, [](BrowseCommands *b) { b->Forward(); });
    bind(ActReload, [](BrowseCommands *b) { b->Reload(); });
    // The first tab of a search becomes current before its browser exists: the bar is told
    // the page it searches when it is used.
    bind(ActFind, [](BrowseCommands *b) {
        b->findBar()->setBrowser(b->m->GetActiveWebBrowser());
        b->findBar()->open();
    });
    bind(ActFindNext, [](BrowseCommands *b) {
        b->findBar()->setBrowser(b->m->GetActiveWebBrowser());
        b->findBar()->findNext();
    });
    bind(ActFindPrevious, [](BrowseCommands *b) {
        b->findBar()->setBrowser(b->m->GetActiveWebBrowser());
        b->findBar()->findPrevious();
    });
    bind(ActZoomIn, [](BrowseCommands *b) { b->ZoomBy(1); });
    bind(ActZoomOut, [](BrowseCommands *b) { b->ZoomBy(-1); });
    bind(ActZoomReset, [](BrowseCommands *b) { b->ZoomReset(); });
    bind(ActNextTab, [](BrowseCommands *b) { b->NextTab(1); });
    bind(ActPriorTab, [](BrowseCommands *b) { b->NextTab(-1); });
    bind(ActReopenTab, [](BrowseCommands *b) { b->ReopenClosedTab(); });
    bind(ActRestoreResults, [](BrowseCommands *b) { b->RestoreLastResults(); });
    bind(ActFocusGoods, [](BrowseCommands *b) { b->FocusGoods(); });
}

void BrowseCommands::addToMenus()
{
    m->E2->addSeparator();
    m->E2->addAction(ActFind);
    m->E2->addAction(ActFindNext);
    m->E2->addAction(ActFindPrevious);
    m->E2->addSeparator();
    m->E2->addAction(ActFocusGoods);

    m->N3->addSeparator();
    m->N3->addAction(ActBack);
    m->N3->addAction(ActForward);
    m->N3->addAction(ActReload);
    m->N3->addSeparator();
    m->N3->addAction(ActZoomIn);
    m->N3->addAction(ActZoomOut);
    m->N3->addAction(ActZoomReset);
    m->N3->addSeparator();
    m->N3->addAction(ActNextTab);
    m->N3->addAction(ActPriorTab);
    m->N3->addAction(ActReopenTab);
    m->N3->addAction(ActRestoreResults);
}

// Derives every action's enabled state from the active browser, its history, the tab count and
// m_closed.
void BrowseCommands::update()
{
    TWebBrowser *browser = m->GetActiveWebBrowser();
    QWebEngineHistory *history = browser ? browser->history() : nullptr;
    const int count = m->PageControl1->count();
    ActBack->setEnabled(history && history->canGoBack());
    ActForward->setEnabled(history && history->canGoForward());
    // Reload needs a loaded document, not just a browser.
    ActReload->setEnabled(browser && browser->Document());
    ActFind->setEnabled(browser);
    ActFindNext->setEnabled(browser);
    ActFindPrevious->setEnabled(browser);
    ActZoomIn->setEnabled(browser);
    ActZoomOut->setEnabled(browser);
    ActZoomReset->setEnabled(browser);
    ActNextTab->setEnabled(count > 1);
    ActPriorTab->setEnabled(count > 1);
    // The number keys need only one tab, since SelectTab falls back to the last tab.
    for (int n = 1; n <= 9; ++n)
        ActSelectTab[n - 1]->setEnabled(count > 0);
    ActReopenTab->setEnabled(!m_closed.isEmpty());
    ActRestoreResults->setEnabled(m_closed.hasSet());
    // With no browser left, the find bar has nothing to search, so it is closed.
    if (!browser && m_findBar && m_findBar->isVisible())
        m_findBar->close();
}

// Order matters here: the shop caption is set before applyZoom, which looks the zoom up by that
// caption.
void BrowseCommands::resultTabOpened(QWidget *sheet, TWebBrowser *browser, const QString &caption)
{
    // The tab strip shows the tab list button from its first tab on.
    createWidgets();
    sheet->setProperty(ShopProperty, caption);
    // Requests from this page for a new tab go to openLinkedTab, which returns the browser to use.
    browser->setNewTabHook([this](TWebBrowser *opener, bool background) { return openLinkedTab(opener, background); });
    applyZoom(browser);
    // The commands follow the page as it changes, not only at idle moments.
    connect(browser, &QWebEngineView::urlChanged, this, &BrowseCommands::update);
    connect(browser, &TWebBrowser::loadingChanged, this, &BrowseCommands::update);
    // Zoom steps from a tab that is not active are ignored, so only the active tab's requests
    // change the shop's zoom.
    connect(browser, &TWebBrowser::zoomStepRequested, this, [this, browser](int steps) {
        if (browser == m->GetActiveWebBrowser())
            runCommand([this, steps] { ZoomBy(steps); });
    });
    connect(browser, &QWebEngineView::loadFinished, this, [this, browser] {
        // A new document may start at the engine's own zoom; the shop's stays.
        applyZoom(browser);
        emit tabFinishedLoading(browser);
    });
    // Remembers the link under the pointer and the browser it is in. The empty url sent when the
    // pointer leaves a link lets showStatus fall back to the download text.
    connect(browser->page(), &QWebEnginePage::linkHovered, this, [this, browser](const QString &url) {
        m_hoveredLink = url;
        m_hoverSource = browser;
        showStatus();
    });
    watchDownloads(browser);
    emit tabOpened(browser);
}

// Opens a tab for the opener's shop and marks it as opened from a link. Returns null when the
// opener's sheet is no longer in the tab widget.
TWebBrowser *BrowseCommands::openLinkedTab(TWebBrowser *opener, bool background)
{
    QTabWidget *tabs = m->PageControl1;
    QWidget *openerSheet = opener->parentWidget();
    const int openerIndex = tabs->indexOf(openerSheet);
    if (openerIndex < 0)
        return nullptr;
    const QString shop = openerSheet->property(ShopProperty).toString();
    // The opener's Tag identifies it; tabs opened from it carry that number in OpenerProperty.
    const int openerTag = openerSheet->property("Tag").toInt();
    // After the tab it came from, and after the tabs already opened from that one.
    int place = openerIndex + 1;
    // For example, with the opener at index 2 with Tag 7 and tabs 3 and 4 opened from it, place
    // stops at 5, so the new tab follows its siblings.
    while (place < tabs->count() && tabs->widget(place)->property(OpenerProperty).toInt() == openerTag)
        ++place;

    // The new tab is moved to place afterwards. The tooltip is set only after the move because it
    // is addressed by index.
    TWebBrowser *browser = m->OpenResultTab(shop);
    QWidget *sheet = browser->parentWidget();
    sheet->setProperty(OpenedFromLinkProperty, true);
    sheet->setProperty(OpenerProperty, openerTag);
    sheet->setProperty(TabNoteProperty, QStringLiteral("从“%1”页中的链接打开").arg(shop));
    tabs->tabBar()->moveTab(tabs->indexOf(sheet), place);
    tabs->setTabToolTip(place, sheet->property(TabNoteProperty).toString());
    // A background open leaves the current tab as it was.
    if (!background)
        tabs->setCurrentIndex(place);
    return browser;
}

// Captures what is needed to reopen the tab: its position, caption, link origin, URL and its whole
// back/forward history, serialized through QDataStream. The index must be valid, and both callers
// ensure it.
ClosedTab BrowseCommands::snapshot(int index) const
{
    ClosedTab tab;
    QWidget *sheet = m->PageControl1->widget(index);
    tab.index = index;
    tab.caption = sheet->property(ShopProperty).toString();
    tab.openedFromLink = sheet->property(OpenedFromLinkProperty).toBool();
    if (TWebBrowser *browser = browserOn(sheet)) {
        tab.url = browser->url();
        if (browser->history()->count() > 0) {
            QDataStream out(&tab.history, QIODevice::WriteOnly);
            out << *browser->history();
        }
    }
    return tab;
}

// Stores a snapshot of the tab about to close; an out-of-range index stores nothing.
void BrowseCommands::tabClosing(int index)
{
    if (index >= 0 && index < m->PageControl1->count())
        m_closed.add(snapshot(index));
    // Queued so that update runs after the tab has really been removed and sees the new count.
    QMetaObject::invokeMethod(this, &BrowseCommands::update, Qt::QueuedConnection);
}

// Snapshots every tab, left to right, as one set that RestoreLastResults can bring back together.
void BrowseCommands::allTabsClosing()
{
    QList<ClosedTab> tabs;
    for (int i = 0; i < m->PageControl1->count(); ++i)
        tabs << snapshot(i);
    m_closed.addSet(tabs);
    QMetaObject::invokeMethod(this, &BrowseCommands::update, Qt::QueuedConnection);
}

// Reopens a tab from its snapshot at index, clamped to the tabs present: with three tabs, an index
// of 7 becomes 2. Panel3 is hidden and the tab widget shown first, so the tab can be seen.
TWebBrowser *BrowseCommands::restore(const ClosedTab &tab, int index)
{
    m->Panel3->hide();
    m->PageControl1->show();
    TWebBrowser *browser = m->OpenResultTab(tab.caption);
    QWidget *sheet = browser->parentWidget();
    if (tab.openedFromLink) {
        sheet->setProperty(OpenedFromLinkProperty, true);
        sheet->setProperty(TabNoteProperty, QStringLiteral("从“%1”页中的链接打开").arg(tab.caption));
    }
    QTabWidget *tabs = m->PageControl1;
    // After OpenResultTab there is at least one tab, so the clamp range is never empty.
    const int place = std::clamp(index, 0, tabs->count() - 1);
    tabs->tabBar()->moveTab(tabs->indexOf(sheet), place);
    if (!tab.history.isEmpty()) {
        // The engine loads the entry the tab was showing, with back and forward as they were.
        QDataStream in(tab.history);
        in >> *browser->history();
    } else if (tab.url.isValid() && !tab.url.isEmpty()) {
        // Without saved history only the URL is loaded, so back and forward start empty.
        browser->Navigate(tab.url.toString(QUrl::FullyEncoded));
    }
    return browser;
}

void BrowseCommands::ReopenClosedTab()
{
    // When no tab is stored, takeLast returns nothing and the command does nothing.
    const auto tab = m_closed.takeLast();
    if (!tab)
        return;
    TWebBrowser *browser = restore(*tab, tab->index);
    m->PageControl1->setCurrentWidget(browser->parentWidget());
}

void BrowseCommands::RestoreLastResults()
{
    const QList<ClosedTab> set = m_closed.takeLastSet();
    if (set.isEmpty())
        return;
    // Like a search, the restored results replace the tabs shown now, which can come back
    // the same way.
    m->Panel3->hide();
    m->PageControl1->show();
    m->DestroyAllResultTabs();
    // Each tab is restored at the current count, which the clamp turns into the last place, so the
    // set keeps its saved order.
    for (const ClosedTab &tab : set)
        restore(tab, m->PageControl1->count());
    // The first restored tab becomes current.
    m->PageControl1->setCurrentIndex(0);
    m->ApplyResultVisibility();
}

// Closes the tab at index and ignores out-of-range indexes. The current tab goes through
// ActCloseExecute instead.
void BrowseCommands::CloseTabAt(int index)
{
    QTabWidget *tabs = m->PageControl1;
    if (index < 0 || index >= tabs->count())
        return;
    if (index == tabs->currentIndex()) {
        m->ActCloseExecute();
        return;
    }
    // Another tab than the current one goes; the current one stays current.
    tabClosing(index);
    QWidget *sheet = tabs->widget(index);
    tabs->removeTab(index);
    // Deleting the sheet also deletes the browser it holds as a child.
    delete sheet;
    m->ApplyResultVisibility();
}

void BrowseCommands::Back()
{
    if (TWebBrowser *browser = m->GetActiveWebBrowser())
        browser->back();
}

void BrowseCommands::Forward()
{
    if (TWebBrowser *browser = m->GetActiveWebBrowser())
        browser->forward();
}

void BrowseCommands::Reload()
{
    m->R1Click();
}

// Returns the shop caption stored on the browser's sheet, or an empty string when there is no
// browser or no sheet.
QString BrowseCommands::shopOf(const TWebBrowser *browser) const
{
    return browser && browser->parentWidget() ? browser->parentWidget()->property(ShopProperty).toString() : QString();
}

void BrowseCommands::applyZoom(TWebBrowser *browser)
{
    const double factor = m_zoom.factorFor(shopOf(browser));
    // Leaves the browser alone when its factor already matches within 0.001, so repeated
    // loadFinished calls change nothing.
    if (std::abs(browser->zoomFactor() - factor) > 0.001)
        browser->setZoomFactor(factor);
}

void BrowseCommands::ZoomBy(int steps)
{
    TWebBrowser *browser = m->GetActiveWebBrowser();
    if (!browser)
        return;
    const QString shop = shopOf(browser);
    // Steps from the shop's remembered factor rather than from the browser's own, so all of the
    // shop's tabs land on the same value.
    const double factor = ZoomMemory::stepped(m_zoom.factorFor(shop), steps);
    browser->setZoomFactor(factor);
    // Every tab of the shop follows; the choice is kept for the next run.
    for (int i = 0; i < m->PageControl1->count(); ++i) {
        if (TWebBrowser *other = browserOn(m->PageControl1->widget(i)); other && shopOf(other) == shop)
            other->setZoomFactor(factor);
    }
    m_zoom.setFactor(shop, factor);
}

// Sets every tab of the active tab's shop back to 1.0 and stores 1.0 for that shop.
void BrowseCommands::ZoomReset()
{
    TWebBrowser *browser = m->GetActiveWebBrowser();
    if (!browser)
        return;
    const QString shop = shopOf(browser);
    for (int i = 0; i < m->PageControl1->count(); ++i) {
        if (TWebBrowser *other = browserOn(m->PageControl1->widget(i)); other && shopOf(other) == shop)
            other->setZoomFactor(1.0);
    }
    m_zoom.setFactor(shop, 1.0);
}

// Adding count keeps the sum non-negative: from tab 0 with direction -1 and four tabs, the result
// is (0 - 1 + 4) % 4 = 3.
void BrowseCommands::NextTab(int direction)
{
    const int count = m->PageControl1->count();
    if (count < 2)
        return;
    // Unlike the red arrows, the keys go round.
    m->PageControl1->setCurrentIndex((m->PageControl1->currentIndex() + direction + count) % count);
}

void BrowseCommands::SelectTab(int number)
{
    const int count = m->PageControl1->count();
    if (count == 0)
        return;
    // Number 9 always means the last tab, and other numbers past the end also land on it: 5 with
    // three tabs gives min(5, 3) - 1 = 2.
    m->PageControl1->setCurrentIndex(number == 9 ? count - 1 : std::min(number, count) - 1);
}

void BrowseCommands::FocusGoods()
{
    // Selecting the text afterwards means typing replaces it.
    m->EdtGoods->setFocus(Qt::ShortcutFocusReason);
    m->EdtGoods->lineEdit()->selectAll();
}

void BrowseCommands::currentTabChanged()
{
    if (m_findBar)
        m_findBar->setBrowser(m->GetActiveWebBrowser());
    update();
    // The hovered link belonged to the old tab, so it is dropped before the status is redrawn.
    m_hoveredLink.clear();
    showStatus();
}

// A middle-button release on a tab closes that tab and consumes the event. Releases where tabAt
// gives -1 pass on.
bool BrowseCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m->PageControl1->tabBar() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::MiddleButton) {
            const int index = m->PageControl1->tabBar()->tabAt(mouse->position().toPoint());
            if (index >= 0) {
                runCommand([this, index] { CloseTabAt(index); });
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Null browsers are ignored, so WbAD and WebAD can be passed in as they are.
void BrowseCommands::watchDownloads(TWebBrowser *browser)
{
    if (browser)
        connect(browser, &TWebBrowser::downloadAccepted, this, &BrowseCommands::trackDownload);
}

void BrowseCommands::trackDownload(QWebEngineDownloadRequest *request)
{
    const QString name = request->downloadFileName();
    // report runs on every byte and state change, and once right away for the current state. The
    // request is the sender of both connections, so they end when the request is destroyed.
    const auto report = [this, request, name] {
        switch (request->state()) {
        case QWebEngineDownloadRequest::DownloadCompleted:
            m_downloadText = QStringLiteral("已下载“%1”").arg(name);
            break;
        case QWebEngineDownloadRequest::DownloadCancelled:
            m_downloadText = QStringLiteral("已取消下载“%1”").arg(name);
            break;
        case QWebEngineDownloadRequest::DownloadInterrupted:
            m_downloadText = QStringLiteral("下载“%1”失败：%2").arg(name, request->interruptReasonString());
            break;
        default: {
            const qint64 total = request->totalBytes();
            const qint64 received = request->receivedBytes();
            // With a known total, it shows percent and sizes: 512 KiB of 2 MiB gives 25% and "512
            // KB / 2.0 MB". With a total of 0 or less, it shows only the bytes received.
            m_downloadText = total > 0
                ? QStringLiteral("正在下载“%1”：%2%（%3 / %4）")
                      .arg(name)
                      .arg(received * 100 / total)
                      .arg(sizeText(received), sizeText(total))
                : QStringLiteral("正在下载“%1”：%2").arg(name, sizeText(received));
            break;
        }
        }
        showStatus();
    };
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, report);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, report);
    report();
}

void BrowseCommands::showStatus()
{
    // The address under the pointer while it is there; the latest download otherwise.
    m->StatusPanel1->setText(m_hoveredLink.isEmpty() ? m_downloadText : m_hoveredLink);
}
