// The embedded browser against a local server that is also its HTTP proxy: every made-up
// shop host below is served by that server.
#include "platform/desktop.h"
#include "platform/errors.h"
#include "platform/webbrowser.h"

#include "localserver.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkProxy>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include <memory>

namespace {

constexpr int LoadTimeout = 20000;

QByteArray html(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body
        + "</body></html>";
}

QByteArray pngImage()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pages of the made-up shops. Runs on the server's thread: it only reads what it captured.
LocalServer::Handler shopPages()
{
    const QByteArray png = pngImage();
    return [png](const LocalServer::Request &request) {
        LocalServer::Response r;
        const QByteArray host = request.host;
        if (host == "slow.test") {
            r = LocalServer::defaultPage(request);
            r.delayMs = 1500;
        } else if (host == "dialogs.test") {
            r.body = html("start",
                          "<script>alert('hello'); var c = confirm('sure?'); var p = prompt('name?', 'x');"
                          "document.title = 'done ' + c + ' ' + p;</script>");
        } else if (host == "auth.test") {
            r.status = 401;
            r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"shop\"")));
            r.body = html("refused", "<p>401</p>");
        } else if (host == "edit.test") {
            r.body = html("edit", "<p id=\"text\">Cheap books</p><input id=\"field\" type=\"text\" value=\"\">");
        } else if (host == "save.test" && request.path == "/pic.png") {
            r.contentType = "image/png";
            r.body = png;
        } else if (host == "save.test" && request.path == "/style.css") {
            r.contentType = "text/css";
            r.body = "p { color: green; }";
        } else if (host == "save.test") {
            r.body = html("saved page", "<link rel=\"stylesheet\" href=\"/style.css\"><p>Offer list</p>"
                                        "<img src=\"/pic.png\" width=\"40\" height=\"30\">");
        } else if (host == "windows.test") {
            r.body = html("windows", "<a id=\"link\" href=\"http://other.test/item?id=7\" target=\"_blank\" "
                                     "style=\"position: fixed; left: 0; top: 0; right: 0; bottom: 0\">item</a>"
                                     "<script>window.open('http://popup.test/');</script>");
        } else if (host == "schemes.test") {
            // A link for a new window to the address in the query.
            const QByteArray target = QByteArray::fromPercentEncoding(request.path.mid(request.path.indexOf('?') + 1));
            r.body = html("schemes", "<a id=\"link\" href=\"" + target + "\" target=\"_blank\" "
                                     "style=\"position: fixed; left: 0; top: 0; right: 0; bottom: 0\">link</a>");
        } else if (host == "print.test" && request.path == "/self") {
            r.body = html("print", "<script>window.print();</script>");
        } else if (host == "print.test") {
            r.body = html("print", "<button onclick=\"window.print()\" "
                                   "style=\"position: fixed; left: 0; top: 0; right: 0; bottom: 0\">print</button>");
        } else if (host == "tall.test") {
            r.body = html("tall", "<div style=\"height: 2500px; border: 4px solid black\">top</div><p>bottom</p>");
        } else {
            r = LocalServer::defaultPage(request);
        }
        return r;
    };
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a script in the page and returns its result.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    struct Result {
        bool done = false;
        QVariant value;
    };
    auto result = std::make_shared<Result>();
    page->runJavaScript(script, [result](const QVariant &value) {
        result->value = value;
        result->done = true;
    });
    if (!QTest::qWaitFor([result] { return result->done; }, LoadTimeout))
        return QStringLiteral("<no answer>");
    return result->value;
}

bool loadAndWait(TWebBrowser &browser, const QString &address)
{
    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    browser.Navigate(address);
    return finished.wait(LoadTimeout) || finished.count() > 0;
}

// A browser on a window of its own, as on a tab sheet: the engine's view draws only inside
// an ordinary widget on this platform.
struct BrowserWindow {
    BrowserWindow()
    {
        window.setObjectName(QStringLiteral("browserWindow"));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        browser = new TWebBrowser(&window);
        browser->setResizable(true);
        layout->addWidget(browser);
        window.resize(800, 600);
        window.show();
    }

    // Puts keyboard focus into the page, as a click into it would.
    bool focusPage()
    {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        browser->setFocus();
        return QTest::qWaitFor([this] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == browser || browser->isAncestorOf(focus));
        });
    }

    QWidget window;
    TWebBrowser *browser = nullptr;
};

// Watches for any window besides the browsers' own and closes it, counting it: a dialog
// opened by a page would otherwise hold the test in its modal loop.
class WindowWatcher : public QObject {
public:
    WindowWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { sweep(); });
        m_timer.start(20);
    }
    QStringList seen;

