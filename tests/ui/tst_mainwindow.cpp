// Start-up and close of the main window: the settings it reads, the files it writes.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "platform/codepage.h"
#include "prices/priceoverview.h"
#include "records/recordsdialog.h"
#include "shops/shopdialog.h"
#include "startpage/startpagefile.h"
#include "uitest.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <sys/stat.h>

using TestSupport::MessageRecorder;
using TestSupport::TestHome;

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    static QSize screen() { return QGuiApplication::primaryScreen()->size(); }

    static ino_t fileId(const QString &path)
    {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    }

    // What the user can tell of the window's make-up: every menu item in order, and the order
    // in which the named widgets take the focus.
    static QStringList makeUp()
    {
        QStringList parts;
        for (const QMenu *menu : frmMain->findChildren<QMenu *>()) {
            QStringList items;
            for (const QAction *action : menu->actions())
                items << (action->isSeparator() ? QStringLiteral("-") : action->text());
            parts << menu->title() + QStringLiteral(": ") + items.join(QLatin1Char('|'));
        }
        for (QWidget *w = frmMain->nextInFocusChain(); w != frmMain; w = w->nextInFocusChain()) {
            if (!w->objectName().isEmpty() && w->window() == frmMain)
                parts << w->objectName();
        }
        return parts;
    }

