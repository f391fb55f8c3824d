// The Debian package as a user gets it: built by CPack from this build tree, unpacked into a
// scratch root, and started there through its launcher with nothing but a home directory.
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

const QStringList HomeFiles = {QStringLiteral("pelk"), QStringLiteral("tq4m.1"), QStringLiteral("tq4m.ini")};

// Runs a tool to its end and keeps what it printed; on failure that output tells why.
bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
         const QString &directory = {})
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:"
                             << process.readAllStandardError() << process.readAllStandardOutput();
    else if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

// Waits for a file the program writes; false as soon as the program has ended without it.
bool waitForFile(QProcess &program, const QString &path, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired() || program.state() == QProcess::NotRunning)
            return false;
        program.waitForFinished(200);
    }
    return true;
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void contents();
    void dependencies();
    void desktopEntry();
    void unknownShopEndsAtOnce();
    void filesGoToTheUsersDataDirectory_data();
    void filesGoToTheUsersDataDirectory();

private:
    QProcessEnvironment userEnvironment() const;
    QString launcher() const { return m_root.filePath(QStringLiteral("usr/bin/tendro")); }

    QTemporaryDir m_scratch;
    QDir m_root;
    QString m_deb;
};

void TestPackage::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    const QString out = m_scratch.filePath(QStringLiteral("out"));
    QVERIFY(run(QStringLiteral(TENDRO_CPACK), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out},
                nullptr, qEnvironmentVariable("TENDRO_BINARY_DIR")));
    const QStringList debs = QDir(out).entryList({QStringLiteral("tendro_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = QDir(out).filePath(debs.first());

    m_root.setPath(m_scratch.filePath(QStringLiteral("root")));
    QVERIFY(run(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_deb, m_root.path()}));
}

void TestPackage::contents()
{
    QByteArray listing;
    QVERIFY(run(QStringLiteral("dpkg"), {QStringLiteral("-c"), m_deb}, &listing));
    QStringList expected = {QStringLiteral("./usr/bin/tendro"), QStringLiteral("./usr/lib/tendro/tendro"),
                            QStringLiteral("./usr/share/applications/tendro.desktop"),
                            QStringLiteral("./usr/share/tendro/help/guide.html"),
                            QStringLiteral("./usr/share/icons/hicolor/scalable/apps/tendro.svg")};
    for (const char *size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"})
        expected << QStringLiteral("./usr/share/icons/hicolor/%1/apps/tendro.png").arg(QLatin1String(size));
    for (const QString &path : expected)
        QVERIFY2(listing.contains(' ' + path.toUtf8() + '\n'), qPrintable(path));

    // The program looks for its user guide two folders up from itself.
    QVERIFY(QFileInfo(m_root.filePath(QStringLiteral("usr/lib/tendro/../../share/tendro/help/guide.html"))).isFile());
    for (const QString &program : {launcher(), m_root.filePath(QStringLiteral("usr/lib/tendro/tendro"))})
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
}

void TestPackage::dependencies()
{
    QByteArray depends;
    QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_deb, QStringLiteral("Depends")}, &depends));
    // Linked libraries as dpkg-shlibdeps finds them, and what is only loaded at run time.
    for (const char *package : {"libqt6webenginewidgets6", "libssl3", "libqt6webenginecore6-bin", "libqt6svg6", "libqt6charts6",
                                "fonts-noto-cjk", "qt6-translations-l10n", "xdg-utils"})
        QVERIFY2(depends.contains(package), depends.constData());
    // SQLCipher is inside the program; its shared library must not be dragged in.
    QVERIFY2(!depends.contains("sqlcipher"), depends.constData());
}

void TestPackage::desktopEntry()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {m_root.filePath(QStringLiteral("usr/share/applications/tendro.desktop"))});
    QVERIFY(process.waitForFinished());
    const QByteArray complaints = process.readAll();
    QVERIFY2(process.exitCode() == 0 && complaints.isEmpty(), complaints.constData());
}

QProcessEnvironment TestPackage::userEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TENDRO_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // A closed proxy: the ad strip and anything else the browser tries stays on this machine.
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               QStringLiteral("--disable-gpu --no-first-run --disable-background-networking "
                              "--disable-component-update --proxy-server=http://127.0.0.1:1"));
    return env;
}

void TestPackage::unknownShopEndsAtOnce()
{
    QTemporaryDir home;
    QProcessEnvironment env = userEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(launcher(), {QStringLiteral("--shop"), QStringLiteral("no such shop")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("no such shop"));

    const QFileInfo data(home.filePath(QStringLiteral(".local/share/tendro")));
    QVERIFY(data.isDir());
    QCOMPARE(data.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void TestPackage::filesGoToTheUsersDataDirectory_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("XDG_DATA_HOME") << "XDG_DATA_HOME" << "xdg" << "xdg/tendro";
    QTest::newRow("neither set") << QString() << QString() << "home/.local/share/tendro";
    QTest::newRow("relative XDG_DATA_HOME ignored") << "XDG_DATA_HOME" << "relative" << "home/.local/share/tendro";
    QTest::newRow("TENDRO_HOME kept") << "TENDRO_HOME" << "own" << "own";
}

void TestPackage::filesGoToTheUsersDataDirectory()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QTemporaryDir user;
    const QDir dir(user.path());
    QVERIFY(dir.mkpath(QStringLiteral("home")));
    QProcessEnvironment env = userEnvironment();
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    if (!variable.isEmpty())
        env.insert(variable, value == QLatin1String("relative") ? value : dir.filePath(value));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setWorkingDirectory(user.path());
    // A group of its own, so that whatever a failed run leaves behind can be ended with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(launcher(), {});
    const auto endGroup = qScopeGuard([pid = process.processId()] { ::kill(-pid_t(pid), SIGKILL); });
    const QString data = dir.filePath(expected);
    QVERIFY2(waitForFile(process, data + QStringLiteral("/pelk"), 90000), qPrintable(data));
    // The launcher must have become the program, so that a logout's signal reaches it.
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(process.processId())).canonicalFilePath(),
             QFileInfo(m_root.filePath(QStringLiteral("usr/lib/tendro/tendro"))).canonicalFilePath());
    process.terminate();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    for (const QString &file : HomeFiles)
        QVERIFY2(QFileInfo::exists(data + QLatin1Char('/') + file), qPrintable(data + QLatin1Char('/') + file));
    // Nothing is written beside the installed program.
    QCOMPARE(QDir(m_root.filePath(QStringLiteral("usr/lib/tendro"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("tendro")});
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