private:
    void sweep()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (!w->isVisible() || w->objectName() == QLatin1String("browserWindow"))
                continue;
            seen.append(QString::fromLatin1(w->metaObject()->className()));
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
        }
    }
    QTimer m_timer;
};

// Opens the print preview and reads what it shows while the dialog stands.
struct Preview {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int pages = -1;
};

Preview preview(TWebBrowser &browser)
{
    Preview seen;
    TWebBrowser::setDialogHook([&seen](QDialog *dialog) {
        auto *previewDialog = qobject_cast<QPrintPreviewDialog *>(dialog);
        auto *widget = previewDialog ? previewDialog->findChild<QPrintPreviewWidget *>() : nullptr;
        if (!widget)
            return int(QDialog::Rejected);
        seen.orientation = previewDialog->printer()->pageLayout().orientation();
        widget->updatePreview();
        seen.pages = widget->pageCount();
        return int(QDialog::Rejected);
    });
    browser.ExecWB(TWebBrowser::PrintPreview);
    TWebBrowser::setDialogHook({});
    return seen;
}

} // namespace

class TestWebBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void loadsThroughProxyAndReportsDocument();
    void noPageCommandBeforeDocument();
    void unknownCommand();
    void defaultEncoding_data();
    void defaultEncoding();
    void silentPageOpensNoDialog_data();
    void silentPageOpensNoDialog();
    void newWindows();
    void newWindowSchemes_data();
    void newWindowSchemes();
    void printOnlyWhenAsked_data();
    void printOnlyWhenAsked();
    void refresh_data();
    void refresh();
    void editingCommandsFollowThePage();
    void saveAs_data();
    void saveAs();
    void previewAndPageSetup();
    void print();

private:
    QTemporaryDir m_home;
    LocalServer m_server;
    QStringList m_opened;  // addresses handed to the user's own browser
};

void TestWebBrowser::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("TENDRO_HOME", m_home.path().toLocal8Bit());
    QVERIFY(m_server.start());
    m_server.setHandler(shopPages());
    // Set before the first page exists: Qt WebEngine takes the application proxy over.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.port()));
    Desktop::setOpenUrlHandler([this](const QString &address) { m_opened.append(address); });
}

void TestWebBrowser::cleanup()
{
    TWebBrowser::setSaveFileNameHook({});
    TWebBrowser::setDialogHook({});
    m_server.clearRequests();
    m_opened.clear();
}

void TestWebBrowser::loadsThroughProxyAndReportsDocument()
{
    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    browser.setSilent(true);
    QSignalSpy loading(&browser, &TWebBrowser::loadingChanged);
    QVERIFY(!browser.Document());

    const QString address = QStringLiteral("http://www.shop-one.test/s?k=a%2Bb+c&enc=%CA%E9");
    QVERIFY(loadAndWait(browser, address));
    QVERIFY(browser.Document());
    QCOMPARE(browser.title(), QStringLiteral("www.shop-one.test"));
    QCOMPARE(loading.count(), 2);
    QCOMPARE(loading.at(0).at(0).toBool(), true);
    QCOMPARE(loading.at(1).at(0).toBool(), false);

    const auto requests = m_server.requestsFor("www.shop-one.test");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().requestLine, QByteArray("GET http://www.shop-one.test/s?k=a%2Bb+c&enc=%CA%E9 HTTP/1.1"));
    QCOMPARE(requests.first().hostHeader, QByteArray("www.shop-one.test"));
    QVERIFY(!QDir(m_home.filePath(QStringLiteral("webdata"))).isEmpty());
}

void TestWebBrowser::noPageCommandBeforeDocument()
{
    const QList<int> commands = {TWebBrowser::SaveAs,    TWebBrowser::Print, TWebBrowser::PrintPreview,
                                 TWebBrowser::PageSetup, TWebBrowser::Cut,   TWebBrowser::Copy,
                                 TWebBrowser::Paste,     TWebBrowser::SelectAll};
    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    QVERIFY(shown.focusPage());
    for (int command : commands)
        QCOMPARE(browser.QueryStatusWB(command), int(TWebBrowser::Supported));

    // The server holds its answer back: the page is loading but shows nothing yet.
    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    browser.Navigate(QStringLiteral("http://slow.test/"));
    QVERIFY(m_server.waitForRequests(1));
    QVERIFY(!browser.Document());
    for (int command : commands)
        QVERIFY2(browser.QueryStatusWB(command) != 3, qPrintable(QString::number(command)));
    QVERIFY(finished.wait(LoadTimeout));
    QVERIFY(browser.Document());
    for (int command : {TWebBrowser::SaveAs, TWebBrowser::Print, TWebBrowser::PrintPreview, TWebBrowser::PageSetup})
        QCOMPARE(browser.QueryStatusWB(command), 3);
}

