// The result tabs as a browser: navigation, links for new windows, find, zoom, shortcuts,
// closed tabs, the tab list and downloads, driven by keys and clicks against a local server
// that is also the program's proxy.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "browse/browsecommands.h"
#include "browse/findbar.h"
#include "browse/tablist.h"
#include "platform/desktop.h"
#include "platform/webbrowser.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "localserver.h"
#include "uitest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QDialog>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QWebEngineHistory>
#include <QWebEngineProfile>

namespace {

constexpr int LoadTimeout = 20000;

QByteArray html(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body
        + "</body></html>";
}

// A link over the top-left 300 × 200 pixels of the page: a click at (100, 100) follows it, a
// click further down only focuses the page.
QByteArray linkBox(const QByteArray &href, const QByteArray &extra = {})
{
    return "<a id=\"link\" href=\"" + href + "\" " + extra
        + " style=\"position: fixed; left: 0; top: 0; width: 300px; height: 200px; background: #ddd\">link</a>";
}

const QByteArray DownloadBody = "PK offer list, not a real archive";

LocalServer::Handler pages()
{
    return [](const LocalServer::Request &request) {
        LocalServer::Response r;
        const QByteArray host = request.host;
        if (host == "nav.test") {
            r.body = html("nav " + request.path, linkBox("http://nav.test/next") + "<p>" + request.path + "</p>");
        } else if (host == "blank.test") {
            // A link for a new window, and a window the script opens on its own.
            r.body = html("blank", linkBox("http://item.test/7", "target=\"_blank\"")
                                       + "<script>window.open('http://popup.test/');</script>");
        } else if (host == "hostile.test") {
            // Everything a page can try on its own: dialogs, printing, a download.
            r.body = html("hostile", "<script>alert('x'); confirm('y'); prompt('z'); window.print();"
                                     "setTimeout(function () { location.href = 'http://dl.test/offer.zip'; }, 100);"
                                     "setTimeout(function () { document.title = 'done'; }, 300);</script>");
        } else if (host == "find.test") {
            r.body = html("find", "<p>apple Apple apple banana</p>");
        } else if (host == "dl.test" && request.path == "/offer.zip") {
            r.contentType = "application/zip";
            r.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"offer.zip\"")));
            r.body = DownloadBody;
        } else if (host == "dl.test" && request.path == "/auto") {
            // The page starts a download by itself.
            r.body = html("auto", "<script>location.href = '/offer.zip';</script>");
        } else if (host == "dl.test") {
            r.body = html("dl", linkBox("/offer.zip"));
        } else if (host == "scheme.test" && request.path == "/blank") {
            r.body = html("scheme", linkBox("smb://server/share", "target=\"_blank\""));
        } else if (host == "scheme.test") {
            r.body = html("scheme", linkBox("tendro-test-app://launch?x=1"));
        } else {
            r = LocalServer::defaultPage(request);
        }
        return r;
    };
}

BrowseCommands *browse()
{
    return frmMain->Browse;
}

TWebBrowser *active()
{
    return frmMain->GetActiveWebBrowser();
}

QStringList captions()
{
    QStringList list;
    for (int i = 0; i < frmMain->PageControl1->count(); ++i)
        list << frmMain->PageControl1->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
    return list;
}

void search(const QList<qint32> &shops, const QString &goods)
{
    SelectedShops = shops;
    MusicMode = false;
    frmMain->EdtShop->setText(QStringLiteral("x"));
    frmMain->EdtGoods->setEditText(goods);
    frmMain->SpeedButton2Click();
}

bool loadIn(TWebBrowser *browser, const QString &address)
{
    QSignalSpy finished(browser, &QWebEngineView::loadFinished);
    browser->Navigate(address);
    return finished.wait(LoadTimeout) || finished.count() > 0;
}

QWidget *pageInput(TWebBrowser *browser)
{
    return browser->focusProxy() ? browser->focusProxy() : browser;
}

bool showWindow()
{
    frmMain->resize(900, 700);
    frmMain->show();
    frmMain->activateWindow();
    return QTest::qWaitForWindowActive(frmMain);
}

