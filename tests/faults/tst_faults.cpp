// Faults a user meets, each keeping the program running and losing nothing that was stored.
#include "app/goodshistory.h"
#include "app/mainwindow.h"
#include "app/settingsfile.h"
#include "app/startup.h"
#include "localserver.h"
#include "platform/webbrowser.h"
#include "search/selection.h"
#include "uitest.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTabWidget>
#include <QWebEnginePage>

#include <csignal>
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
};

int main(int argc, char **argv)
{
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