void TestWebBrowser::unknownCommand()
{
    TWebBrowser browser;
    QCOMPARE(browser.QueryStatusWB(3), 0);
    QVERIFY_THROWS_EXCEPTION(TendroError, browser.ExecWB(3));
}

void TestWebBrowser::defaultEncoding_data()
{
    QTest::addColumn<QString>("encoding");

    // Like the start page: a bare file name, 8-bit text, no declared character set.
    QTest::newRow("code page 936") << "GBK";
    QTest::newRow("other encoding") << "Big5";
}

void TestWebBrowser::defaultEncoding()
{
    QFETCH(QString, encoding);

    const QByteArray title = "\xb9\xba\xce\xef";  // "购物" in code page 936
    const QString address = m_home.filePath(QStringLiteral("pelk"));
    QFile file(address);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>");
    file.close();

    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    browser.setDefaultTextEncoding(encoding);
    QVERIFY(loadAndWait(browser, address));
    QVERIFY(browser.Document());
    QStringDecoder decoder(encoding.toLatin1().constData());
    QVERIFY(decoder.isValid());
    QCOMPARE(browser.title(), decoder.decode(title));
    QCOMPARE(browser.url(), QUrl::fromLocalFile(address));
    QCOMPARE(evaluate(browser.page(), QStringLiteral("document.contentType")), QVariant(QStringLiteral("text/html")));

    // Refresh reads the file again.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>again</title></head></html>");
    file.close();
    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    browser.Refresh();
    QVERIFY(finished.wait(LoadTimeout));
    QCOMPARE(browser.title(), QStringLiteral("again"));
}

void TestWebBrowser::silentPageOpensNoDialog_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");  // what the page shows in the end
    QTest::addColumn<bool>("dialogExpected");

    // The script runs on past its questions, which are answered as if cancelled.
    QTest::newRow("script questions") << true << "http://dialogs.test/" << "done false null" << false;
    // The same page in a browser that is not silent does ask (and shows the watcher works).
    QTest::newRow("script questions, not silent") << false << "http://dialogs.test/" << "done false null" << true;
    // A login is cancelled: the server's refusal shows, asked for once.
    QTest::newRow("authentication") << true << "http://auth.test/" << "refused" << false;
}

void TestWebBrowser::silentPageOpensNoDialog()
{
    QFETCH(bool, silent);
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(bool, dialogExpected);

    WindowWatcher watcher;
    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    browser.setSilent(silent);
    QVERIFY(loadAndWait(browser, address));
    QTRY_COMPARE_WITH_TIMEOUT(browser.title(), title, LoadTimeout);
    QVERIFY(browser.Document());
    QCOMPARE(!watcher.seen.isEmpty(), dialogExpected);
    QCOMPARE(m_server.requestCount(), 1);
}

void TestWebBrowser::newWindows()
{
    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    QVERIFY(loadAndWait(browser, QStringLiteral("http://windows.test/")));
    QVERIFY(shown.focusPage());
    // The window a script opened on its own went nowhere.
    QVERIFY(m_opened.isEmpty());

    // A link for a new window, followed by the user, opens in the user's own browser.
    // (A page that has only just loaded may not take clicks yet: the click is repeated until
    // one arrives.)
    QWidget *input = browser.focusProxy() ? browser.focusProxy() : &browser;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
        if (QTest::qWaitFor([this] { return !m_opened.isEmpty(); }, 500))
            break;
    }
    QCOMPARE(m_opened, QStringList{QStringLiteral("http://other.test/item?id=7")});
    QCOMPARE(browser.url(), QUrl(QStringLiteral("http://windows.test/")));
    QVERIFY(m_server.requestsFor("popup.test").isEmpty());
    QVERIFY(m_server.requestsFor("other.test").isEmpty());
}

void TestWebBrowser::newWindowSchemes_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opened");  // handed to the user's own browser

    QTest::newRow("web page") << "https://shop.test/item" << true;
    QTest::newRow("windows share") << "smb://server/share" << false;
    QTest::newRow("data") << "data:text/html,hello" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("application scheme") << "tendro-test-app://run?x=1" << false;
}

