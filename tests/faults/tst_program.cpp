// Faults met by the real program, run as its own process on real files: a full disk, odd
// command lines, a second start on the same home, pipes in place of its files, signals.
#include "app/singleinstance.h"
#include "platform/codepage.h"
#include "records/datamodule.h"
#include "search/catalogue.h"
#include "uitest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::TestHome;

namespace {

QString programPath()
{
    return qEnvironmentVariable("TENDRO_BINARY_DIR") + QStringLiteral("/tendro");
}

QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TENDRO_HOME"), home);
    // Every page request goes to a closed local port.
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS") + QStringLiteral(" --proxy-server=http://127.0.0.1:1"));
    return env;
}

// True once the program on `home` takes later starts: its start-up has begun.
bool waitUntilListening(const QString &home, QProcess &program, int timeoutMs = 30000)
{
    const QString name = SingleInstance(home).serverName();
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(timeoutMs) && program.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

// Ends the program the way a logout does and waits for it.
bool terminate(QProcess &program, int timeoutMs = 30000)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    return program.waitForFinished(timeoutMs);
}

QByteArray historyOf(int entries)
{
    QByteArray bytes;
    for (int i = 0; i < entries; ++i)
        bytes += "goods " + QByteArray::number(i) + "\r\n";
    return bytes;
}

