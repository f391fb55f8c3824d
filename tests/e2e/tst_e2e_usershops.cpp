// The user's own shops in the whole program: read from the shop file of its home, named on
// its command line, searched together with catalogue shops; what reaches the wire for each
// result tab, byte for byte.
#include "localserver.h"
#include "search/catalogue.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Three shops of the user: the keyword in the query, in the path, and in GBK.
const QByteArray ShopFile = "[shop]\n"
                            "name = 查询店\n"
                            "category = 网上商城\n"
                            "home = http://query.example/\n"
                            "search = http://query.example/search?q=%s&enc=utf-8\n"
                            "\n"
                            "[shop]\n"
                            "name = PathShop\n"
                            "category = 新的分类\n"
                            "home = http://path.example/\n"
                            "search = http://path.example/s/%s/list\n"
                            "\n"
                            "[shop]\n"
                            "name = 国标店\n"
                            "category = 网上书店\n"
                            "home = http://gbk.example/\n"
                            "search = http://gbk.example/find?kw=%s\n"
                            "charset = GBK\n";

class ProgramRun {
public:
    ProgramRun(const LocalServer &server, const QByteArray &shopFile, const QStringList &arguments)
    {
        QFile ini(m_home.filePath(QStringLiteral("tq4m.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[AD]\r\nAD=0\r\n");
        QFile shops(m_home.filePath(QStringLiteral("myshops.ini")));
        if (shops.open(QIODevice::WriteOnly))
            shops.write(shopFile);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TENDRO_HOME"), m_home.path());
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS") + QStringLiteral(" --proxy-server=")
                       + QString::fromLatin1(server.proxyAddress()));
        m_process.setProcessEnvironment(env);
        m_process.start(qEnvironmentVariable("TENDRO_BINARY_DIR") + QStringLiteral("/tendro"), arguments);
    }

    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(20000))
                m_process.kill();
        }
    }

    bool closeAndWait()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(20000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

    QByteArray shopFile() const
    {
        QFile file(m_home.filePath(QStringLiteral("myshops.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QProcess &process() { return m_process; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

QSet<QByteArray> pageRequestLines(const LocalServer &server)
{
    QSet<QByteArray> lines;
    for (const auto &request : server.requests()) {
        if (request.path != "/favicon.ico")
            lines << request.requestLine;
    }
    return lines;
}

} // namespace

class TestEndToEndUserShops : public QObject {
    Q_OBJECT

    LocalServer m_server;

private slots:
    void initTestCase()
    {
        FillCatalogue();
        QVERIFY(m_server.start());
    }

    void init() { m_server.clearRequests(); }

    void userShopsSearchedWithCatalogueShops()
    {
        // "pathshop": a name that differs only by letter case is accepted when one shop matches.
        ProgramRun run(m_server, ShopFile,
                       {QStringLiteral("--shop"), QStringLiteral("查询店"), QStringLiteral("--shop"), QStringLiteral("pathshop"),
                        QStringLiteral("--shop"), QStringLiteral("国标店"), QStringLiteral("--shop"), ShopCatalogue.at(0).Name,
                        QStringLiteral("--shop"), ShopCatalogue.at(6).Name, QStringLiteral("--"), QStringLiteral("MP3 播放器")});
        QTRY_VERIFY_WITH_TIMEOUT(pageRequestLines(m_server).size() >= 5, 60000);
        const QSet<QByteArray> expected = {
            "GET http://query.example/search?q=MP3+%E6%92%AD%E6%94%BE%E5%99%A8&enc=utf-8 HTTP/1.1",
            "GET http://path.example/s/MP3%20%E6%92%AD%E6%94%BE%E5%99%A8/list HTTP/1.1",
            "GET http://gbk.example/find?kw=MP3+%B2%A5%B7%C5%C6%F7 HTTP/1.1",
            "GET " + ShopCatalogue.at(0).SearchUrl.toLatin1() + "MP3+%E6%92%AD%E6%94%BE%E5%99%A8 HTTP/1.1",
            "GET " + ShopCatalogue.at(6).SearchUrl.toLatin1() + "MP3+%B2%A5%B7%C5%C6%F7 HTTP/1.1",
        };
        QCOMPARE(pageRequestLines(m_server), expected);
        QVERIFY(run.closeAndWait());
        // A search from the command line writes nothing into the user's file.
        QCOMPARE(run.shopFile(), ShopFile);
    }

    void unknownOrHiddenShopIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("hidden, exact") << ShopCatalogue.at(6).Name;
        QTest::newRow("hidden, other case") << QStringLiteral(" ") + ShopCatalogue.at(6).Name;
        QTest::newRow("no such shop") << QStringLiteral("旧店");
    }

    void unknownOrHiddenShopIsRefused()
    {
        QFETCH(QString, name);
        ProgramRun run(m_server, "[hidden]\nshop = " + ShopCatalogue.at(6).Name.toUtf8() + "\n",
                       {QStringLiteral("--shop"), name, QStringLiteral("--"), QStringLiteral("x")});
        QVERIFY(run.process().waitForFinished(30000));
        QCOMPARE(run.process().exitCode(), 2);
        QVERIFY(run.process().readAllStandardError().contains("no shop named"));
        QVERIFY(m_server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEndToEndUserShops)
#include "tst_e2e_usershops.moc"