void TestWebBrowser::newWindowSchemes()
{
    QFETCH(QString, target);
    QFETCH(bool, opened);

    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    QVERIFY(loadAndWait(browser, QStringLiteral("http://schemes.test/?") + QString::fromLatin1(QUrl::toPercentEncoding(target))));
    QVERIFY(shown.focusPage());
    QWidget *input = browser.focusProxy() ? browser.focusProxy() : &browser;
    // The clicks are repeated until the page takes one; a refused link leaves no trace.
    for (int attempt = 0; attempt < (opened ? 20 : 5); ++attempt) {
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
        if (QTest::qWaitFor([this] { return !m_opened.isEmpty(); }, opened ? 500 : 300))
            break;
    }
    QCOMPARE(m_opened, opened ? QStringList{target} : QStringList());
}

void TestWebBrowser::printOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("click");
    QTest::addColumn<bool>("dialog");

    QTest::newRow("page prints by itself") << "http://print.test/self" << false << false << false;
    QTest::newRow("user pressed the page's button") << "http://print.test/" << false << true << true;
    QTest::newRow("silent browser, button pressed") << "http://print.test/" << true << true << false;
}

void TestWebBrowser::printOnlyWhenAsked()
{
    QFETCH(QString, address);
    QFETCH(bool, silent);
    QFETCH(bool, click);
    QFETCH(bool, dialog);

    int dialogs = 0;
    TWebBrowser::setDialogHook([&dialogs](QDialog *) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    browser.setSilent(silent);
    QVERIFY(loadAndWait(browser, address));
    QVERIFY(shown.focusPage());
    QWidget *input = browser.focusProxy() ? browser.focusProxy() : &browser;
    for (int attempt = 0; attempt < (click ? 5 : 0); ++attempt) {
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
        if (QTest::qWaitFor([&dialogs] { return dialogs > 0; }, 500))
            break;
    }
    QTest::qWait(500);
    QCOMPARE(dialogs, dialog ? 1 : 0);
}

void TestWebBrowser::refresh_data()
{
    QTest::addColumn<bool>("crash");
    QTest::newRow("loaded page") << false;
    QTest::newRow("crashed renderer") << true;
}

void TestWebBrowser::refresh()
{
    QFETCH(bool, crash);
    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    QVERIFY(loadAndWait(browser, QStringLiteral("http://www.shop-two.test/list?q=1")));
    if (crash) {
        QSignalSpy crashed(&browser, &TWebBrowser::rendererCrashed);
        browser.load(QUrl(QStringLiteral("chrome://crash")));
        QVERIFY(crashed.wait(LoadTimeout));
        QVERIFY(browser.Document());
    }
    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    browser.Refresh();
    QVERIFY(finished.wait(LoadTimeout));
    const auto requests = m_server.requestsFor("www.shop-two.test");
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).requestLine, requests.at(0).requestLine);
    QCOMPARE(browser.title(), QStringLiteral("www.shop-two.test"));
}

void TestWebBrowser::editingCommandsFollowThePage()
{
    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    QVERIFY(loadAndWait(browser, QStringLiteral("http://edit.test/")));
    QVERIFY(shown.focusPage());

    // Nothing selected: nothing to copy or cut.
    QTRY_COMPARE(browser.QueryStatusWB(TWebBrowser::SelectAll), 3);
    QCOMPARE(browser.QueryStatusWB(TWebBrowser::Copy), int(TWebBrowser::Supported));
    QCOMPARE(browser.QueryStatusWB(TWebBrowser::Cut), int(TWebBrowser::Supported));

    browser.ExecWB(TWebBrowser::SelectAll);
    QTRY_COMPARE(browser.QueryStatusWB(TWebBrowser::Copy), 3);
    QApplication::clipboard()->clear();
    browser.ExecWB(TWebBrowser::Copy);
    QTRY_VERIFY(QApplication::clipboard()->text().contains(QLatin1String("Cheap books")));

    // In a focused text field: paste, then select and cut what was pasted.
    QCOMPARE(evaluate(browser.page(), QStringLiteral("document.getSelection().removeAllRanges();"
                                                     "document.getElementById('field').focus();"
                                                     "document.activeElement.id")),
             QVariant(QStringLiteral("field")));
    QTRY_COMPARE(browser.QueryStatusWB(TWebBrowser::Paste), 3);
    QTRY_COMPARE(browser.QueryStatusWB(TWebBrowser::Copy), int(TWebBrowser::Supported));
    QApplication::clipboard()->setText(QStringLiteral("MP3 player"));
    browser.ExecWB(TWebBrowser::Paste);
    QTRY_COMPARE(evaluate(browser.page(), QStringLiteral("document.getElementById('field').value")),
                 QVariant(QStringLiteral("MP3 player")));

    browser.ExecWB(TWebBrowser::SelectAll);
    QTRY_COMPARE(browser.QueryStatusWB(TWebBrowser::Cut), 3);
    QApplication::clipboard()->clear();
    browser.ExecWB(TWebBrowser::Cut);
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("MP3 player"));
    QTRY_COMPARE(evaluate(browser.page(), QStringLiteral("document.getElementById('field').value")),
                 QVariant(QString()));
}