bool isFifo(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FillCatalogue(); }

    // The disk fills up: every write of the program fails, the old files stay exactly as they
    // were, the failures are reported, and the exit status is no success.
    void fullDisk_data()
    {
        QTest::addColumn<bool>("tmpfs");
        QTest::newRow("file size limit") << false;
        QTest::newRow("full tmpfs") << true;
    }

    void fullDisk()
    {
        QFETCH(bool, tmpfs);
        TestHome home;
        QString dir = home.dir();
        bool mounted = false;
        if (tmpfs) {
            dir = home.path(QStringLiteral("small"));
            QDir().mkpath(dir);
            mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                                  QStringLiteral("size=1m"), QStringLiteral("tendro-test"), dir}) == 0;
            if (!mounted)
                QSKIP("no tmpfs can be mounted here");
        }
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {dir});
        });
        const QByteArray history = historyOf(60);
        const QByteArray settings = "[AD]\r\nAD=0\r\n[Form]\r\nwidth=700\r\nHeight=500\r\n[Notes]\r\n" + historyOf(60);
        const QByteArray startPage = "<html>old start page</html>\r\n";
        const auto put = [&dir](const QString &name, const QByteArray &bytes) {
            QFile file(QDir(dir).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        put(QStringLiteral("tq4m.1"), history);
        put(QStringLiteral("tq4m.ini"), settings);
        put(QStringLiteral("pelk"), startPage);
        {
            // A record database from an earlier run: opening it writes nothing.
            const QByteArray previousHome = qgetenv("TENDRO_HOME");
            qputenv("TENDRO_HOME", QFile::encodeName(dir));
            TDM records;
            records.OpenConnection();
            records.CloseConnection();
            qputenv("TENDRO_HOME", previousHome);
        }
        // A file where the browser's storage would go: the browsers keep nothing on disk.
        put(QStringLiteral("webdata"), "");
        if (tmpfs) {
            QFile filler(QDir(dir).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            const QByteArray byte(1, 'x');
            while (filler.write(byte) == 1) {
            }
        }

        QProcess program;
        program.setProcessEnvironment(programEnvironment(dir));
        if (!tmpfs) {
            program.setChildProcessModifier([] {
                // Writes past 512 bytes fail with EFBIG instead of killing the process.
                ::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit { 512, 512 };
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        program.start(programPath(), {});
        QVERIFY(program.waitForStarted());
        QVERIFY(waitUntilListening(dir, program));
        QTest::qWait(2000);
        QVERIFY(terminate(program));
        const QByteArray errors = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() != 0, errors.constData());
        QVERIFY2(errors.contains("tq4m.1") && errors.contains("tq4m.ini"), errors.constData());
        const auto read = [&dir](const QString &name) {
            QFile file(QDir(dir).filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
        };
        QCOMPARE(read(QStringLiteral("tq4m.1")), history);
        QCOMPARE(read(QStringLiteral("tq4m.ini")), settings);
        QCOMPARE(read(QStringLiteral("pelk")), startPage);
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.new-*")}, QDir::Files), QStringList());
    }

    // Usage and errors of the command line need no display.
    void commandLineWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        const QStringList help = {QStringLiteral("--help")};
        const QStringList wrongShop = {QStringLiteral("--shop"), QStringLiteral("没有这家店"), QStringLiteral("书")};
        QTest::newRow("help, no platform") << help << QString() << 0 << QByteArray("--shop");
        QTest::newRow("help, xcb") << help << QStringLiteral("xcb") << 0 << QByteArray("--shop");
        QTest::newRow("wrong shop, no platform") << wrongShop << QString() << 2 << QByteArray("没有这家店");
        QTest::newRow("wrong shop, xcb") << wrongShop << QStringLiteral("xcb") << 2 << QByteArray("没有这家店");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("-reverse")} << QStringLiteral("xcb") << 2
                                        << QByteArray("-reverse");
    }

    void commandLineWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        TestHome home;
        QProcessEnvironment env = programEnvironment(home.dir());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(programPath(), arguments);
        QVERIFY(program.waitForFinished(20000));
        const QByteArray printed = program.readAllStandardOutput() + program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        QVERIFY2(printed.contains(output), printed.constData());
        QVERIFY(!QFile::exists(home.path(QStringLiteral("pelk")))); // no window was made
    }

    // Goods after "--" are searched as they stand, even when they look like Qt's options.
    void goodsLikeQtOptions_data()
    {
        QTest::addColumn<QString>("goods");
        QTest::newRow("-reverse") << QStringLiteral("-reverse");
        QTest::newRow("-stylesheet=FILE") << QStringLiteral("-stylesheet=%1/style.qss");
        QTest::newRow("-platform") << QStringLiteral("-platform");
    }

    void goodsLikeQtOptions()
    {
        QFETCH(QString, goods);
        TestHome home;
        goods = goods.arg(home.dir());
        home.write(QStringLiteral("style.qss"), "* { color: red; }");
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.dir()));
        program.start(programPath(), {QStringLiteral("--shop"), ShopCatalogue.at(0).Name, QStringLiteral("--"), goods});
        QVERIFY(program.waitForStarted());
        QVERIFY(waitUntilListening(home.dir(), program));
        QTest::qWait(3000);
        QVERIFY(terminate(program));
        // The launcher puts what it searched into the goods history.
        QCOMPARE(home.read(QStringLiteral("tq4m.1")), goods.toUtf8() + "\r\n");
    }

    // A second start on the same home hands its command line to the running program and ends;
    // the running one searches, so the goods reach its history.
    void secondStart_data()
    {
        QTest::addColumn<bool>("searches");
        QTest::addColumn<bool>("staleName");
        QTest::newRow("with a search") << true << false;
        QTest::newRow("without arguments") << false << false;
        QTest::newRow("name left by a crashed run") << true << true;
    }

    void secondStart()
    {
        QFETCH(bool, searches);
        QFETCH(bool, staleName);
        TestHome home;
        if (staleName) {
            QFile stale(QDir::temp().filePath(SingleInstance(home.dir()).serverName()));
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        QProcess first;
        first.setProcessEnvironment(programEnvironment(home.dir()));
        first.start(programPath(), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(waitUntilListening(home.dir(), first));
        QTest::qWait(1500);

        QProcess second;
        second.setProcessEnvironment(programEnvironment(home.dir()));
        QStringList arguments;
        if (searches)
            arguments << QStringLiteral("--shop") << ShopCatalogue.at(0).Name << QStringLiteral("第二次启动");
        second.start(programPath(), arguments);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTest::qWait(2000);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(terminate(first));
        QCOMPARE(home.read(QStringLiteral("tq4m.1")), searches ? Cp936::encodeLossless(QStringLiteral("第二次启动")) + "\r\n" : QByteArray());
    }

    // Start-up meets a message box (an unreadable history) or named pipes in place of the
    // program's files: a pipe is never waited on and never replaced, and a termination
    // signal ends the program through its close sequence even while the box is up.
    void startUpFaults_data()
    {
        QTest::addColumn<bool>("pipes");
        QTest::newRow("history is a directory") << false;
        QTest::newRow("named pipes") << true;
    }

    void startUpFaults()
    {
        QFETCH(bool, pipes);
        TestHome home;
        const QStringList files = {QStringLiteral("tq4m.1"), QStringLiteral("tq4m.ini")};
        if (pipes) {
            for (const QString &name : files) {
                QFile::remove(home.path(name));
                QCOMPARE(::mkfifo(QFile::encodeName(home.path(name)).constData(), 0600), 0);
            }
        } else {
            QVERIFY(QDir(home.dir()).mkdir(QStringLiteral("tq4m.1")));
        }
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.dir()));
        program.start(programPath(), {});
        QVERIFY(program.waitForStarted());
        // The error is on its way to the user once it is on standard error.
        QByteArray errors;
        QElapsedTimer clock;
        clock.start();
        while (!errors.contains("tq4m.1") && !clock.hasExpired(30000) && program.state() == QProcess::Running) {
            program.waitForReadyRead(200);
            errors += program.readAllStandardError();
        }
        QVERIFY2(errors.contains("tq4m.1"), errors.constData());
        QTest::qWait(500);
        QVERIFY(terminate(program, 20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        if (pipes) {
            for (const QString &name : files)
                QVERIFY2(isFifo(home.path(name)), qPrintable(name));
        } else {
            QVERIFY(QFileInfo(home.path(QStringLiteral("tq4m.1"))).isDir());
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestProgram test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
