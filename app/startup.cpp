#include "app/startup.h"

#include "app/afterfirstpaint.h"
#include "app/benchlog.h"
#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/qttranslations.h"
#include "app/rendererlimit.h"
#include "app/singleinstance.h"
#include "browse/browsecommands.h"
#include "ledger/ledgersettings.h"
#include "platform/db/dbconnection.h"
#include "platform/errors.h"
#include "platform/messagebox.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/webbrowser.h"
#include "prices/priceoverview.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shopdialog.h"
#include "usershops/choiceextras.h"
#include "usershops/shopdirectory.h"

#include <QApplication>
#include <QMessageBox>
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
// Set once a termination signal has come: the program is on its way out, and nobody may be
// there to answer a message box.
bool g_terminating = false;

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

// A logout, a hang-up or Ctrl+C closes the main window the way its close box does, so the
// close sequence runs and nothing the user typed is lost. A message box waiting for an answer
// (an error reported while the window is being made, say) is dismissed first; a signal that
// comes before the window exists closes it as soon as it does.
void CloseMainWindowOnSignals(QObject *owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        g_terminating = true;
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->reject();
        if (frmMain)
            frmMain->close();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// Errors also go to standard error, where a session log keeps them; once the program is being
// ended by a signal they go there only.
Messages::Answer ShowMessage(const Messages::Message &message)
{
    if (message.icon == Messages::Icon::Stop)
        std::fprintf(stderr, "tendro: %s\n", message.text.toLocal8Bit().constData());
    if (!g_terminating)
        return showMessageBox(message);
    switch (message.buttons) {
    case Messages::Buttons::Ok: return Messages::Answer::Ok;
    case Messages::Buttons::OkCancel: return Messages::Answer::Cancel;
    case Messages::Buttons::YesNo: return Messages::Answer::No;
    }
    return Messages::Answer::Cancel;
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
    // It may come before the window's first paint.
    CompleteProgramObjects();
    frmShop->ApplyChoice(search.shops, search.music);
    frmMain->RefillShopField();
    frmMain->EdtGoods->setEditText(search.goods);
    BenchLog::event("launch-start");
    frmMain->SpeedButton2Click();
    BenchLog::launchReturned(frmMain->PageControl1);
}

// A later start on the same home hands its command line over: its search runs here, and the
// window comes to the front.
void RunHandedOverCommandLine(const QStringList &arguments)
{
    // Still starting up (a message box may be waiting): the window comes first.
    if (!frmMain) {
        QTimer::singleShot(100, QCoreApplication::instance(), [arguments] { RunHandedOverCommandLine(arguments); });
        return;
    }
    if (frmMain->isClosed())
        return;
    if (frmMain->isMinimized())
        frmMain->showNormal();
    frmMain->raise();
    frmMain->activateWindow();
    CommandLineSearch search;
    QString error, usage;
    if (!ParseCommandLine(arguments, search, error, usage, frmMain->Shops) || !search.requested())
        return;
    if (QApplication::activeModalWidget()) {
        Messages::information(nullptr, QStringLiteral("请先关闭当前的对话框，再搜索“%1”。").arg(search.goods));
        return;
    }
    runCommand([&search] { RunCommandLineSearch(search); });
}

} // namespace

int RunTendro(int argc, char **argv)
{
    // The command line is the program's own, read before anything asks for a display, so
    // that usage and errors reach any terminal; Qt sees the program's name only, and goods
    // such as "-reverse" stay goods.
    const QStringList arguments = CommandLineArguments(argc, argv);
    FillCatalogue();
    ShopDirectory shops(UserShopFilePath());
    shops.load();
    CommandLineSearch search;
    QString error, usage;
    if (!ParseCommandLine(arguments, search, error, usage, &shops)) {
        if (!usage.isEmpty()) {
            std::fputs(usage.toLocal8Bit().constData(), stdout);
            return 0;
        }
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 2;
    }

    BenchLog::init();
    LimitRendererProcesses();
    TWebBrowser::prepareApplication();
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Tendro"));
    InstallQtTranslations(&app);

    SingleInstance instance(ExeDirectory());
    if (!instance.claim(arguments))
        return 0;
    instance.setAccepting([] { return !g_terminating && !(frmMain && frmMain->isClosed()); });
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &app, &RunHandedOverCommandLine);

    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif"));
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"));
    Messages::setHandler(ShowMessage);
    CloseMainWindowOnSignals(&app);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [] {
        if (frmMain)
            frmMain->close();
    });

    CreateProgramObjects(&shops, RecordStoreOpening::Ahead, UnseenParts::AfterFirstPaint);
    CenterOnPrimaryScreen(frmMain);
    BenchLog::watchStartup(frmMain);
    int result = 0;
    if (g_terminating) {
        frmMain->close();
    } else {
        frmMain->show();
        if (search.requested())
            QTimer::singleShot(0, frmMain, [search] { runCommand([&search] { RunCommandLineSearch(search); }); });
        result = app.exec();
    }
    // A write of the close sequence that failed has been reported; the exit status says so too.
    if (result == 0 && frmMain && frmMain->closeFailed())
        result = 1;

    ReleaseProgramObjects();
    return result;
}

void CreateProgramObjects(ShopDirectory *shops, RecordStoreOpening opening, UnseenParts unseen)
{
    DM = new TDM;
    // A password of the user's own is asked for when the records are first needed, so there is
    // nothing to open ahead then.
    if (opening == RecordStoreOpening::Ahead && !LedgerSettings::inHome().ownPassword())
        DM->ADOConnection1->openInBackground();
    frmMain = new TfrmMain(nullptr, shops);
    if (unseen == UnseenParts::WithWindow)
        CompleteProgramObjects();
    else
        new AfterFirstPaint(frmMain, [] { runCommand([] { CompleteProgramObjects(); }); });
}

void CompleteProgramObjects()
{
    // The shop dialog is the first of them.
    if (!frmMain || frmShop)
        return;
    frmMain->Browse->createWidgets();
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