void TestWebBrowser::saveAs_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("withResources");  // the page's image and style sheet beside it

    QTest::newRow("complete page") << "offers.htm" << true;
    QTest::newRow("web archive") << "offers.mht" << false;
    QTest::newRow("cancelled") << "" << false;
}

void TestWebBrowser::saveAs()
{
    QFETCH(QString, fileName);
    QFETCH(bool, withResources);

    QTemporaryDir target;
    const QString path = fileName.isEmpty() ? QString() : target.filePath(fileName);
    QString suggested;
    TWebBrowser::setSaveFileNameHook([&](QWidget *, const QString &suggestedPath) {
        suggested = suggestedPath;
        return path;
    });

    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    QVERIFY(loadAndWait(browser, QStringLiteral("http://save.test/")));
    QCOMPARE(browser.QueryStatusWB(TWebBrowser::SaveAs), 3);
    browser.ExecWB(TWebBrowser::SaveAs);
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("saved page.htm"));

    if (path.isEmpty()) {
        QTest::qWait(500);
        QCOMPARE(QDir(target.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(path).contains("Offer list"), LoadTimeout);
    if (withResources) {
        const QDir resources(target.filePath(QStringLiteral("offers_files")));
        QTRY_VERIFY_WITH_TIMEOUT(resources.entryList(QDir::Files).size() >= 2, LoadTimeout);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(fileContents(path).contains("Content-Location: http://save.test/pic.png"), LoadTimeout);
    }
}

void TestWebBrowser::previewAndPageSetup()
{
    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    QVERIFY(loadAndWait(browser, QStringLiteral("http://tall.test/")));

    const Preview portrait = preview(browser);
    QCOMPARE(portrait.orientation, QPageLayout::Portrait);
    QVERIFY2(portrait.pages >= 2, qPrintable(QString::number(portrait.pages)));

    // Page setup, answered in the dialog itself (its own modal run applies the choice):
    // landscape.
    bool setupShown = false;
    TWebBrowser::setDialogHook([&](QDialog *dialog) {
        auto *setup = qobject_cast<QPageSetupDialog *>(dialog);
        auto *landscape = setup ? setup->findChild<QRadioButton *>(QStringLiteral("landscape")) : nullptr;
        if (!landscape)
            return int(QDialog::Rejected);
        setupShown = true;
        QTimer::singleShot(0, setup, [setup, landscape] {
            landscape->click();
            setup->accept();
        });
        return setup->exec();
    });
    QCOMPARE(browser.QueryStatusWB(TWebBrowser::PageSetup), 3);
    browser.ExecWB(TWebBrowser::PageSetup);
    QVERIFY(setupShown);

    // Any browser's next preview follows that setup: the tall page needs more sheets.
    BrowserWindow other;
    QVERIFY(loadAndWait(*other.browser, QStringLiteral("http://tall.test/")));
    const Preview landscape = preview(*other.browser);
    TWebBrowser::sharedPrinter()->setPageOrientation(QPageLayout::Portrait);
    QCOMPARE(landscape.orientation, QPageLayout::Landscape);
    QVERIFY2(landscape.pages > portrait.pages,
             qPrintable(QStringLiteral("%1 %2").arg(landscape.pages).arg(portrait.pages)));
}

void TestWebBrowser::print()
{
    QTemporaryDir target;
    const QString pdf = target.filePath(QStringLiteral("page.pdf"));
    TWebBrowser::setDialogHook([&](QDialog *dialog) {
        auto *printDialog = qobject_cast<QPrintDialog *>(dialog);
        if (!printDialog)
            return int(QDialog::Rejected);
        printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        printDialog->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });

    BrowserWindow shown;
    TWebBrowser &browser = *shown.browser;
    QVERIFY(loadAndWait(browser, QStringLiteral("http://tall.test/")));
    QCOMPARE(browser.QueryStatusWB(TWebBrowser::Print), 3);
    browser.ExecWB(TWebBrowser::Print);
    // The job is done when the command returns.
    const QByteArray bytes = fileContents(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(bytes.contains("/Subtype /Image"));
    QCOMPARE(browser.QueryStatusWB(TWebBrowser::Print), 3);
}

int main(int argc, char **argv)
{
    TWebBrowser::prepareApplication();
    QApplication app(argc, argv);
    TestWebBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webbrowser.moc"
