// The price overview in the program's own windows, searching several shops served by a local
// server: the overview fills as the tabs load, a chosen row brings its tab forward and marks
// the offer, the same search a day later shows the earlier lowest price, the table is copied
// and saved, old prices are cleared, and "记入我的网购" fills the records dialog without storing
// anything before the user saves.
#include "app/mainwindow.h"
#include "platform/db/sqlite.h"
#include "platform/webbrowser.h"
#include "prices/offermodel.h"
#include "prices/overviewpanel.h"
#include "prices/priceoverview.h"
#include "prices/readingqueue.h"
#include "records/datamodule.h"
#include "records/dbcontrols/dbedit.h"
#include "records/dbcontrols/dbnavigator.h"
#include "records/recordsdialog.h"
#include "shops/shopdialog.h"
#include "usershops/shopdirectory.h"

#include "localserver.h"
#include "uitest.h"

#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEnginePage>

#include <atomic>
#include <functional>

namespace {

const QList<int> ChosenShops = {6, 16, 36};
const QDateTime Day1(QDate(2026, 12, 10), QTime(20, 0));

// The offers of the page of shop `n` (0, 1, 2); `shift` yuan dearer on a later day.
QByteArray shopPage(int n, int shift)
{
    const auto card = [](const QString &title, int link, double price) {
        return QStringLiteral("<div class=\"item\"><a href=\"/item/%1\">%2</a><div class=\"price\">¥%3</div></div>")
            .arg(link).arg(title).arg(price, 0, 'f', 2);
    };
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>结果</title></head><body>");
    html += card(QStringLiteral("蓝牙耳机 H%1-A").arg(n), 1, 100 + 10 * n + shift);
    html += card(QStringLiteral("耳机收纳盒 H%1").arg(n), 2, 20 + n + shift);
    html += card(QStringLiteral("有线耳机 H%1-B").arg(n), 3, 50 + n + shift);
    // Room below, so that showing an offer has to scroll.
    html += QStringLiteral("<div style=\"height:3000px\"></div>");
    html += card(QStringLiteral("降噪耳机 H%1-Z").arg(n), 4, 300 + n + shift);
    return (html + QStringLiteral("</body></html>")).toUtf8();
}

QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        cells << model->index(row, column).data().toString();
    return cells;
}

// Types `text` as a keyboard does, one key event per character (QTest::keyClicks only
// knows Latin-1).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

QVariant runScript(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool answered = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 10000))
        return {};
    return result;
}

// Waits in an event loop of its own that checks `done` every few milliseconds. (QTest's
// waiting goes on handling events while any come, and pages that load keep them coming.)
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace

