// The test server that stands in for every shop: it must see each request as it came, and
// answer it whole, however the bytes arrive.
#include "localserver.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// statusLine is the first line without CR LF. head is everything before the blank line, and body
// is exactly Content-Length bytes.
struct Reply {
    QByteArray statusLine;
    QByteArray head;
    QByteArray body;
};

// Takes what the socket holds, waiting for more only when it holds nothing. An event loop run
// while waiting for the server (waitForRequests) may already have read a whole answer into the
// socket, and waitForReadyRead waits only for bytes that come after.
bool readMore(QTcpSocket &socket, QByteArray &pending)
{
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(10000))
        return false;
    pending += socket.readAll();
    return true;
}

// Reads one whole answer (the server always sends Content-Length) from a blocking client.
bool readReply(QTcpSocket &socket, Reply &reply, QByteArray &pending)
{
    qsizetype headEnd = -1;
    while ((headEnd = pending.indexOf("\r\n\r\n")) < 0) {
        if (!readMore(socket, pending))
            return false;
    }
    reply.head = pending.left(headEnd);
    reply.statusLine = reply.head.left(reply.head.indexOf("\r\n"));
    // The search runs on a lowercased copy; offsets carry over to head because lowercasing ASCII
    // keeps the length. The 15 used below is the length of "content-length:". An answer without
    // that header counts as a failure.
    const qsizetype lengthAt = reply.head.toLower().indexOf("content-length:");
    if (lengthAt < 0)
        return false;
    const qsizetype lengthEnd = reply.head.indexOf("\r\n", lengthAt);
    const qsizetype length = reply.head.mid(lengthAt + 15, lengthEnd < 0 ? -1 : lengthEnd - lengthAt - 15).trimmed().toLongLong();
    while (pending.size() < headEnd + 4 + length) {
        if (!readMore(socket, pending))
            return false;
    }
    reply.body = pending.mid(headEnd + 4, length);
    pending.remove(0, headEnd + 4 + length);
    return true;
}

// NoProxy keeps an application-wide proxy from routing the test's own connection. Connecting may
// take up to 5 seconds.
bool connectTo(QTcpSocket &socket, const LocalServer &server)
{
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    return socket.waitForConnected(5000);
}

} // namespace

class TestLocalServer : public QObject {
    Q_OBJECT

private slots:
    void recordsRequestsAsSentOverOneConnection();
    void pipelinedRequestsAndBodies();
    void refusesTunnelsAndClosesWhenAsked_data();
    void refusesTunnelsAndClosesWhenAsked();
    void servesManyConnectionsAtOnce();
};

// One connection carries an absolute-address request written one byte at a time, then a plain-path
// request. The server must buffer the partial head, lowercase the host and drop the port. It must
// also keep the Host value without the two blanks after the colon.
void TestLocalServer::recordsRequestsAsSentOverOneConnection()
{
    LocalServer server;
    QVERIFY(server.start());
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server));

    // The first request dribbles in byte by byte; the second reuses the connection.
    const QByteArray first = "GET http://Shop.Test:8080/s?k=%CA%E9+a HTTP/1.1\r\nHost:  Shop.Test:8080\r\n"
                             "Proxy-Connection: keep-alive\r\n\r\n";
    for (char c : first) {
        socket.write(&c, 1);
        QVERIFY(socket.waitForBytesWritten(1000));
    }
    QByteArray pending;
    Reply reply;
    QVERIFY(readReply(socket, reply, pending));
    QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(reply.body.contains("<title>shop.test</title>"));
    QVERIFY(reply.body.contains("/s?k=%CA%E9+a"));

    socket.write("GET /direct?x=1 HTTP/1.1\r\nHost: other.test\r\n\r\n");
    QVERIFY(readReply(socket, reply, pending));
    // The connection is still open, since HTTP/1.1 without "close" stays alive.
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].requestLine, QByteArray("GET http://Shop.Test:8080/s?k=%CA%E9+a HTTP/1.1"));
    QCOMPARE(requests[0].hostHeader, QByteArray("Shop.Test:8080"));
    QCOMPARE(requests[0].host, QByteArray("shop.test"));
    QCOMPARE(requests[0].path, QByteArray("/s?k=%CA%E9+a"));
    QVERIFY(requests[0].proxied);
    QCOMPARE(requests[1].host, QByteArray("other.test"));
    QCOMPARE(requests[1].path, QByteArray("/direct?x=1"));
    QVERIFY(!requests[1].proxied);
}