private slots:
    void windowSizeFromSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const int sw = screen().width();
        const int sh = screen().height();
        const auto clampW = [sw](int w) { return (w < 10 || w > sw) ? sw : w; };
        const auto clampH = [sh](int h) { return (h < 10 || h > sh + 10) ? sh : h; };
        QTest::newRow("no settings: design size") << QByteArray() << clampW(831) << clampH(619);
        QTest::newRow("width 9") << QByteArray("[Form]\r\nWidth=9\r\nheight=300\r\n") << sw << 300;
        QTest::newRow("width = screen") << QByteArray("[Form]\r\nWidth=" + QByteArray::number(sw) + "\r\n") << sw << clampH(619);
        QTest::newRow("width = screen + 1") << QByteArray("[Form]\r\nWidth=" + QByteArray::number(sw + 1) + "\r\n") << sw << clampH(619);
        QTest::newRow("height = screen + 10") << QByteArray("[Form]\r\nheight=" + QByteArray::number(sh + 10) + "\r\n") << clampW(831) << sh + 10;
        QTest::newRow("height = screen + 11") << QByteArray("[Form]\r\nheight=" + QByteArray::number(sh + 11) + "\r\n") << clampW(831) << sh;
        QTest::newRow("height 9") << QByteArray("[Form]\r\nheight=9\r\n") << clampW(831) << sh;
        QTest::newRow("WIDTH under [form], hexadecimal") << QByteArray("[form]\r\nWIDTH=0x190\r\n") << 400 << clampH(619);
        QTest::newRow("0x400") << QByteArray("[Form]\r\nWidth=0x400\r\n") << clampW(1024) << clampH(619);
        QTest::newRow("abc") << QByteArray("[Form]\r\nWidth=abc\r\n") << clampW(831) << clampH(619);
    }

    void windowSizeFromSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, width);
        QFETCH(int, height);
        TestHome home;
        if (!settings.isEmpty())
            home.write(QStringLiteral("tq4m.ini"), settings + "[AD]\r\nAD=0\r\n");
        MessageRecorder messages;
        CreateProgramObjects();
        QCOMPARE(frmMain->size(), QSize(width, height));
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Tendro"));
        QVERIFY(frmMain->EdtGoods->currentText().isEmpty());
        ReleaseProgramObjects();
        QVERIFY(messages.shown.isEmpty());
    }

    void adSwitch_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0 hides") << QByteArray("[AD]\r\nAD=0\r\n") << false;
        QTest::newRow("2 shows") << QByteArray("[AD]\r\nAD=2\r\n") << true;
        QTest::newRow("false is no integer: shows") << QByteArray("[AD]\r\nAD=false\r\n") << true;
        QTest::newRow("missing key shows") << QByteArray("[Form]\r\nWidth=500\r\n") << true;
    }

    void adSwitch()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, shown);
        TestHome home;
        home.write(QStringLiteral("tq4m.ini"), settings);
        CreateProgramObjects();
        QCOMPARE(!frmMain->PnlAD->isHidden(), shown);
        ReleaseProgramObjects();
    }

    void cancellingAdsWritesTheSwitchAtOnce()
    {
        TestHome home(true);
        CreateProgramObjects();
        QVERIFY(!frmMain->PnlAD->isHidden());
        frmMain->mnuCancelAdClick();
        QVERIFY(frmMain->PnlAD->isHidden());
        QVERIFY(home.read(QStringLiteral("tq4m.ini")).contains("[AD]\r\nAD=0"));
        // The red link does the same, and again is harmless.
        QTest::mouseRelease(frmMain->Label3, Qt::LeftButton);
        QVERIFY(home.read(QStringLiteral("tq4m.ini")).contains("AD=0"));
        ReleaseProgramObjects();
    }

    void historyLoadedIntoTheGoodsBox()
    {
        TestHome home;
        home.write(QStringLiteral("tq4m.1"), "a\r\n" + Cp936::encodeLossless(u"书") + "\r\n");
        CreateProgramObjects();
        QCOMPARE(frmMain->EdtGoods->count(), 2);
        QCOMPARE(frmMain->EdtGoods->itemText(1), QStringLiteral("书"));
        QVERIFY(frmMain->EdtGoods->currentText().isEmpty());
        ReleaseProgramObjects();
    }

    void startPageFileWritten()
    {
        TestHome home;
        CreateProgramObjects();
        const QByteArray bytes = home.read(QStringLiteral("pelk"));
        QCOMPARE(bytes, StartPageFileBytes());
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 13); // twelve lines, each ended by CR LF
        for (int i = 0; i < 12; ++i)
            QVERIFY(lines.at(i).endsWith('\r'));
        QCOMPARE(lines.at(4), Cp936::encodeLossless(u"<p><h5><font color=red>我们只搜索信得过的购物网站！</font></h5></p>") + "\r");
        ReleaseProgramObjects();
    }

    // Written at every start: a copy that is already right is left as it is.
    void startPageFileReplacedWhenItDiffers_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("kept");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("another text") << QByteArray("<html>old</html>\r\n") << false;
        QTest::newRow("right but for the last line end") << StartPageFileBytes().chopped(2) << false;
        QTest::newRow("right") << StartPageFileBytes() << true;
    }

    void startPageFileReplacedWhenItDiffers()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, kept);
        TestHome home;
        const QString path = home.path(QStringLiteral("pelk"));
        if (!before.isEmpty())
            home.write(QStringLiteral("pelk"), before);
        const ino_t old = fileId(path);
        CreateProgramObjects();
        QCOMPARE(home.read(QStringLiteral("pelk")), StartPageFileBytes());
        QCOMPARE(fileId(path) == old, kept);
        ReleaseProgramObjects();
    }

    // The program makes what the window's first picture does not show once that is painted;
    // it comes out as if made with the window.
    void unseenPartsMadeAfterTheFirstPaint()
    {
        TestHome home;
        CreateProgramObjects();
        const QStringList madeAtOnce = makeUp();
        // Tab goes from the window's own fields to the find bar, the tab list and the price
        // overview, in the order they were made in before any was left for later.
        qsizetype at = 0;
        for (const char *name : {"EdtGoods", "WbAD", "FindField", "FindClose", "TabListButton", "EdtFilter", "BtnSaveCsv"}) {
            at = madeAtOnce.indexOf(QLatin1String(name), at);
            QVERIFY2(at >= 0, name);
        }
        ReleaseProgramObjects();

        CreateProgramObjects(nullptr, RecordStoreOpening::WhenAsked, UnseenParts::AfterFirstPaint);
        QVERIFY(!frmShop);
        QVERIFY(!frmShopping);
        QVERIFY(!frmMain->findChild<PriceOverview *>());
        frmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        QTRY_VERIFY(frmShop && frmShopping && frmMain->findChild<PriceOverview *>());
        QCOMPARE(makeUp(), madeAtOnce);
        ReleaseProgramObjects();
    }

    // Input that comes before the first paint finds them made.
    void inputBeforeTheFirstPaintOpensTheShopDialog_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("shop field") << QStringLiteral("EdtShop");
        QTest::newRow("shop button") << QStringLiteral("SpeedButton1");
    }

    void inputBeforeTheFirstPaintOpensTheShopDialog()
    {
        QFETCH(QString, control);
        TestHome home;
        MessageRecorder messages;
        CreateProgramObjects(nullptr, RecordStoreOpening::WhenAsked, UnseenParts::AfterFirstPaint);
        QPointer<QWidget> opened;
        QTimer::singleShot(0, frmMain, [&opened] {
            opened = QApplication::activeModalWidget();
            if (opened)
                opened->close();
        });
        QTest::mouseClick(frmMain->findChild<QWidget *>(control), Qt::LeftButton);
        QVERIFY(frmShop);
        QCOMPARE(opened.data(), frmShop);
        QVERIFY(messages.shown.isEmpty());
        ReleaseProgramObjects();
    }

    void closeWritesHistoryAndSize_data()
    {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<bool>("sizeStored");
        QTest::newRow("normal") << Qt::WindowNoState << true;
        QTest::newRow("maximised") << Qt::WindowMaximized << false;
        QTest::newRow("minimised") << Qt::WindowMinimized << false;
    }

    void closeWritesHistoryAndSize()
    {
        QFETCH(Qt::WindowState, state);
        QFETCH(bool, sizeStored);
        TestHome home;
        CreateProgramObjects();
        frmMain->resize(500, 400);
        frmMain->show();
        frmMain->setWindowState(state);
        frmMain->EdtGoods->addItems({QStringLiteral("mp3"), QStringLiteral("书 ")});
        frmMain->close();
        QCOMPARE(home.read(QStringLiteral("tq4m.1")), "mp3\r\n" + Cp936::encodeLossless(u"书 ") + "\r\n");
        const QByteArray ini = home.read(QStringLiteral("tq4m.ini"));
        QCOMPARE(ini.contains("width=500\r\nHeight=400"), sizeStored);
        ReleaseProgramObjects();
    }

    void emptyHistoryGivesAnEmptyFile()
    {
        TestHome home;
        home.write(QStringLiteral("tq4m.1"), "old\r\n");
        CreateProgramObjects();
        frmMain->EdtGoods->clear();
        frmMain->close();
        QVERIFY(QFile::exists(home.path(QStringLiteral("tq4m.1"))));
        QCOMPARE(home.read(QStringLiteral("tq4m.1")), QByteArray());
        ReleaseProgramObjects();
    }

    // A session logout or Ctrl+C closes the window the way its close box does.
    void closeOnTerminationSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void closeOnTerminationSignal()
    {
        QFETCH(int, signal);
        TestHome home;
        home.write(QStringLiteral("tq4m.1"), "kept\r\n");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TENDRO_HOME"), home.dir());
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS") + QStringLiteral(" --proxy-server=http://127.0.0.1:1"));
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("TENDRO_BINARY_DIR") + QStringLiteral("/tendro"), {});
        QVERIFY(program.waitForStarted());
        // The start page is written while the main window is created.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.path(QStringLiteral("pelk"))), 20000);
        QTest::qWait(300);
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(home.read(QStringLiteral("tq4m.1")), QByteArray("kept\r\n"));
        QVERIFY(home.read(QStringLiteral("tq4m.ini")).contains("width="));
    }

    void unknownShopOnTheCommandLineExitsWithStatus2()
    {
        TestHome home;
        QProcess program;
        program.start(qEnvironmentVariable("TENDRO_BINARY_DIR") + QStringLiteral("/tendro"),
                      {QStringLiteral("--shop"), QStringLiteral("No such shop"), QStringLiteral("书")});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardError().contains("No such shop"));
        QVERIFY(!QFile::exists(home.path(QStringLiteral("pelk")))); // no window was made
    }
};

TENDRO_UI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
