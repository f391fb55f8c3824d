// Faults a user meets, each keeping the program running and losing nothing that was stored.
#include "app/goodshistory.h"
#include "app/mainwindow.h"
#include "app/settingsfile.h"
#include "app/startup.h"
#include "localserver.h"
#include "platform/webbrowser.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"
#include "search/selection.h"
#include "uitest.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::MessageRecorder;
using TestSupport::TestHome;

namespace {

// The two versions a killed writer alternates between: whatever survives must be one of them.
QStringList historyVersion(int which)
{
    QStringList entries;
    for (int i = 0; i < 2000; ++i)
        entries << QStringLiteral("商品 %1 版本 %2").arg(i).arg(which);
    return entries;
}

int writeForever(const QString &kind, const QString &path)
{
    for (int round = 0;; ++round) {
        if (kind == QLatin1String("history")) {
            SaveGoodsHistory(path, historyVersion(round % 2));
        } else {
            SettingsFile settings(path);
            settings.WriteInteger(QStringLiteral("Form"), QStringLiteral("width"), round % 2 ? 111111 : 222222);
        }
    }
}

LocalServer *g_server = nullptr;

// Searches `shops` for a product and returns the browsers of the tabs, once each shows its page.
QList<TWebBrowser *> searchAndWait(const QList<int> &shops)
{
    SelectedShops = shops;
    MusicMode = false;
    frmMain->EdtShop->setText(QStringLiteral("x"));
    frmMain->EdtGoods->setEditText(QStringLiteral("book"));
    frmMain->SpeedButton2Click();
    QTabWidget *tabs = frmMain->PageControl1;
    QList<TWebBrowser *> browsers;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        browsers << frmMain->GetActiveWebBrowser();
    }
    for (TWebBrowser *browser : browsers) {
        const int tab = tabs->indexOf(browser->parentWidget());
        if (!QTest::qWaitFor([&] { return browser->Document() && tabs->tabToolTip(tab).isEmpty(); }, 30000))
            return {};
    }
    tabs->setCurrentIndex(0);
    return browsers;
}

// The actions follow the pages at idle moments, when the event loop is about to wait.
void idleMoment()
{
    QEventLoop idle;
    QTimer::singleShot(200, &idle, &QEventLoop::quit);
    idle.exec();
}

// Kills a page's renderer the way a crash does and waits until its browser knows.
bool killRenderer(TWebBrowser *browser)
{
    const qint64 pid = browser->page()->renderProcessPid();
    if (pid <= 0)
        return false;
    QSignalSpy crashed(browser, &TWebBrowser::rendererCrashed);
    ::kill(pid_t(pid), SIGKILL);
    return crashed.wait(20000) || crashed.count() > 0;
}