// Clicks into the page where no link is, as a person does before using the keyboard there.
bool focusPage(TWebBrowser *browser)
{
    if (!showWindow())
        return false;
    QTest::mouseClick(pageInput(browser), Qt::LeftButton, {}, QPoint(500, 400));
    return QTest::qWaitFor([browser] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == browser || browser->isAncestorOf(focus));
    });
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, k, modifiers);
}

// A page that has only just loaded may not take clicks yet: the click is repeated until
// `done` holds.
bool clickLinkUntil(TWebBrowser *browser, const std::function<bool()> &done)
{
    QSignalSpy started(browser, &QWebEngineView::loadStarted);
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTest::mouseClick(pageInput(browser), Qt::LeftButton, {}, QPoint(100, 100));
        // Once the page follows the link, another click would only cut its loading short.
        if (QTest::qWaitFor([&] { return done() || started.count() > 0; }, 500))
            return QTest::qWaitFor(done, LoadTimeout);
    }
    return false;
}

// Types text as a person does: Latin letters by key, Chinese through the input method.
void typeText(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(focus, &event);
}

} // namespace

// Receives what the desktop would be asked to open for a scheme of no web page.
class SchemeCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> seen;
public slots:
    void open(const QUrl &url) { seen << url; }
};

class TestBrowsing : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;
    LocalServer m_server;
    QStringList m_desktop;
    SchemeCatcher m_schemes;

    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : m_server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setHandler(pages());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.port()));
        Desktop::setOpenUrlHandler([this](const QString &address) { m_desktop << address; });
        QDesktopServices::setUrlHandler(QStringLiteral("tendro-test-app"), &m_schemes, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("smb"), &m_schemes, "open");
    }
    void init()
    {
        m_program.init();
        m_server.clearRequests();
        m_desktop.clear();
        m_schemes.seen.clear();
    }
    void cleanup()
    {
        TWebBrowser::setSaveFileNameHook({});
        TWebBrowser::setDialogHook({});
        m_program.cleanup();
    }

    void backForwardReload_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Qt::MouseButton>("button");  // instead of the key, when not NoButton
        QTest::addColumn<QString>("path");            // shown afterwards
        QTest::addColumn<int>("requestsForNext");     // of the second page, by the command (a reload asks again)

        // Starting on the second of two pages.
        QTest::newRow("Alt+Left") << Qt::Key_Left << int(Qt::AltModifier) << Qt::NoButton << "/first" << 0;
        QTest::newRow("mouse back button") << Qt::Key_unknown << 0 << Qt::BackButton << "/first" << 0;
        QTest::newRow("F5") << Qt::Key_F5 << 0 << Qt::NoButton << "/next" << 1;
        QTest::newRow("Ctrl+R") << Qt::Key_R << int(Qt::ControlModifier) << Qt::NoButton << "/next" << 1;
    }

    void backForwardReload()
    {
        QFETCH(Qt::Key, key);
        QFETCH(int, modifiers);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, path);
        QFETCH(int, requestsForNext);

        search({6}, QStringLiteral("书"));
        TWebBrowser *browser = active();
        QVERIFY(loadIn(browser, QStringLiteral("http://nav.test/first")));
        QVERIFY(focusPage(browser));
        QVERIFY(clickLinkUntil(browser, [browser] { return browser->url().path() == QLatin1String("/next"); }));
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("nav /next"), LoadTimeout);
        QVERIFY(focusPage(browser));
        // On a busy machine the link may have taken a second click to follow.
        const int before = requestsFor("/next");

        QSignalSpy finished(browser, &QWebEngineView::loadFinished);
        if (button != Qt::NoButton)
            QTest::mouseClick(pageInput(browser), button, {}, QPoint(500, 400));
        else
            ::key(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(finished.wait(LoadTimeout));
        // The second page's own loadFinished may come after its title, so the spy above can
        // have caught that one: wait for what the command does rather than for a signal.
        QTRY_COMPARE_WITH_TIMEOUT(browser->url().path(), path, LoadTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/next") - before, requestsForNext, LoadTimeout);
        // The tab keeps the shop's name whatever page it shows.
        QCOMPARE(captions(), QStringList{QStringLiteral("淘宝")});

        if (path == QLatin1String("/first")) {
            // And forward again.
            QVERIFY(focusPage(browser));
            if (button != Qt::NoButton)
                QTest::mouseClick(pageInput(browser), Qt::ForwardButton, {}, QPoint(500, 400));
            else
                ::key(Qt::Key_Right, Qt::AltModifier);
            QTRY_COMPARE_WITH_TIMEOUT(browser->url().path(), QStringLiteral("/next"), LoadTimeout);
        }
    }

    void contextMenuOffersWhatWorks()
    {
        search({6}, QStringLiteral("书"));
        TWebBrowser *browser = active();
        QVERIFY(loadIn(browser, QStringLiteral("http://nav.test/first")));
        QVERIFY(focusPage(browser));
        QMenu *menu = nullptr;
        for (int attempt = 0; attempt < 20 && !menu; ++attempt) {
            QTest::mouseClick(pageInput(browser), Qt::RightButton, {}, QPoint(500, 400));
            if (QTest::qWaitFor([&menu] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 500))
                break;
        }
        QVERIFY(menu);
        const QList<QAction *> items = menu->actions();
        QVERIFY(items.contains(browser->pageAction(QWebEnginePage::Back)));
        QVERIFY(items.contains(browser->pageAction(QWebEnginePage::Reload)));
        QVERIFY(!items.contains(browser->pageAction(QWebEnginePage::SavePage)));
        QVERIFY(items.contains(browser->pageAction(QWebEnginePage::ViewSource)));

        // The source opens in a tab of its own, right after the page's.
        browser->pageAction(QWebEnginePage::ViewSource)->trigger();
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->PageControl1->count(), 2, LoadTimeout);
        QCOMPARE(captions(), (QStringList{QStringLiteral("淘宝"), QStringLiteral("淘宝")}));
        QCOMPARE(frmMain->PageControl1->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(active()->url().scheme(), QStringLiteral("view-source"), LoadTimeout);
        QVERIFY(m_desktop.isEmpty());
    }

    void linkMenuOpensAResultTab()
    {
        search({6, 0}, QStringLiteral("书"));
        TWebBrowser *browser = active();
        QVERIFY(loadIn(browser, QStringLiteral("http://nav.test/first")));
        QVERIFY(focusPage(browser));
        QMenu *menu = nullptr;
        for (int attempt = 0; attempt < 20 && !menu; ++attempt) {
            QTest::mouseClick(pageInput(browser), Qt::RightButton, {}, QPoint(100, 100));
            if (QTest::qWaitFor([&menu] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 500))
                break;
        }
        QVERIFY(menu);
        QVERIFY(!menu->actions().contains(browser->pageAction(QWebEnginePage::OpenLinkInNewWindow)));
        QAction *newTab = browser->pageAction(QWebEnginePage::OpenLinkInNewTab);
        QVERIFY(menu->actions().contains(newTab));
        menu->activateWindow();
        newTab->trigger();
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->PageControl1->count(), 3, LoadTimeout);
        QCOMPARE(captions(), (QStringList{QStringLiteral("淘宝"), QStringLiteral("淘宝"), ShopCatalogue[0].Name}));
        auto *opened = frmMain->PageControl1->widget(1)->findChild<TWebBrowser *>();
        QTRY_COMPARE_WITH_TIMEOUT(opened->url(), QUrl(QStringLiteral("http://nav.test/next")), LoadTimeout);
        QVERIFY(m_desktop.isEmpty());
    }

    void newWindowLinkOpensTheNextTab()
    {
        search({0, 6, 1}, QStringLiteral("书"));
        frmMain->PageControl1->setCurrentIndex(1);
        TWebBrowser *opener = active();
        QVERIFY(loadIn(opener, QStringLiteral("http://blank.test/")));
        QVERIFY(focusPage(opener));
        QVERIFY(clickLinkUntil(opener, [] { return frmMain->PageControl1->count() == 4; }));

        QCOMPARE(captions(), (QStringList{ShopCatalogue[0].Name, QStringLiteral("淘宝"), QStringLiteral("淘宝"),
                                          ShopCatalogue[1].Name}));
        QCOMPARE(frmMain->PageControl1->currentIndex(), 2);
        QVERIFY(frmMain->PageControl1->tabToolTip(2).contains(QStringLiteral("从“淘宝”页中的链接打开")));
        TWebBrowser *opened = active();
        QVERIFY(opened != opener);
        QTRY_COMPARE_WITH_TIMEOUT(opened->url(), QUrl(QStringLiteral("http://item.test/7")), LoadTimeout);
        QCOMPARE(opener->url(), QUrl(QStringLiteral("http://blank.test/")));
        // The window the page's script opened by itself went nowhere.
        QVERIFY(m_server.requestsFor("popup.test").isEmpty());
        QVERIFY(m_desktop.isEmpty());
    }

    void hoveredLinkInTheStatusBar()
    {
        search({6}, QStringLiteral("书"));
        TWebBrowser *browser = active();
        QVERIFY(loadIn(browser, QStringLiteral("http://nav.test/first")));
        QVERIFY(focusPage(browser));
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTest::mouseMove(pageInput(browser), QPoint(90 + attempt, 100));
            if (QTest::qWaitFor([] { return !frmMain->StatusPanel1->text().isEmpty(); }, 300))
                break;
        }
        QCOMPARE(frmMain->StatusPanel1->text(), QStringLiteral("http://nav.test/next"));
        QTest::mouseMove(pageInput(browser), QPoint(500, 400));
        QTRY_COMPARE(frmMain->StatusPanel1->text(), QString());
    }

    void findInPage()
    {
        search({6}, QStringLiteral("书"));
        TWebBrowser *browser = active();
        QVERIFY(loadIn(browser, QStringLiteral("http://find.test/")));
        QVERIFY(focusPage(browser));
        FindBar *bar = browse()->findBar();
        QVERIFY(bar->isHidden());

        ::key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar->field());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("apple"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->countLabel()->text(), QStringLiteral("第 1 个，共 3 个"), LoadTimeout);
        ::key(Qt::Key_F3);
        QTRY_COMPARE_WITH_TIMEOUT(bar->countLabel()->text(), QStringLiteral("第 2 个，共 3 个"), LoadTimeout);
        ::key(Qt::Key_F3, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(bar->countLabel()->text(), QStringLiteral("第 1 个，共 3 个"), LoadTimeout);

        QTest::mouseClick(bar->caseOption(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(bar->countLabel()->text().endsWith(QStringLiteral("共 2 个")), LoadTimeout);
        QTest::mouseClick(bar->field(), Qt::LeftButton);
        ::key(Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->countLabel()->text(), QStringLiteral("找不到"), LoadTimeout);

        ::key(Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QVERIFY(browser->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == browser);
    }

    void zoomKeptPerShopAcrossRuns()
    {
        search({6, 0}, QStringLiteral("书"));
        TWebBrowser *taobao = active();
        QVERIFY(loadIn(taobao, QStringLiteral("http://find.test/")));
        QVERIFY(focusPage(taobao));
        ::key(Qt::Key_Plus, Qt::ControlModifier);
        ::key(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(taobao->zoomFactor(), 1.25);
        // Ctrl and the wheel, one notch back.
        QWheelEvent wheel(QPointF(500, 400), pageInput(taobao)->mapToGlobal(QPointF(500, 400)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pageInput(taobao), &wheel);
        QCOMPARE(taobao->zoomFactor(), 1.1);
        ::key(Qt::Key_Minus, Qt::ControlModifier);
        ::key(Qt::Key_Minus, Qt::ControlModifier);
        ::key(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(taobao->zoomFactor(), 0.8);
        frmMain->PageControl1->setCurrentIndex(1);
        QCOMPARE(active()->zoomFactor(), 1.0);  // another shop

        // The next run, in the same home: the shop's tab opens at its zoom, after loading too.
        const QString home = m_program.home().dir();
        ReleaseProgramObjects();
        CreateProgramObjects();
        search({0, 6}, QStringLiteral("书"));
        frmMain->PageControl1->setCurrentIndex(1);
        QVERIFY(loadIn(active(), QStringLiteral("http://find.test/")));
        QCOMPARE(active()->zoomFactor(), 0.8);
        frmMain->PageControl1->setCurrentIndex(0);
        QCOMPARE(active()->zoomFactor(), 1.0);

        // Ctrl+0 forgets it.
        frmMain->PageControl1->setCurrentIndex(1);
        QVERIFY(focusPage(active()));
        ::key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(active()->zoomFactor(), 1.0);
        QVERIFY(!m_program.home().read(QStringLiteral("tq4m.zoom")).contains("淘宝"));
        QCOMPARE(home, m_program.home().dir());
    }

    void tabShortcuts_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");  // the current tab afterwards
        QTest::addColumn<int>("count");

        // Five tabs.
        QTest::newRow("Ctrl+Tab") << Qt::Key_Tab << int(Qt::ControlModifier) << 1 << 2 << 5;
        QTest::newRow("Ctrl+Tab goes round") << Qt::Key_Tab << int(Qt::ControlModifier) << 4 << 0 << 5;
        QTest::newRow("Ctrl+Shift+Tab") << Qt::Key_Backtab << int(Qt::ControlModifier | Qt::ShiftModifier) << 1 << 0 << 5;
        QTest::newRow("Ctrl+Shift+Tab goes round")
            << Qt::Key_Backtab << int(Qt::ControlModifier | Qt::ShiftModifier) << 0 << 4 << 5;
        QTest::newRow("Ctrl+PageDown") << Qt::Key_PageDown << int(Qt::ControlModifier) << 2 << 3 << 5;
        QTest::newRow("Ctrl+PageUp") << Qt::Key_PageUp << int(Qt::ControlModifier) << 2 << 1 << 5;
        QTest::newRow("Ctrl+3") << Qt::Key_3 << int(Qt::ControlModifier) << 0 << 2 << 5;
        QTest::newRow("Ctrl+8 beyond the last") << Qt::Key_8 << int(Qt::ControlModifier) << 0 << 4 << 5;
        QTest::newRow("Ctrl+9 the last") << Qt::Key_9 << int(Qt::ControlModifier) << 1 << 4 << 5;
        // Closing as 关闭当前页 does: the following tab becomes current.
        QTest::newRow("Ctrl+W") << Qt::Key_W << int(Qt::ControlModifier) << 1 << 1 << 4;
    }

    void tabShortcuts()
    {
        QFETCH(Qt::Key, key);
        QFETCH(int, modifiers);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, count);

        search({0, 1, 2, 3, 4}, QStringLiteral("书"));
        frmMain->PageControl1->setCurrentIndex(from);
        const QString expected = ShopCatalogue[from == to && count == 4 ? from + 1 : to].Name;
        QVERIFY(loadIn(active(), QStringLiteral("http://find.test/")));
        QVERIFY(focusPage(active()));
        ::key(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(frmMain->PageControl1->count(), count);
        QCOMPARE(frmMain->PageControl1->currentIndex(), to);
        QCOMPARE(captions().at(to), expected);
    }

    void pageCommandShortcuts()
    {
        search({6}, QStringLiteral("书"));
        QVERIFY(loadIn(active(), QStringLiteral("http://find.test/")));
        QVERIFY(focusPage(active()));
        int saveAsked = 0;
        int printAsked = 0;
        TWebBrowser::setSaveFileNameHook([&](QWidget *, const QString &) {
            ++saveAsked;
            return QString();
        });
        TWebBrowser::setDialogHook([&](QDialog *) {
            ++printAsked;
            return int(QDialog::Rejected);
        });
        ::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saveAsked, 1);
        ::key(Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(printAsked, 1);

        // Ctrl+L and F6 put the focus into the goods box, its text selected.
        ::key(Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), frmMain->EdtGoods);
        QCOMPARE(frmMain->EdtGoods->lineEdit()->selectedText(), QStringLiteral("书"));
        QVERIFY(focusPage(active()));
        ::key(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), frmMain->EdtGoods);

        // The menus show the keys beside their items.
        QCOMPARE(frmMain->ActClose->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
        QCOMPARE(frmMain->ActPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        auto *saveItem = frmMain->File1->findChild<QAction *>(QStringLiteral("ActSave1"));
        if (!saveItem)
            saveItem = frmMain->findChild<QAction *>(QStringLiteral("ActSave1"));
        QVERIFY(saveItem && frmMain->File1->actions().contains(saveItem));
        QCOMPARE(saveItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QVERIFY(frmMain->E2->actions().contains(browse()->ActFind));
        QVERIFY(frmMain->N3->actions().contains(browse()->ActReopenTab));
    }

    void reopenClosedTabs()
    {
        search({0, 6, 1}, QStringLiteral("书"));
        frmMain->PageControl1->setCurrentIndex(1);
        TWebBrowser *browser = active();
        QVERIFY(loadIn(browser, QStringLiteral("http://nav.test/first")));
        QVERIFY(loadIn(browser, QStringLiteral("http://nav.test/next")));
        QVERIFY(focusPage(browser));

        // Ctrl+W, then a middle click on the last tab.
        ::key(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(captions(), (QStringList{ShopCatalogue[0].Name, ShopCatalogue[1].Name}));
        QTabBar *bar = frmMain->PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(1).center());
        QCOMPARE(captions(), QStringList{ShopCatalogue[0].Name});

        QVERIFY(focusPage(active()));
        ::key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(captions(), (QStringList{ShopCatalogue[0].Name, ShopCatalogue[1].Name}));
        ::key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(captions(), (QStringList{ShopCatalogue[0].Name, QStringLiteral("淘宝"), ShopCatalogue[1].Name}));
        QCOMPARE(frmMain->PageControl1->currentIndex(), 1);
        // Its page and its history came back.
        QTRY_COMPARE_WITH_TIMEOUT(active()->url(), QUrl(QStringLiteral("http://nav.test/next")), LoadTimeout);
        QVERIFY(active()->history()->canGoBack());
        QCOMPARE(active()->history()->backItem().url(), QUrl(QStringLiteral("http://nav.test/first")));
        QVERIFY(!browse()->ActReopenTab->isEnabled() || browse()->closedTabs().isEmpty());

        // A new search keeps the tabs it replaced.
        search({2, 3}, QStringLiteral("笔"));
        QCOMPARE(captions(), (QStringList{ShopCatalogue[2].Name, ShopCatalogue[3].Name}));
        QVERIFY(loadIn(active(), QStringLiteral("http://find.test/")));
        QVERIFY(focusPage(active()));
        ::key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(captions(), (QStringList{ShopCatalogue[2].Name, ShopCatalogue[3].Name, ShopCatalogue[1].Name}));

        // 恢复上次的结果 brings the rest of that search back at once, in place of these.
        QAction *restore = browse()->ActRestoreResults;
        QVERIFY(frmMain->N3->actions().contains(restore));
        frmMain->ActionList1Update();
        QCoreApplication::processEvents();
        QVERIFY(restore->isEnabled());
        restore->trigger();
        QCOMPARE(captions(), (QStringList{ShopCatalogue[0].Name, QStringLiteral("淘宝")}));
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->PageControl1->widget(1)->findChild<TWebBrowser *>()->url(),
                                  QUrl(QStringLiteral("http://nav.test/next")), LoadTimeout);
        // And once more: the search it replaced.
        restore->trigger();
        QCOMPARE(captions(), (QStringList{ShopCatalogue[2].Name, ShopCatalogue[3].Name, ShopCatalogue[1].Name}));
    }

    void tabListJumps()
    {
        QList<qint32> all;
        for (int i = 0; i < ShopCatalogue.size(); ++i)
            all << i;
        search(all, QStringLiteral("书"));
        QCOMPARE(frmMain->PageControl1->count(), 38);
        QVERIFY(showWindow());
        TabListButton *button = browse()->tabListButton();
        QVERIFY(button->isVisible());

        // By typing part of the 30th shop's name.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(button->popup() && button->popup()->isVisible());
        QCOMPARE(button->popup()->list()->count(), 38);
        QCOMPARE(QApplication::focusWidget(), button->popup()->filter());
        typeText(ShopCatalogue[29].Name);
        int shown = 0;
        for (int i = 0; i < button->popup()->list()->count(); ++i)
            shown += button->popup()->list()->item(i)->isHidden() ? 0 : 1;
        QCOMPARE(shown, 1);
        ::key(Qt::Key_Return);
        QCOMPARE(frmMain->PageControl1->currentIndex(), 29);

        // By the arrows from the current tab: two down from the 30th.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(button->popup() && button->popup()->isVisible());
        ::key(Qt::Key_Down);
        ::key(Qt::Key_Down);
        ::key(Qt::Key_Enter);
        QCOMPARE(frmMain->PageControl1->currentIndex(), 31);
        QTRY_VERIFY(!button->popup());
    }

    void downloadAsksFirst_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("answer");  // the dialog's answer: save, or cancel
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");

        QTest::newRow("link clicked, saved") << "http://dl.test/" << true << true << true << true;
        QTest::newRow("link clicked, cancelled") << "http://dl.test/" << true << false << true << false;
        QTest::newRow("page starts it by itself") << "http://dl.test/auto" << false << true << false << false;
    }

    void downloadAsksFirst()
    {
        QFETCH(QString, address);
        QFETCH(bool, click);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);

        QTemporaryDir target;
        QTemporaryDir defaultDir;
        TWebBrowser::sharedProfile()->setDownloadPath(defaultDir.path());
        const QString path = target.filePath(QStringLiteral("mine.zip"));
        QString suggested;
        TWebBrowser::setSaveFileNameHook([&](QWidget *, const QString &suggestedPath) {
            suggested = suggestedPath;
            return answer ? path : QString();
        });

        search({6}, QStringLiteral("书"));
        TWebBrowser *browser = active();
        QVERIFY(loadIn(browser, address));
        if (click) {
            QVERIFY(focusPage(browser));
            QVERIFY(clickLinkUntil(browser, [&] { return !suggested.isEmpty(); }));
            QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("offer.zip"));
        } else {
            // The file is asked for, and then refused.
            QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/offer.zip"), 1, LoadTimeout);
            QTest::qWait(1000);
        }
        QCOMPARE(!suggested.isEmpty(), asked);
        if (saved) {
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), qint64(DownloadBody.size()), LoadTimeout);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), DownloadBody);
            QTRY_VERIFY(frmMain->StatusPanel1->text().contains(QStringLiteral("已下载“mine.zip”")));
        } else {
            QTest::qWait(500);
            QVERIFY(!QFileInfo::exists(path));
        }
        // Nothing lands anywhere else either.
        QCOMPARE(QDir(defaultDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void panelsAreSilent_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::newRow("start page") << "WbAD";
        QTest::newRow("ad strip") << "WebAD";
    }

    // The start page and the ad strip let a page force nothing on the user either.
    void panelsAreSilent()
    {
        QFETCH(QString, panel);
        int asked = 0;
        TWebBrowser::setSaveFileNameHook([&asked](QWidget *, const QString &) {
            ++asked;
            return QString();
        });
        TWebBrowser::setDialogHook([&asked](QDialog *) {
            ++asked;
            return int(QDialog::Rejected);
        });
        QStringList windows;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&windows] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w != frmMain && qobject_cast<QDialog *>(w)) {
                    windows << QString::fromLatin1(w->metaObject()->className());
                    w->close();
                }
            }
        });
        watcher.start(20);
        QVERIFY(showWindow());
        auto *browser = frmMain->findChild<TWebBrowser *>(panel);
        QVERIFY(browser);
        frmMain->PnlAD->show();
        QVERIFY(loadIn(browser, QStringLiteral("http://hostile.test/")));
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("done"), LoadTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/offer.zip"), 1, LoadTimeout);
        QTest::qWait(500);
        QCOMPARE(windows, QStringList());
        QCOMPARE(asked, 0);
    }

    void otherSchemesStayInside_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("same window, unknown scheme") << "http://scheme.test/";
        QTest::newRow("new window, smb") << "http://scheme.test/blank";
    }

    void otherSchemesStayInside()
    {
        QFETCH(QString, address);
        search({6}, QStringLiteral("书"));
        TWebBrowser *browser = active();
        QVERIFY(loadIn(browser, address));
        QVERIFY(focusPage(browser));
        // The clicks arrive (the page sees them) but nothing leaves the program, and no tab opens.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTest::mouseClick(pageInput(browser), Qt::LeftButton, {}, QPoint(100, 100));
            QTest::qWait(300);
        }
        QCOMPARE(m_schemes.seen, QList<QUrl>());
        QCOMPARE(m_desktop, QStringList());
        QCOMPARE(frmMain->PageControl1->count(), 1);
        QCOMPARE(browser->url(), QUrl(address));
    }
};

int main(int argc, char **argv)
{
    // The local server is the proxy (set in initTestCase), not the closed port of other tests.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBrowsing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browsing.moc"
