// The whole program, started with a search on its command line, against a local web server
// that is also its proxy: what reaches the wire for each result tab, byte for byte.
#include "localserver.h"
#include "platform/codepage.h"
#include "search/catalogue.h"
#include "startpage/startpagefile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

namespace {

const QString Goods = QStringLiteral("MP3 播放器");

QByteArray hostOf(const QString &address)
{
    return QUrl(address).host().toLatin1();
}

class ProgramRun {
public:
    ProgramRun(const LocalServer &server, const QStringList &arguments, bool adsOn = false)
    {
        if (!adsOn) {
            QFile ini(m_home.filePath(QStringLiteral("tq4m.ini")));
            if (ini.open(QIODevice::WriteOnly))
                ini.write("[AD]\r\nAD=0\r\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TENDRO_HOME"), m_home.path());
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS") + QStringLiteral(" --proxy-server=")
                       + QString::fromLatin1(server.proxyAddress()));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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

    QProcess &process() { return m_process; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

} // namespace

class TestEndToEndSearch : public QObject {
    Q_OBJECT

    LocalServer m_server;

private slots:
    void initTestCase()
    {
        FillCatalogue();
        QVERIFY(m_server.start());
    }

    void init() { m_server.clearRequests(); }

    void shopSearchOnTheWire_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QByteArray>("address"); // as the browser puts it on the wire
        const QByteArray gbk = "MP3+%B2%A5%B7%C5%C6%F7";
        const QByteArray utf8 = "MP3+%E6%92%AD%E6%94%BE%E5%99%A8";
        const auto row = [](int i) { return ShopCatalogue.at(i); };
        FillCatalogue();
        QTest::newRow("U row 0") << row(0).Name << (row(0).SearchUrl.toLatin1() + utf8);
        QTest::newRow("G row 6") << row(6).Name << (row(6).SearchUrl.toLatin1() + gbk);
        QTest::newRow("W row 21") << row(21).Name << (row(21).SearchUrl.toLatin1() + gbk);
        // The listing of row 8 carries the keyword as typed; the browser escapes it as UTF-8.
        const QByteArray row8Host = hostOf(row(8).HomeUrl);
        QTest::newRow("2URL row 8") << row(8).Name
                                    << ("http://" + row8Host + "/search_MP3%20%E6%92%AD%E6%94%BE%E5%99%A8_all/");
        QTest::newRow("1URL row 18") << row(18).Name << QByteArray();
    }

    void shopSearchOnTheWire()
    {
        QFETCH(QString, shop);
        QFETCH(QByteArray, address);
        ProgramRun run(m_server, {QStringLiteral("--shop"), shop, QStringLiteral("--"), Goods});
        QVERIFY(m_server.waitForRequests(1, 60000));
        const LocalServer::Request request = m_server.requests().first();
        if (address.isEmpty()) {
            // Row 18's listing host is its own; its address ends in the fixed tail.
            QVERIFY(request.requestLine.startsWith("GET http://"));
            QVERIFY(request.requestLine.endsWith("/search/MP3+%E6%92%AD%E6%94%BE%E5%99%A8--0------basicsearch.html HTTP/1.1"));
            address = request.target;
        }
        QCOMPARE(request.requestLine, "GET " + address + " HTTP/1.1");
        QCOMPARE(request.hostHeader, hostOf(QString::fromLatin1(address)));
        QVERIFY(run.closeAndWait());
        // No page of the ad server was asked for: the ads are switched off.
        QVERIFY(m_server.requestsFor(hostOf(MakerAddresses::adPage())).isEmpty());
    }

    void severalShopsOpenTogether()
    {
        ProgramRun run(m_server, {QStringLiteral("--shop"), ShopCatalogue[6].Name, QStringLiteral("--shop"),
                                  ShopCatalogue[16].Name, QStringLiteral("--shop"), ShopCatalogue[36].Name,
                                  QStringLiteral("--"), QStringLiteral(" &=#% first")});
        QVERIFY(m_server.waitForRequests(3, 60000));
        QSet<QByteArray> hosts;
        for (const auto &request : m_server.requests())
            hosts << request.host;
        QVERIFY(hosts.contains(hostOf(ShopCatalogue[6].SearchUrl)));
        QVERIFY(hosts.contains(hostOf(ShopCatalogue[16].SearchUrl)));
        QVERIFY(hosts.contains(hostOf(ShopCatalogue[36].SearchUrl)));
        for (const auto &request : m_server.requests()) {
            // A leading space, and the marks that would end or break a query, arrive escaped.
            if (request.path != "/favicon.ico")
                QVERIFY2(request.target.endsWith("=+%26%3D%23%25+first"), request.target.constData());
        }
        QVERIFY(run.closeAndWait());
    }

    void musicSearchOnTheWire()
    {
        ProgramRun run(m_server, {QStringLiteral("--music"), Goods});
        QVERIFY(m_server.waitForRequests(2, 60000));
        QSet<QByteArray> lines;
        for (const auto &request : m_server.requests()) {
            lines << request.requestLine;
            QCOMPARE(request.hostHeader, request.host);
        }
        // The keyword as typed; the browser escapes the space and the characters as UTF-8.
        const QByteArray escaped = "MP3%20%E6%92%AD%E6%94%BE%E5%99%A8";
        for (const TMusicEngine &engine : std::as_const(MusicEngines))
            QVERIFY2(lines.contains("GET " + engine.SearchUrl.toLatin1() + escaped + " HTTP/1.1"),
                     qPrintable(engine.Name));
        QVERIFY(run.closeAndWait());
    }

    void adStripLoadsTheAdPage()
    {
        ProgramRun run(m_server, {}, true);
        const QByteArray adHost = hostOf(MakerAddresses::adPage());
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor(adHost).isEmpty(), 60000);
        QCOMPARE(m_server.requestsFor(adHost).first().requestLine,
                 "GET " + MakerAddresses::adPage().toLatin1() + " HTTP/1.1");
        QVERIFY(run.closeAndWait());
    }
};

QTEST_GUILESS_MAIN(TestEndToEndSearch)
#include "tst_e2e_search.moc"
