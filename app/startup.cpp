#include "app/startup.h"

#include "app/benchlog.h"
#include "app/mainwindow.h"
#include "app/qttranslations.h"
#include "app/rendererlimit.h"
#include "platform/errors.h"
#include "platform/messagebox.h"
#include "platform/messages.h"
#include "prices/priceoverview.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shopdialog.h"
#include "usershops/choiceextras.h"
#include "usershops/shopdirectory.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QFont>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

// A logout, a hang-up or Ctrl+C closes the main window the way its close box does, so the
// close sequence runs and nothing the user typed is lost.
void CloseMainWindowOnSignals(QObject *owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        if (frmMain)
            frmMain->close();
        else
            QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void CenterOnPrimaryScreen(QWidget *window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        window->move(desktop.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

void RunCommandLineSearch(const CommandLineSearch &search)
{
    frmShop->ApplyChoice(search.shops, search.music);
    frmMain->RefillShopField();
    frmMain->EdtGoods->setEditText(search.goods);
    BenchLog::event("launch-start");
    frmMain->SpeedButton2Click();
    BenchLog::launchReturned(frmMain->PageControl1);
}

} // namespace

bool ParseCommandLine(const QStringList &arguments, CommandLineSearch &search, QString &error,
                      QString &usage, const ShopDirectory *shops)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tendro: compare what online shops offer for a product."));
    parser.addHelpOption();
    const QCommandLineOption music(QStringLiteral("music"), QStringLiteral("Search the music engines instead of shops."));
    const QCommandLineOption shop(QStringLiteral("shop"), QStringLiteral("Search this shop (repeatable); letter case and surrounding spaces may differ."),
                                  QStringLiteral("NAME"));
    parser.addOption(music);
    parser.addOption(shop);
    parser.addPositionalArgument(QStringLiteral("GOODS"), QStringLiteral("The product to search for."),
                                 QStringLiteral("[--] [GOODS]"));
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        usage = parser.helpText();
        return false;
    }
    search.music = parser.isSet(music);
    for (const QString &name : parser.values(shop)) {
        const QList<int> rows = shops ? shops->matchName(name) : QList<int>{FindShop(name)};
        if (rows.size() > 1) {
            error = QStringLiteral("tendro: several shops are named like \"%1\"; give the exact name").arg(name);
            return false;
        }
        if (rows.isEmpty() || rows.first() < 0) {
            error = QStringLiteral("tendro: no shop named \"%1\"").arg(name);
            return false;
        }
        search.shops << rows.first();
    }
    const QStringList goods = parser.positionalArguments();
    if (goods.size() > 1) {
        error = QStringLiteral("tendro: give the goods as one argument (quote it)");
        return false;
    }
    search.goods = goods.value(0);
    return true;
}

int RunTendro(int argc, char **argv)
{
    BenchLog::init();
    LimitRendererProcesses();
    // The embedded browsers need one shared OpenGL context for the whole process.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tendro"));
    InstallQtTranslations(&app);

    // The catalogue and the user's shops are needed to check the shop names before any window
    // opens.
    FillCatalogue();
    ShopDirectory shops(UserShopFilePath());
    shops.load();
    CommandLineSearch search;
    QString error, usage;
    if (!ParseCommandLine(QApplication::arguments(), search, error, usage, &shops)) {
        if (!usage.isEmpty()) {
            std::fputs(usage.toLocal8Bit().constData(), stdout);
            return 0;
        }
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 2;
    }

    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif"));
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"));
    Messages::setHandler(showMessageBox);
    CloseMainWindowOnSignals(&app);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [] {
        if (frmMain)
            frmMain->close();
    });

    CreateProgramObjects(&shops);
    CenterOnPrimaryScreen(frmMain);
    BenchLog::watchStartup(frmMain);
    frmMain->show();
    if (search.requested())
        QTimer::singleShot(0, frmMain, [search] { runCommand([&search] { RunCommandLineSearch(search); }); });

    const int result = app.exec();

    ReleaseProgramObjects();
    return result;
}

void CreateProgramObjects(ShopDirectory *shops)
{
    DM = new TDM;
    frmMain = new TfrmMain(nullptr, shops);
    // The shop dialog builds its tree from the catalogue the main window has filled.
    frmShop = new TfrmShop(frmMain->Shops, frmMain);
    new ShopDialogExtras(frmShop, [] { frmMain->mnuShopManagerClick(frmShop); });
    frmShopping = new TfrmShopping(frmMain);
    // Owned by the main window: reads the offers of the result tabs.
    new PriceOverview(frmMain, DM);
}

void ReleaseProgramObjects()
{
    delete frmMain; // owns both dialogs and every browser
    frmShop = nullptr;
    frmShopping = nullptr;
    delete DM;
    DM = nullptr;
    ShopCatalogue.clear();
    SelectedShops.clear();
    MusicEngines.clear();
    MusicMode = false;
}