// Holds an exclusive lock on the record database of `home` until standard input closes.
int holdDatabaseLock(const QByteArray &home)
{
    qputenv("TENDRO_HOME", home);
    TDM dm;
    dm.OpenConnection();
    dm.ExecStatement(QStringLiteral("Insert Into EShop (EShopName, EShopURL) Values ('锁住的店', 'http://locked.example/')"));
    dm.ADOConnection1->execute(QStringLiteral("BEGIN EXCLUSIVE"));
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    // A home whose files cannot be written: the start page silently keeps its old copy, the
    // writes at close are reported, and the program still ends.
    void unwritableHome_data()
    {
        QTest::addColumn<bool>("readOnlyDirectory");
        QTest::newRow("files in the way") << false;
        QTest::newRow("directory without write permission") << true;
    }

    void unwritableHome()
    {
        QFETCH(bool, readOnlyDirectory);
        if (readOnlyDirectory && ::geteuid() == 0)
            QSKIP("root writes into any directory");
        TestHome home;
        home.write(QStringLiteral("pelk"), "<html>old start page</html>\r\n");
        home.write(QStringLiteral("tq4m.1"), "kept\r\n");
        if (readOnlyDirectory) {
            QFile::setPermissions(home.dir(), QFile::ReadOwner | QFile::ExeOwner);
        } else {
            // Directories where the program's files would go: no write reaches them, as root too.
            QFile::remove(home.path(QStringLiteral("pelk")));
            QFile::remove(home.path(QStringLiteral("tq4m.1")));
            QFile::remove(home.path(QStringLiteral("tq4m.ini")));
            QDir(home.dir()).mkdir(QStringLiteral("pelk"));
            QDir(home.dir()).mkdir(QStringLiteral("tq4m.1"));
            QDir(home.dir()).mkdir(QStringLiteral("tq4m.ini"));
        }
        MessageRecorder messages;
        CreateProgramObjects();
        frmMain->show();
        // Nothing is said about the start page; a history that is a directory cannot be read.
        QCOMPARE(messages.shown.size(), readOnlyDirectory ? 0 : 1);
        messages.shown.clear();
        if (readOnlyDirectory)
            QCOMPARE(home.read(QStringLiteral("pelk")), QByteArray("<html>old start page</html>\r\n"));
        frmMain->EdtGoods->addItem(QStringLiteral("new"));
        frmMain->close();
        QVERIFY(!frmMain->isVisible());
        QCOMPARE(messages.shown.size(), 2); // the history, then the window size
        for (const auto &message : messages.shown)
            QCOMPARE(message.icon, Messages::Icon::Stop);
        ReleaseProgramObjects();
        if (readOnlyDirectory) {
            QCOMPARE(home.read(QStringLiteral("tq4m.1")), QByteArray("kept\r\n"));
            QFile::setPermissions(home.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    // Damaged settings and history files: the program starts with what it can read.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("history");
        QRandomGenerator random(42);
        QByteArray binary(1 << 20, Qt::Uninitialized);
        for (char &c : binary)
            c = char(random.bounded(256));
        QByteArray huge;
        huge.reserve(50 << 20);
        while (huge.size() < (50 << 20))
            huge += binary;
        QTest::newRow("garbage text") << QByteArray("[Form\r\nWidth==12=\r\n]]]\r\n=\r\n[AD]AD=0\r\n")
                                      << QByteArray("\r\r\n\n\xff\xfe\x80");
        QTest::newRow("binary") << binary << binary;
        QTest::newRow("50 MB") << QByteArray(huge + "\r\n[AD]\r\nAD=0\r\n") << huge;
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, history);
        TestHome home;
        home.write(QStringLiteral("tq4m.ini"), settings);
        home.write(QStringLiteral("tq4m.1"), history);
        MessageRecorder messages;
        CreateProgramObjects();
        QVERIFY(frmMain);
        QVERIFY(frmMain->width() >= 10);
        QVERIFY(frmMain->EdtGoods->currentText().isEmpty());
        ReleaseProgramObjects();
        QVERIFY(messages.shown.isEmpty());
    }

    // A process killed while it writes leaves the old file or the new one, never a torn one.
    void killedWhileWriting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("history") << QStringLiteral("history");
        QTest::newRow("settings") << QStringLiteral("settings");
    }

    void killedWhileWriting()
    {
        QFETCH(QString, kind);
        TestHome home;
        const QString path = home.path(kind == QLatin1String("history") ? QStringLiteral("tq4m.1") : QStringLiteral("big.ini"));
        QByteArray filler;
        for (int i = 0; i < 20000; ++i)
            filler += "[Section" + QByteArray::number(i) + "]\r\nKey=Value\r\n";
        QSet<QByteArray> versions;
        if (kind == QLatin1String("history")) {
            versions << FormatGoodsHistory(historyVersion(0)) << FormatGoodsHistory(historyVersion(1));
        } else {
            home.write(QStringLiteral("big.ini"), filler + "[Form]\r\nwidth=222222\r\n");
            versions << filler + "[Form]\r\nwidth=222222\r\n" << filler + "[Form]\r\nwidth=111111\r\n";
        }
        QRandomGenerator random(7);
        for (int round = 0; round < 8; ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-forever"), kind, path});
            QVERIFY(writer.waitForStarted());
            QTest::qWait(150 + int(random.bounded(250)));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());
            const QByteArray bytes = home.read(QFileInfo(path).fileName());
            QVERIFY2(versions.contains(bytes), qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(bytes.size())));
        }
    }

    // A result page whose renderer dies: that tab says so and its refresh reloads it; the
    // other tabs and the program go on.
    void rendererCrash()
    {
        TestHome home;
        CreateProgramObjects();
        frmMain->show();
        SelectedShops = {0, 6, 30};
        MusicMode = false;
        frmMain->EdtShop->setText(QStringLiteral("x"));
        frmMain->EdtGoods->setEditText(QStringLiteral("book"));
        frmMain->SpeedButton2Click();
        QTabWidget *tabs = frmMain->PageControl1;
        QList<TWebBrowser *> browsers;
        for (int i = 0; i < 3; ++i) {
            tabs->setCurrentIndex(i);
            browsers << frmMain->GetActiveWebBrowser();
        }
        for (TWebBrowser *browser : browsers)
            QTRY_VERIFY_WITH_TIMEOUT(browser->Document() && tabs->tabToolTip(tabs->indexOf(browser->parentWidget())).isEmpty(), 30000);

        const qint64 victim = browsers[1]->page()->renderProcessPid();
        QVERIFY(victim > 0);
        QSignalSpy crashed(browsers[1], &TWebBrowser::rendererCrashed);
        ::kill(pid_t(victim), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(crashed.count(), 1, 20000);
        QVERIFY(!tabs->tabToolTip(1).isEmpty()); // the tab says so

        // Tabs in other renderer processes are untouched.
        for (int i : {0, 2}) {
            if (browsers[i]->page()->renderProcessPid() != victim)
                QVERIFY(browsers[i]->Document());
        }
        const QByteArray host = QUrl(browsers[1]->url()).host().toLatin1();
        const int before = g_server->requestsFor(host).size();
        tabs->setCurrentIndex(1);
        frmMain->R1Click();
        QTRY_VERIFY_WITH_TIMEOUT(g_server->requestsFor(host).size() > before, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(tabs->tabToolTip(1).isEmpty(), 20000); // loaded again
        QVERIFY(browsers[1]->page()->renderProcessPid() > 0);
        ReleaseProgramObjects();
    }

    // A database that cannot be opened: its text is reported, the window opens, and the file
    // stays exactly as it was.
    void unopenableDatabase_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text file") << QByteArray("not a database at all\n");
        QByteArray page(4096, '\x5a');
        QTest::newRow("random page") << page;
    }

    void unopenableDatabase()
    {
        QFETCH(QByteArray, bytes);
        TestHome home;
        home.write(QStringLiteral("tq4m"), bytes);
        MessageRecorder messages;
        CreateProgramObjects();
        QVERIFY(frmMain);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.first().icon, Messages::Icon::Stop);
        QVERIFY2(messages.shown.first().text.contains(QLatin1String("not a database")), qPrintable(messages.shown.first().text));
        frmMain->close();
        ReleaseProgramObjects();
        QCOMPARE(home.read(QStringLiteral("tq4m")), bytes);
    }
    // A goods history that cannot be read at start-up is never replaced at close; the goods of
    // this run that could not be kept are reported.
    void unreadableHistoryIsKept_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("named pipe") << true;
        QTest::newRow("no read permission") << false;
    }

    void unreadableHistoryIsKept()
    {
        QFETCH(bool, pipe);
        if (!pipe && ::geteuid() == 0)
            QSKIP("root reads any file");
        TestHome home;
        const QString path = home.path(QStringLiteral("tq4m.1"));
        if (pipe) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            home.write(QStringLiteral("tq4m.1"), "kept\r\n");
            QFile::setPermissions(path, QFile::WriteOwner);
        }
        MessageRecorder messages;
        CreateProgramObjects();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown.first().text.contains(QLatin1String("tq4m.1")));
        frmMain->EdtGoods->addItem(QStringLiteral("new"));
        frmMain->close();
        QCOMPARE(messages.shown.size(), 2);
        QVERIFY(messages.shown.last().text.contains(QLatin1String("tq4m.1")));
        QVERIFY(frmMain->closeFailed());
        ReleaseProgramObjects();
        if (pipe) {
            QVERIFY(QFileInfo(path).isFile() == false && QFileInfo(path).exists());
        } else {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(home.read(QStringLiteral("tq4m.1")), QByteArray("kept\r\n"));
        }
    }

    // A tab whose renderer died offers no page command, and the tab menu's items, which are
    // never disabled, refuse too: nothing reaches the dead page, and saving says why.
    void deadPageCommands()
    {
        TestHome home;
        CreateProgramObjects();
        frmMain->show();
        const QList<TWebBrowser *> browsers = searchAndWait({0});
        QCOMPARE(browsers.size(), 1);
        idleMoment();
        QVERIFY(frmMain->ActPrint->isEnabled());
        QVERIFY(killRenderer(browsers[0]));
        idleMoment();
        for (QAction *action : {frmMain->ActSave, frmMain->ActPreview, frmMain->ActPrint, frmMain->ActPageSetup,
                                frmMain->ActCopy, frmMain->ActSelectAll})
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        int dialogs = 0;
        const auto previousHook = TWebBrowser::setDialogHook([&dialogs](QDialog *) {
            ++dialogs;
            return int(QDialog::Accepted);
        });
        MessageRecorder messages;
        frmMain->mnuPrint->trigger();
        frmMain->ActPreviewExecute();
        QCOMPARE(dialogs, 0);
        frmMain->mnuSave->trigger();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.first().text.contains(QStringLiteral("刷新")), qPrintable(messages.shown.first().text));
        TWebBrowser::setDialogHook(previousHook);
        ReleaseProgramObjects();
    }

    // Printing a page whose script never ends keeps the window responsive: a progress box
    // offers to cancel, and the program gives up after its time limit and says so.
    void busyPagePrint_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("given up") << false;
    }

    void busyPagePrint()
    {
        QFETCH(bool, cancel);
        TestHome home;
        CreateProgramObjects();
        frmMain->show();
        const QList<TWebBrowser *> browsers = searchAndWait({0});
        QCOMPARE(browsers.size(), 1);
        browsers[0]->page()->runJavaScript(QStringLiteral("setTimeout(function () { for (;;) {} }, 0)"));
        QTest::qWait(500);
        idleMoment();
        QVERIFY(frmMain->ActPrint->isEnabled());
        const auto previousHook = TWebBrowser::setDialogHook([](QDialog *) { return int(QDialog::Accepted); });
        const int previousLimit = TWebBrowser::setPrintWaitLimit(cancel ? 60000 : 2000);
        MessageRecorder messages;
        bool progressSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(widget);
                if (!progress || !progress->isVisible() || progressSeen)
                    continue;
                progressSeen = true;
                if (cancel) {
                    QPushButton *button = progress->findChild<QPushButton *>();
                    QVERIFY(button);
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        });
        watch.start(100);
        frmMain->ActPrint->trigger();
        watch.stop();
        QVERIFY(progressSeen);
        if (cancel) {
            QCOMPARE(messages.shown.size(), 0);
        } else {
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown.first().text.contains(QStringLiteral("打印")), qPrintable(messages.shown.first().text));
        }
        TWebBrowser::setPrintWaitLimit(previousLimit);
        TWebBrowser::setDialogHook(previousHook);
        // The page's script would spin on for ever.
        QVERIFY(killRenderer(browsers[0]));
        ReleaseProgramObjects();
    }

    // A database locked by another program at start-up is reported, and opened when the
    // records are next needed, once the lock is gone.
    void lockedDatabaseIsOpenedLater()
    {
        TestHome home;
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), home.dir()});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT((holder.waitForReadyRead(100), holder.peek(16).startsWith("locked")), 20000);
        MessageRecorder messages;
        CreateProgramObjects();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.first().text.contains(QLatin1String("locked")), qPrintable(messages.shown.first().text));
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(20000));
        messages.shown.clear();
        QStringList shops;
        QTimer::singleShot(0, frmShopping, [&shops] {
            for (int i = 0; i < frmShopping->CmbShopName->count(); ++i)
                shops << frmShopping->CmbShopName->itemText(i);
            frmShopping->reject();
        });
        frmMain->ActVorn->trigger();
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(shops, QStringList{QStringLiteral("锁住的店")});
        ReleaseProgramObjects();
    }

    // The start page is a local file: its script reads no other local file.
    void startPageReadsNoLocalFiles()
    {
        TestHome home;
        home.write(QStringLiteral("secret.txt"), "secret words");
        CreateProgramObjects();
        frmMain->show();
        QTRY_VERIFY_WITH_TIMEOUT(frmMain->WbAD->Document(), 20000);
        QTest::qWait(1000);
        const QString script = QStringLiteral(
            "(function () { try { var x = new XMLHttpRequest(); x.open('GET', '%1', false); x.send();"
            " return 'read: ' + x.responseText; } catch (e) { return 'refused: ' + e; } })()")
                                   .arg(QUrl::fromLocalFile(home.path(QStringLiteral("secret.txt"))).toString());
        QString result;
        frmMain->WbAD->page()->runJavaScript(script, [&result](const QVariant &value) { result = value.toString(); });
        QTRY_VERIFY_WITH_TIMEOUT(!result.isEmpty(), 10000);
        QVERIFY2(!result.contains(QLatin1String("secret words")), qPrintable(result));
        ReleaseProgramObjects();
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0) {
        QCoreApplication app(argc, argv);
        return holdDatabaseLock(argv[2]);
    }
    if (argc == 4 && qstrcmp(argv[1], "--write-forever") == 0) {
        QCoreApplication app(argc, argv);
        return writeForever(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    LocalServer server;
    if (!server.start())
        return 1;
    g_server = &server;
    // Every page comes from the local server, before Qt WebEngine reads its flags.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --proxy-server=" + server.proxyAddress());
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