class TestPriceOverview : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;
    LocalServer m_server;
    std::shared_ptr<std::atomic<int>> m_shift = std::make_shared<std::atomic<int>>(0);
    // The page of ChosenShops[m_slowShop] is held back this long.
    std::shared_ptr<std::atomic<int>> m_slowShop = std::make_shared<std::atomic<int>>(-1);
    std::shared_ptr<std::atomic<int>> m_slowDelayMs = std::make_shared<std::atomic<int>>(0);
    QDateTime m_now;

    PriceOverview *overview() const { return frmMain->findChild<PriceOverview *>(); }
    OverviewPanel *panel() const { return overview()->panel(); }

    // Chooses the shops, types the goods into the goods box and presses the compare button.
    void pressSearch(const QString &goods)
    {
        frmShop->ApplyChoice(ChosenShops, false);
        frmMain->RefillShopField();
        QLineEdit *edit = frmMain->EdtGoods->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        typeText(QApplication::focusWidget(), goods);
        QCOMPARE(frmMain->EdtGoods->currentText(), goods);
        QTest::mouseClick(frmMain->SpeedButton2, Qt::LeftButton);
        QCOMPARE(frmMain->PageControl1->count(), 3);
    }

    // Presses the button with the page of ChosenShops[slow] held back by the server for 15 s,
    // and loaded pages waiting for it as long as it takes.
    void searchWithSlowShop(int slow)
    {
        m_slowShop->store(slow);
        m_slowDelayMs->store(15000);
        overview()->findChild<ReadingQueue *>()->setPatience(120000);
        pressSearch(QStringLiteral("耳机"));
    }

    // The same, then waits until every shop's offers are in the overview.
    void search(const QString &goods)
    {
        pressSearch(goods);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([this] { return overview()->offers()->rowCount() == 12; }, 60000),
                 qPrintable(QString::number(overview()->offers()->rowCount())));
    }

    int rowOf(const QString &title) const
    {
        return int(column(overview()->shownOffers(), OfferTableModel::Title).indexOf(title));
    }

    void chooseRow(int row)
    {
        QTableView *grid = panel()->GridOffers;
        grid->scrollTo(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // Set before the first page exists: Qt WebEngine takes the application proxy over.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.port()));
        TestSupport::TestHome probe;
        CreateProgramObjects();
        QStringList hosts;
        for (int shop : ChosenShops)
            hosts << QUrl(frmMain->Shops->searchAddress(shop, QStringLiteral("x"))).host();
        ReleaseProgramObjects();
        m_server.setHandler([hosts, shift = m_shift, slowShop = m_slowShop, slow = m_slowDelayMs](const LocalServer::Request &request) {
            LocalServer::Response response;
            const int n = int(hosts.indexOf(QString::fromLatin1(request.host)));
            if (n < 0 || request.path.startsWith("/item/") || request.path == "/favicon.ico") {
                response.status = 404;
                return response;
            }
            response.body = shopPage(n, shift->load());
            if (n == slowShop->load())
                response.delayMs = slow->load();
            return response;
        });
    }

    void init()
    {
        m_shift->store(0);
        m_slowShop->store(-1);
        m_slowDelayMs->store(0);
        m_program.init();
        m_now = Day1;
        overview()->setClock([this] { return m_now; });
        frmMain->resize(1000, 760);
        frmMain->show();
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
    }

    void cleanup()
    {
        PriceOverview::setSaveFileNameHook({});
        PriceOverview::setClearChoiceHook({});
        m_program.cleanup();
    }

    void searchFillsOverviewAndRowBringsItsTab()
    {
        QVERIFY(!overview()->dock()->isVisible());
        search(QStringLiteral("耳机"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(overview()->dock()->isVisible());
        const QAbstractItemModel *shown = overview()->shownOffers();
        // Cheapest first, across the shops.
        QCOMPARE(column(shown, OfferTableModel::PriceColumn).mid(0, 4),
                 (QStringList{QStringLiteral("¥20.00"), QStringLiteral("¥21.00"), QStringLiteral("¥22.00"), QStringLiteral("¥50.00")}));
        QCOMPARE(shown->index(0, OfferTableModel::Shop).data().toString(), frmMain->Shops->name(6));
        QCOMPARE(frmMain->PageControl1->currentIndex(), 0);

        // Only the offers whose title holds every word.
        QTest::mouseClick(panel()->EdtFilter, Qt::LeftButton);
        typeText(QApplication::focusWidget(), QStringLiteral("耳机 h2"));
        QCOMPARE(column(shown, OfferTableModel::Title),
                 (QStringList{QStringLiteral("耳机收纳盒 H2"), QStringLiteral("有线耳机 H2-B"), QStringLiteral("蓝牙耳机 H2-A"),
                              QStringLiteral("降噪耳机 H2-Z")}));

        // Choosing the row (a click, then Enter) brings the third shop's tab forward and
        // scrolls to the offer, marked on the page.
        chooseRow(3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(frmMain->PageControl1->currentIndex(), 2);
        TWebBrowser *browser = frmMain->GetActiveWebBrowser();
        QVERIFY(QTest::qWaitFor([&] {
            return runScript(browser->page(), QStringLiteral("(function(){var m=[].filter.call(document.querySelectorAll('.item'),"
                                                             "function(e){return e.style.outline!=='';});"
                                                             "return m.length===1 && window.scrollY>1000 ? m[0].textContent : '';})()"))
                       .toString() == QStringLiteral("降噪耳机 H2-Z¥302.00");
        }, 10000));

        // The second action opens the product in a new tab, which is not read for offers.
        QTest::mouseClick(panel()->BtnOpenLink, Qt::LeftButton);
        QCOMPARE(frmMain->PageControl1->count(), 4);
        QCOMPARE(frmMain->PageControl1->currentIndex(), 3);
        QVERIFY(QTest::qWaitFor([this] { return m_server.requestCount() > 0 && frmMain->GetActiveWebBrowser()->url().path() == QStringLiteral("/item/4"); }, 20000));
        QCOMPARE(overview()->offers()->rowCount(), 12);

        // Closing a tab takes its offers away.
        frmMain->PageControl1->setCurrentIndex(0);
        frmMain->mnuClose->trigger();
        QCOMPARE(overview()->offers()->rowCount(), 8);
    }

    // Reading a page competes with the pages still loading: loaded pages are read when the
    // loading is over, or when the user brings one to the front.
    void pagesAreReadWhenLoadingIsOver()
    {
        searchWithSlowShop(2);
        if (QTest::currentTestFailed())
            return;
        QTabWidget *tabs = frmMain->PageControl1;
        // The third tab is the slow shop's.
        QCOMPARE(tabs->tabText(2), frmMain->Shops->name(ChosenShops[2]));
        const auto offersOfShop = [this, tabs](int tab) {
            return column(overview()->offers(), OfferTableModel::Shop).count(tabs->tabText(tab));
        };
        const auto browserOf = [tabs](int tab) { return tabs->widget(tab)->findChild<TWebBrowser *>(); };
        bool firstLoaded = false;
        bool secondLoaded = false;
        bool thirdLoaded = false;
        QObject watching;
        connect(browserOf(0), &QWebEngineView::loadFinished, &watching, [&] { firstLoaded = true; });
        connect(browserOf(1), &QWebEngineView::loadFinished, &watching, [&] { secondLoaded = true; });
        connect(browserOf(2), &QWebEngineView::loadFinished, &watching, [&] { thirdLoaded = true; });

        QVERIFY(waitUntil([&] { return firstLoaded && secondLoaded; }, 30000));
        waitUntil([] { return false; }, 1000);
        QCOMPARE(overview()->offers()->rowCount(), 0);
        QVERIFY(!thirdLoaded);

        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(waitUntil([&] { return offersOfShop(1) == 4; }, 10000));
        QVERIFY(!thirdLoaded);

        // The others are read once the third has loaded and nothing is loading any more.
        QVERIFY(waitUntil([&] { return overview()->offers()->rowCount() == 12; }, 60000));
        QVERIFY(thirdLoaded);
        QCOMPARE(offersOfShop(0), 4);
        QCOMPARE(offersOfShop(2), 4);
    }

    // The window closed while loaded pages wait for a slow one: the pages go one by one, and
    // none of them is read on the way.
    void closingWhilePagesWaitToBeRead()
    {
        searchWithSlowShop(1);
        if (QTest::currentTestFailed())
            return;
        QTabWidget *tabs = frmMain->PageControl1;
        // The slow page is the first tab's, so the pages waiting behind it go after it.
        QCOMPARE(tabs->tabText(0), frmMain->Shops->name(ChosenShops[1]));
        int loaded = 0;
        QObject watching;
        for (int tab : {1, 2})
            connect(tabs->widget(tab)->findChild<TWebBrowser *>(), &QWebEngineView::loadFinished, &watching, [&] { ++loaded; });
        QVERIFY(waitUntil([&] { return loaded == 2; }, 30000));
        QCOMPARE(overview()->offers()->rowCount(), 0);
        m_program.cleanup();
        m_program.init();
    }

    void copyAndSaveTheTable()
    {
        search(QStringLiteral("耳机"));
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(panel()->EdtFilter, Qt::LeftButton);
        typeText(QApplication::focusWidget(), QStringLiteral("收纳"));
        QTest::mouseClick(panel()->BtnCopy, Qt::LeftButton);
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("商店\t商品\t价格\t看到时间\t以前最低\t变化\t链接"));
        QVERIFY(lines.at(1).startsWith(frmMain->Shops->name(6) + QStringLiteral("\t耳机收纳盒 H0\t¥20.00\t2026-12-10 20:00\t\t\thttp://")));

        const QString path = m_program.home().path(QStringLiteral("价格.csv"));
        QString suggested;
        PriceOverview::setSaveFileNameHook([&](QWidget *, const QString &proposal) {
            suggested = proposal;
            return path;
        });
        QTest::mouseClick(panel()->BtnSaveCsv, Qt::LeftButton);
        QVERIFY(suggested.endsWith(QStringLiteral(".csv")));
        const QByteArray csv = m_program.home().read(QStringLiteral("价格.csv"));
        QVERIFY(csv.startsWith("\xEF\xBB\xBF商店,商品,价格,看到时间,以前最低,变化,链接\r\n"));
        QCOMPARE(csv.count("\r\n"), 4);
    }

    void sameSearchADayLaterShowsTheEarlierLowestPrice()
    {
        search(QStringLiteral("耳机"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(column(overview()->offers(), OfferTableModel::Earlier).join(QString()).isEmpty());
        // The overview keeps what it saw a moment later; a day passes, the shops raise prices.
        QTest::qWait(2000);
        m_now = Day1.addDays(1);
        m_shift->store(3);
        search(QStringLiteral("耳机"));
        if (QTest::currentTestFailed())
            return;
        const QAbstractItemModel *shown = overview()->shownOffers();
        QCOMPARE(shown->index(0, OfferTableModel::PriceColumn).data().toString(), QStringLiteral("¥23.00"));
        QCOMPARE(shown->index(0, OfferTableModel::Earlier).data().toString(), QStringLiteral("¥20.00（2026-12-10）"));
        QCOMPARE(shown->index(0, OfferTableModel::Movement).data().toString(), QStringLiteral("↑ ¥3.00"));
        QCOMPARE(shown->index(0, OfferTableModel::Seen).data().toString(), QStringLiteral("2026-12-11 20:00"));

        // "清除价格记录": the prices seen before today go; the overview shows none earlier.
        TestSupport::MessageRecorder messages;
        PriceOverview::setClearChoiceHook([](QWidget *, QDateTime &before) {
            before = QDate(2026, 12, 11).startOfDay();
            return true;
        });
        QTest::qWait(2000);
        overview()->ActClearPrices->trigger();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("已清除 12 条价格记录。")});
        QVERIFY(QTest::qWaitFor([&] { return shown->index(0, OfferTableModel::Earlier).data().toString().isEmpty(); }, 10000));
        QCOMPARE(DM->QueryFirstField(QStringLiteral("select count(*) from PriceSeen"))->asInteger(), 12);
    }

    void recordPurchaseFillsTheDialogAndStoresNothingBeforeSave()
    {
        // The first shop is in the records already, under its search host's domain.
        const QString host = QUrl(frmMain->Shops->searchAddress(6, QStringLiteral("x"))).host();
        DM->ExecStatement(QStringLiteral("Insert into EShop (EShopName, EShopURL) values ('常去的店', 'http://%1/')").arg(host));
        DM->ExecStatement(QStringLiteral("Insert into EShop (EShopName, EShopURL) values ('别的店', 'http://other.test/')"));
        search(QStringLiteral("耳机"));
        if (QTest::currentTestFailed())
            return;

        const auto purchases = [] { return DM->QueryFirstField(QStringLiteral("select count(*) from Vorn"))->asInteger(); };
        const auto shops = [] { return DM->QueryFirstField(QStringLiteral("select count(*) from EShop"))->asInteger(); };
        QStringList seen;
        bool saved = false;
        QTimer::singleShot(300, this, [&] {
            seen << frmShopping->CmbShopName->currentText() << frmShopping->DBEdtProduct->text()
                 << frmShopping->DBEdtPaid->text() << frmShopping->DBEdtOrderDate->text().left(10)
                 << QString::number(purchases());
            // 保存: the post button of the purchases' navigator.
            QTest::mouseClick(frmShopping->DBNavigator2->button(TDBNavigator::nbPost), Qt::LeftButton);
            saved = purchases() == 1;
            frmShopping->close();
        });
        chooseRow(rowOf(QStringLiteral("耳机收纳盒 H0")));
        QVERIFY(panel()->BtnRecordPurchase->isEnabled());
        QTest::mouseClick(panel()->BtnRecordPurchase, Qt::LeftButton);
        QCOMPARE(seen, (QStringList{QStringLiteral("常去的店"), QStringLiteral("耳机收纳盒 H0"), QStringLiteral("20"),
                                    QStringLiteral("2026-12-10"), QStringLiteral("0")}));
        QVERIFY(saved);

        // A shop not in the records: a new shop filled from the catalogue; closing without
        // saving stores nothing.
        seen.clear();
        QTimer::singleShot(300, this, [&] {
            QVERIFY(frmShopping->isVisible());
            seen << frmShopping->DBEdtName->text() << frmShopping->DBEdtURL->text() << QString::number(shops());
            frmShopping->close();
        });
        QTabWidget *tabs = frmMain->PageControl1;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == frmMain->Shops->name(16))
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        }
        QCOMPARE(tabs->tabText(tabs->currentIndex()), frmMain->Shops->name(16));
        QVERIFY(overview()->ActRecordPurchase->isEnabled());
        overview()->ActRecordPurchase->trigger();
        QCOMPARE(seen, (QStringList{frmMain->Shops->name(16), frmMain->Shops->homeUrl(16), QStringLiteral("2")}));
        QCOMPARE(shops(), 2);
        QCOMPARE(purchases(), 1);
    }
};

int main(int argc, char **argv)
{
    TWebBrowser::prepareApplication();
    QApplication app(argc, argv);
    TestPriceOverview test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_priceoverview.moc"
