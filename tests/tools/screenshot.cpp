// Takes PNG pictures of the program's windows: the main window with its start page, the main
// window with result tabs, and the shop selection dialog on both tabs. Usage:
//   tendro_screenshot OUTPUT_DIR
// The program's home directory is a fresh temporary one; no page is fetched from the network
// (a local server answers for every shop).
#include "app/mainwindow.h"
#include "app/qttranslations.h"
#include "browse/browsecommands.h"
#include "browse/findbar.h"
#include "browse/tablist.h"
#include "localserver.h"
#include "app/startup.h"
#include "ledger/allpurchaseswindow.h"
#include "ledger/chartswindow.h"
#include "ledger/ledgersettings.h"
#include "platform/db/dbfield.h"
#include "platform/webbrowser.h"
#include "prices/priceoverview.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"
#include "search/catalogue.h"
#include "shops/shopdialog.h"
#include "shops/shoptree.h"
#include "usershops/choiceextras.h"
#include "usershops/currentshops.h"
#include "usershops/shopdirectory.h"
#include "usershops/shopmanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTreeWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <atomic>

#include <cstdio>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget *window, const QString &path)
{
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// The records dialog over a few shops and purchases, on both of its pages.
bool shootRecordsDialog(const QDir &out)
{
    const auto day = [](int month, int dayOfMonth) {
        return QString::number(QDate(2024, month, dayOfMonth).toJulianDay() - 0.5, 'f', 1);
    };
    DM->ExecStatement(QStringLiteral("insert into EShop (EShopName, EShopURL) values ('当当网', 'http://www.dangdang.com')"));
    DM->ExecStatement(QStringLiteral("insert into EShop (EShopName, EShopURL) values ('淘宝', 'http://www.taobao.com')"));
    const QString purchase = QStringLiteral("insert into Vorn (EShopID, Product, OrderDate, Paid, GetProduct, GetDate, EValuation) "
                                            "values (%1, '%2', %3, %4, %5, %6, %7)");
    DM->ExecStatement(purchase.arg(1).arg(QStringLiteral("《算法导论》"), day(3, 2), QStringLiteral("85.5"), QStringLiteral("1"), day(3, 5), QStringLiteral("5")));
    DM->ExecStatement(purchase.arg(1).arg(QStringLiteral("MP3 播放器"), day(3, 10), QStringLiteral("299"), QStringLiteral("0"), QStringLiteral("NULL"), QStringLiteral("NULL")));
    DM->ExecStatement(purchase.arg(1).arg(QStringLiteral("蓝牙耳机"), day(4, 1), QStringLiteral("129"), QStringLiteral("1"), day(4, 3), QStringLiteral("4")));
    DM->ExecStatement(purchase.arg(2).arg(QStringLiteral("茶叶"), day(4, 8), QStringLiteral("45"), QStringLiteral("1"), day(4, 12), QStringLiteral("3")));

    frmShopping->show();
    settle(500);
    bool ok = save(frmShopping, out.filePath(QStringLiteral("recordsdialog-purchases.png")));
    frmShopping->TabSet1->setCurrentIndex(1);
    settle(300);
    ok &= save(frmShopping, out.filePath(QStringLiteral("recordsdialog-statistics.png")));
    frmShopping->TabSet1->setCurrentIndex(0);
    frmShopping->hide();
    return ok;
}

// The all-purchases window and the charts over a year of purchases in a few shops.
bool shootLedgerWindows(const QDir &out)
{
    const QStringList shops = {QStringLiteral("京东"), QStringLiteral("苏宁易购"), QStringLiteral("亚马逊")};
    for (const QString &shop : shops)
        DM->ExecStatement(QStringLiteral("insert into EShop (EShopName, EShopURL) values ('%1', '')").arg(shop));
    const QStringList goods = {QStringLiteral("显示器"), QStringLiteral("机械键盘"), QStringLiteral("《红楼梦》"),
                               QStringLiteral("电饭煲"), QStringLiteral("跑步鞋"), QStringLiteral("保温杯"),
                               QStringLiteral("蓝牙耳机"), QStringLiteral("台灯"), QStringLiteral("茶叶 250g")};
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 40; ++i) {
        const QDate ordered = today.addDays(-((i * 37) % 360) - (i % 3));
        const bool received = ordered.daysTo(today) > 12 || i % 4 == 0;
        const int shop = 1 + (i * 7) % 5;
        DM->ExecStatement(QStringLiteral("insert into Vorn (EShopID, Product, OrderDate, Paid, GetProduct, GetDate, EValuation) "
                                         "values (%1, '%2', %3, %4, %5, %6, %7)")
                              .arg(shop)
                              .arg(goods[i % goods.size()])
                              .arg(QString::number(FieldValue::julianDayOf(ordered), 'f', 1))
                              .arg(QString::number(20 + (i * 53) % 400))
                              .arg(received ? 1 : 0)
                              .arg(received ? QString::number(FieldValue::julianDayOf(ordered.addDays(1 + (i + shop) % 6)), 'f', 1)
                                            : QStringLiteral("NULL"))
                              .arg(received ? QString::number(3 + (i + shop) % 3) : QStringLiteral("NULL")));
    }
    AllPurchasesWindow all(*DM->ADOConnection1, LedgerSettings::inHome());
    all.reload();
    all.show();
    settle(500);
    bool ok = save(&all, out.filePath(QStringLiteral("ledger-allpurchases.png")));
    all.hide();

    ChartsWindow charts(*DM->ADOConnection1, {});
    charts.reload();
    charts.ChkByShop->setChecked(true);
    charts.show();
    settle(800);
    ok &= save(&charts, out.filePath(QStringLiteral("ledger-charts-monthly.png")));
    charts.Pages->setCurrentIndex(1);
    settle(500);
    ok &= save(&charts, out.filePath(QStringLiteral("ledger-charts-delivery.png")));
    charts.hide();
    return ok;
}