// The first write ends three bytes into a 6-byte body; qWait(50) lets the server see that partial
// body. The handler echoes the method and body, so the GET with no body gives "GET ".
void TestLocalServer::pipelinedRequestsAndBodies()
{
    LocalServer server;
    QVERIFY(server.start());
    server.setHandler([](const LocalServer::Request &request) {
        LocalServer::Response response;
        response.contentType = "text/plain";
        response.body = request.method + ' ' + request.body;
        return response;
    });
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server));
    // Two requests in one write, the body of the first split from its head.
    socket.write("POST http://a.test/form HTTP/1.1\r\nHost: a.test\r\nContent-Length: 6\r\n\r\nkey");
    QVERIFY(socket.waitForBytesWritten(1000));
    QTest::qWait(50);
    socket.write("=42GET http://b.test/ HTTP/1.1\r\nHost: b.test\r\n\r\n");
    QByteArray pending;
    Reply first;
    Reply second;
    QVERIFY(readReply(socket, first, pending));
    QVERIFY(readReply(socket, second, pending));
    QCOMPARE(first.body, QByteArray("POST key=42"));
    QCOMPARE(second.body, QByteArray("GET "));
    QCOMPARE(server.requestCount(), 2);
}

// In every row the server must answer with "Connection: close" and then close. The rows cover a
// CONNECT tunnel (405), an explicit close, HTTP/1.0 without keep-alive, and a one-word request
// line (400).
void TestLocalServer::refusesTunnelsAndClosesWhenAsked_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");

    QTest::newRow("tunnel") << QByteArray("CONNECT shop.test:443 HTTP/1.1\r\nHost: shop.test:443\r\n\r\n")
                            << QByteArray("HTTP/1.1 405 Method Not Allowed");
    QTest::newRow("close") << QByteArray("GET http://shop.test/ HTTP/1.1\r\nHost: shop.test\r\nConnection: close\r\n\r\n")
                           << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("HTTP/1.0") << QByteArray("GET http://shop.test/ HTTP/1.0\r\n\r\n") << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("malformed") << QByteArray("NONSENSE\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
}

void TestLocalServer::refusesTunnelsAndClosesWhenAsked()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);

    LocalServer server;
    QVERIFY(server.start());
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server));
    socket.write(request);
    QByteArray pending;
    Reply reply;
    QVERIFY(readReply(socket, reply, pending));
    QCOMPARE(reply.statusLine, statusLine);
    QVERIFY(reply.head.contains("Connection: close"));
    // The socket is either already closed or must close within 5 seconds.
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
}

// Each of the 38 hosts gets its own page of about 200 KiB. All requests are written before any
// answer is read. waitForRequests runs the event loop that lets those writes leave the client
// sockets.
void TestLocalServer::servesManyConnectionsAtOnce()
{
    LocalServer server;
    QVERIFY(server.start());
    const int shops = 38;
    for (int i = 0; i < shops; ++i) {
        const QByteArray host = "shop" + QByteArray::number(i) + ".test";
        server.setPage(host, host + QByteArray(200 * 1024, 'x'));
    }

    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < shops; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QVERIFY(connectTo(*sockets.back(), server));
    }
    for (int i = 0; i < shops; ++i) {
        const QByteArray host = "shop" + QByteArray::number(i) + ".test";
        sockets[i]->write("GET http://" + host + "/ HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }
    QVERIFY(server.waitForRequests(shops));
    for (int i = 0; i < shops; ++i) {
        QByteArray pending;
        Reply reply;
        QVERIFY(readReply(*sockets[i], reply, pending));
        // For i = 7, "shop7.test" is 10 bytes, so the body must be 204800 + 10 = 204810 bytes.
        QCOMPARE(reply.body.size(), qsizetype(200 * 1024) + QByteArray("shop" + QByteArray::number(i) + ".test").size());
        QVERIFY(reply.body.startsWith("shop" + QByteArray::number(i) + ".test"));
    }
    QCOMPARE(server.requestsFor("shop7.test").size(), 1);
}

QTEST_GUILESS_MAIN(TestLocalServer)

#include "tst_localserver.moc"
