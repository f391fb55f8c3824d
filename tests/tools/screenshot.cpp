// Takes PNG pictures of the program's windows: the main window with its start page, the main
// window with result tabs, and the shop selection dialog on both tabs. Usage:
//   tendro_screenshot OUTPUT_DIR
// The program's home directory is a fresh temporary one; no page is fetched from the network
// (a local server answers for every shop).
#include "app/mainwindow.h"
#include "localserver.h"
#include "app/startup.h"
#include "platform/webbrowser.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"
#include "search/catalogue.h"
#include "shops/shopdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Every shop's result page comes from a local server that stands in for the shops.
    LocalServer server;
    server.setHandler([](const LocalServer::Request &request) {
        LocalServer::Response response = LocalServer::defaultPage(request);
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

    ok &= shootRecordsDialog(out);
    ReleaseProgramObjects();
    return ok ? 0 : 1;
}