// The shop manager with a few of the user's shops, and the shop tree's popup menu with its
// named sets. The menus are separate windows, so that picture is taken from the screen.
bool shootUserShops(const QDir &out)
{
    ShopDirectory *shops = frmMain->Shops;
    for (const UserShops::UserShop &shop : UserShops::currentShops())
        shops->addShop(shop);
    shops->addShop({QStringLiteral("我的书店"), QStringLiteral("网上书店"), QStringLiteral("http://books.example/"),
                    QStringLiteral("http://books.example/find?k=%s"), UserShops::Charset::Gbk, {}, {}});
    shops->setHidden(18, true);
    shops->saveSet({QStringLiteral("数码"), false, {ShopCatalogue.at(30).Name, ShopCatalogue.at(14).Name}});
    shops->saveSet({QStringLiteral("图书"), false, {QStringLiteral("我的书店"), ShopCatalogue.at(7).Name}});
    shops->saveSet({QStringLiteral("听歌"), true, {MusicEngines.at(1).Name}});

    ShopManager manager(shops, frmMain);
    manager.show();
    manager.ownList->setCurrentItem(manager.ownList->topLevelItem(0));
    settle(500);
    bool ok = save(&manager, out.filePath(QStringLiteral("shopmanager.png")));
    manager.hide();

    frmShop->show();
    frmShop->move(60, 60);
    settle(300);
    QTreeWidget *tree = frmShop->TreeView1;
    tree->scrollToTop();
    auto *extras = frmShop->findChild<ShopDialogExtras *>();
    const QPoint at = tree->viewport()->mapToGlobal(QPoint(120, 60));
    frmShop->PopupMenu1->popup(at);
    settle(300);
    frmShop->PopupMenu1->setActiveAction(extras->mnuSets->menuAction());
    settle(1200);
    const QRect area = frmShop->frameGeometry().united(frmShop->PopupMenu1->geometry()).united(extras->mnuSets->geometry());
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = out.filePath(QStringLiteral("shopsets.png"));
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    frmShop->PopupMenu1->hide();
    frmShop->hide();
    return ok && saved;
}

// The find bar under the tabs, searching an offer list.
bool shootFindBar(const QDir &out)
{
    frmMain->GetActiveWebBrowser()->Navigate(QStringLiteral("http://offers.test/"));
    settle(1500);
    frmMain->Browse->ActFind->trigger();
    frmMain->Browse->findBar()->field()->setText(QStringLiteral("MP3"));
    settle(1000);
    const bool ok = save(frmMain, out.filePath(QStringLiteral("findbar.png")));
    frmMain->Browse->findBar()->close();
    return ok;
}

// The list of all tabs after a search in every shop, filtered by a typed word.
bool shootTabList(const QDir &out)
{
    QList<qint32> all;
    for (int i = 0; i < ShopCatalogue.size(); ++i)
        all << i;
    frmShop->ApplyChoice(all, false);
    frmMain->RefillShopField();
    frmMain->SpeedButton2Click();
    frmMain->PageControl1->setCurrentIndex(29);
    settle(3000);
    TabListButton *button = frmMain->Browse->tabListButton();
    button->click();
    settle(500);
    TabListPopup *popup = button->popup();
    if (!popup)
        return false;
    popup->filter()->setText(QStringLiteral("药"));
    settle(300);
    // The list is a window of its own: it is drawn onto the main window where it stands.
    QPixmap picture = frmMain->grab();
    QPainter painter(&picture);
    painter.drawPixmap(frmMain->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    painter.end();
    popup->close();
    const QString path = out.filePath(QStringLiteral("tablist.png"));
    const bool ok = picture.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// A result page with a few offers; the prices differ from shop to shop.
QByteArray offerPage(const QByteArray &host)
{
    const int shift = int(qHash(host) % 7);
    const QList<std::pair<QString, double>> offers = {
        {QStringLiteral("索尼 WH-1000XM4 头戴式降噪蓝牙耳机"), 1899 + 20 * shift},
        {QStringLiteral("漫步者 W820NB 双金标 蓝牙耳机"), 299 + 5 * shift},
        {QStringLiteral("小米 Redmi Buds 4 真无线蓝牙耳机"), 149 + 3 * shift},
        {QStringLiteral("蓝牙耳机 收纳包 硬壳"), 15.9 + shift},
    };
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>搜索结果</title>"
                                  "<style>body{font:14px sans-serif}.item{display:inline-block;width:180px;margin:8px;"
                                  "vertical-align:top}.price{color:#c00;font-weight:bold}</style></head><body>");
    int n = 0;
    for (const auto &[title, price] : offers) {
        html += QStringLiteral("<div class=\"item\"><a href=\"/item/%1\">%2</a><div class=\"price\">¥%3</div>"
                               "<div class=\"old\"><del>¥%4</del></div></div>")
                    .arg(++n).arg(title).arg(price, 0, 'f', 2).arg(price * 1.3, 0, 'f', 2);
    }
    return (html + QStringLiteral("</body></html>")).toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // As in the program: Qt's own texts in Chinese.
    InstallQtTranslations(&app);
    // Every shop's result page comes from a local server that stands in for the shops.
    LocalServer server;
    // For the price overview, the shops' result pages list a few offers.
    auto withOffers = std::make_shared<std::atomic<bool>>(false);
    server.setHandler([withOffers](const LocalServer::Request &request) {
        if (request.host == "offers.test") {
            LocalServer::Response response;
            QByteArray rows;
            const char *const offers[] = {"MP3 播放器 4GB 黑色", "运动 MP3 防水", "蓝牙耳机", "MP3 播放器 8GB 红色", "车载 mp3"};
            for (const char *offer : offers)
                rows += QByteArray("<li>") + offer + " <b>¥" + QByteArray::number(99 + rows.size() % 200) + "</b></li>";
            response.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>MP3 搜索结果</title></head>"
                            "<body style=\"font-family: sans-serif\"><h2>搜索结果：MP3</h2><ul>" + rows + "</ul></body></html>";
            return response;
        }
        LocalServer::Response response = LocalServer::defaultPage(request);
        if (withOffers->load() && request.path != "/favicon.ico")
            response.body = offerPage(request.host);
        return response;
    });
    if (!server.start())
        return 1;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --proxy-server=" + server.proxyAddress());
    if (argc < 2) {
        std::fprintf(stderr, "usage: tendro_screenshot OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QTemporaryDir home;
    qputenv("TENDRO_HOME", home.path().toUtf8());
    QFile ini(home.filePath(QStringLiteral("tq4m.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[AD]\r\nAD=0\r\n");
    ini.close();
    QFile history(home.filePath(QStringLiteral("tq4m.1")));
    if (history.open(QIODevice::WriteOnly))
        history.write("MP3\r\n");
    history.close();

    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif"));
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"));
    CreateProgramObjects();
    frmMain->resize(831, 619);
    frmMain->show();
    settle(2500);
    bool ok = save(frmMain, out.filePath(QStringLiteral("mainwindow.png")));

    frmShop->ApplyChoice({6, 16, 30}, false);
    frmMain->RefillShopField();
    frmShop->show();
    settle(500);
    ok &= save(frmShop, out.filePath(QStringLiteral("shopdialog.png")));
    frmShop->hide();

    frmMain->EdtGoods->setEditText(QStringLiteral("MP3 播放器"));
    frmMain->SpeedButton2Click();
    settle(2500);
    ok &= save(frmMain, out.filePath(QStringLiteral("resulttabs.png")));

    // The price overview under the tabs, after a search whose pages list offers.
    withOffers->store(true);
    frmMain->resize(1000, 720);
    frmMain->EdtGoods->setEditText(QStringLiteral("蓝牙耳机"));
    frmMain->SpeedButton2Click();
    settle(4000);
    if (auto *overview = frmMain->findChild<PriceOverview *>()) {
        overview->ShowOffer(1);
        settle(800);
    }
    ok &= save(frmMain, out.filePath(QStringLiteral("priceoverview.png")));
    withOffers->store(false);
    // The other pictures show the window as before.
    if (auto *overview = frmMain->findChild<PriceOverview *>())
        overview->ActPriceOverview->trigger();
    frmMain->resize(831, 619);

    ok &= shootRecordsDialog(out);
    ok &= shootLedgerWindows(out);
    ok &= shootUserShops(out);
    ok &= shootFindBar(out);
    ok &= shootTabList(out);
    ReleaseProgramObjects();
    return ok ? 0 : 1;
}
