/*
 * Implements LocalServer by moving all network work onto a Worker that lives on a thread of its
 * own. The Worker owns the listening QTcpServer and every accepted socket. It buffers each
 * connection's bytes, cuts complete requests out of the buffer, records each one, and writes the
 * answer. The LocalServer object and the Worker share one Shared block: a mutex guards the
 * recorded requests, the handler, the per-host pages and a guarded pointer back to the owner.
 * start() must run before any traffic; it blocks until the Worker reports its port. The destructor
 * shuts the Worker down on the Worker's own thread before stopping that thread.
 */
#include "localserver.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// A request head larger than this is refused: no browser sends one, a broken client might.
constexpr qsizetype MaxHeadSize = 1 << 20;
// A Content-Length above 64 MiB is answered with 400 before any of the body is buffered.
constexpr qsizetype MaxBodySize = 64 << 20;

// Any status not listed still gets a phrase ("Status"), so the status line always has three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

// Host part of an authority ("Example.test:8080" -> "example.test", "[::1]:80" -> "[::1]").
QByteArray hostOfAuthority(QByteArray authority)
{
    const qsizetype at = authority.lastIndexOf('@');
    if (at >= 0)
        authority = authority.mid(at + 1);
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        return (close >= 0 ? authority.left(close + 1) : authority).toLower();
    }
    const qsizetype colon = authority.indexOf(':');
    return (colon >= 0 ? authority.left(colon) : authority).toLower();
}

} // namespace

// A linear scan in which the first match wins. The result is also empty when the header is present
// with an empty value, so callers cannot tell that case from an absent header.
QByteArray LocalServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// Held through a shared_ptr by both LocalServer and Worker. The owner is a QPointer so that
// worker-side code can tell when the LocalServer object is gone.
struct LocalServer::Shared {
    mutable QMutex mutex;
    QList<Request> requests;
    Handler handler;
    QHash<QByteArray, Response> pages;
    QPointer<LocalServer> owner;

    // The handler and page are copied under the lock, and the handler is called after the lock is
    // released. This lets a handler call LocalServer methods that take the same non-recursive
    // mutex. Precedence is handler first, then a page for the exact host, then defaultPage.
    Response respond(const Request &request)
    {
        Handler h;
        Response page;
        bool hasPage = false;
        {
            QMutexLocker lock(&mutex);
            h = handler;
            const auto it = pages.constFind(request.host);
            if (it != pages.cend()) {
                page = *it;
                hasPage = true;
            }
        }
        if (h)
            return h(request);
        return hasPage ? page : defaultPage(request);
    }
};

// Lives on the server's thread: the listening socket and every connection.
class LocalServer::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    // Port 0 asks the system for any free port. A failed listen returns 0, which start() treats as
    // failure. Up to 256 connections may wait to be accepted.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        // Tests set an application proxy for the browser; the server itself never uses one.
        m_server->setProxy(QNetworkProxy::NoProxy);
        m_server->setMaxPendingConnections(256);
        connect(m_server, &QTcpServer::newConnection, this, [this] { acceptAll(); });
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

    // The socket keys are copied before the loop. Each socket is disconnected from this Worker
    // before abort(), so abort's "disconnected" signal cannot reach drop() and delete the socket a
    // second time.
    void shutDown()
    {
        if (m_server)
            m_server->close();
        const auto sockets = m_connections.keys();
        for (QTcpSocket *socket : sockets) {
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
        m_connections.clear();
    }

private:
    // The buffer holds received bytes not yet consumed as requests. closing is set once an answer
    // that ends the connection has been written; from then on, further bytes are ignored.
    struct Connection {
        QByteArray buffer;
        bool answering = false;  // a delayed answer is pending: read no further request yet
        bool closing = false;
    };

    // Bytes that arrived before readyRead was connected would raise no new signal, so they are
    // read at once.
    void acceptAll()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            m_connections.insert(socket, Connection{});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
            if (socket->bytesAvailable() > 0)
                readFrom(socket);
        }
    }

    // remove() returns 0 for a socket already gone (for example after shutDown), so no socket is
    // scheduled for deletion twice. deleteLater is used because this runs inside the socket's own
    // signal.
    void drop(QTcpSocket *socket)
    {
        if (m_connections.remove(socket))
            socket->deleteLater();
    }

    void readFrom(QTcpSocket *socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        it->buffer += socket->readAll();
        serveBuffered(socket);
    }

    // Answers every complete request in the connection's buffer, in order.
    void serveBuffered(QTcpSocket *socket)
    {
        for (;;) {
            auto it = m_connections.find(socket);
            if (it == m_connections.end() || it->answering || it->closing)
                return;
            QByteArray &buffer = it->buffer;
            // Empty lines before a request line are to be ignored.
            while (buffer.startsWith("\r\n"))
                buffer.remove(0, 2);
            // Without a blank line yet, the head is still arriving; more than MaxHeadSize bytes of
            // it gets 431.
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                if (buffer.size() > MaxHeadSize)
                    refuse(socket, 431);
                return;
            }
            Request request;
            if (!parseHead(buffer.left(headEnd), request)) {
                refuse(socket, 400);
                return;
            }
            // Chunked bodies are not decoded; such a request is still recorded, then refused with
            // 411.
            if (!request.header("Transfer-Encoding").isEmpty()) {
                record(request);
                refuse(socket, 411);
                return;
            }
            bool lengthOk = true;
            const QByteArray lengthText = request.header("Content-Length").trimmed();
            // A missing Content-Length means no body. Text that does not parse as a number, such
            // as "6x", sets lengthOk to false, and the request gets 400.
            const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
            if (!lengthOk || length < 0 || length > MaxBodySize) {
                refuse(socket, 400);
                return;
            }
            // The total is the head, plus 4 bytes for the blank line, plus the body.
            const qsizetype total = headEnd + 4 + length;
            if (buffer.size() < total)
                return;  // the body is still on its way
            request.body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, total);
            answer(socket, request);
        }
    }

    // The head arrives without its final CR LF CR LF. The request line must split on single spaces
    // into exactly three words, so a double space fails. A header line with no colon, or with the
    // colon first, fails too. Three target forms are handled: an absolute address (a proxy
    // request), the authority form for CONNECT, and a plain path, which takes its host from the
    // Host header.
    static bool parseHead(const QByteArray &head, Request &request)
    {
        const QList<QByteArray> lines = head.split('\n');
        request.requestLine = lines.first();
        if (request.requestLine.endsWith('\r'))
            request.requestLine.chop(1);
        const QList<QByteArray> words = request.requestLine.split(' ');
        if (words.size() != 3 || words[0].isEmpty() || words[1].isEmpty()
            || !words[2].startsWith("HTTP/"))
            return false;
        request.method = words[0];
        request.target = words[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return false;
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        for (const auto &h : std::as_const(request.headers)) {
            if (h.first.compare("Host", Qt::CaseInsensitive) == 0) {
                // The value exactly as sent: only the blanks after the colon are not part of it.
                request.hostHeader = h.second;
                break;
            }
        }
        const qsizetype scheme = request.target.indexOf("://");
        if (scheme > 0 && !request.target.startsWith('/')) {
            request.proxied = true;
            const qsizetype authorityStart = scheme + 3;
            qsizetype pathStart = request.target.size();
            for (char stop : {'/', '?', '#'}) {
                const qsizetype at = request.target.indexOf(stop, authorityStart);
                if (at >= 0 && at < pathStart)
                    pathStart = at;
            }
            request.host = hostOfAuthority(request.target.mid(authorityStart, pathStart - authorityStart));
            request.path = request.target.mid(pathStart);
        } else if (request.method == "CONNECT") {
            request.host = hostOfAuthority(request.target);
        } else {
            request.host = hostOfAuthority(request.hostHeader);
            request.path = request.target;
        }
        if (request.path.isEmpty() && request.method != "CONNECT")
            request.path = "/";
        return true;
    }

    // The request is appended under the lock, then requestReceived is queued onto the owner's
    // thread. owner is checked again inside the lambda, because the object may be destroyed before
    // the queued call runs.
    void record(const Request &request)
    {
        QPointer<LocalServer> owner;
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->requests.append(request);
            owner = m_shared->owner;
        }
        if (owner) {
            QMetaObject::invokeMethod(owner, [owner, request] {
                if (owner)
                    emit owner->requestReceived(request);
            }, Qt::QueuedConnection);
        }
    }

    // Recording comes first, so a refused CONNECT still appears in requests().
    void answer(QTcpSocket *socket, const Request &request)
    {
        record(request);
        if (request.method == "CONNECT") {
            // No TLS here: a tunnel is refused, and the browser shows its own error page.
            refuse(socket, 405);
            return;
        }
        const Response response = m_shared->respond(request);
        const bool keepAlive = wantsKeepAlive(request);
        if (response.delayMs <= 0) {
            write(socket, request, response, keepAlive);
            return;
        }
        // While answering is set, serveBuffered reads no further pipelined request, which keeps
        // the answers in order. The timer's context is the socket, so the callback does not run
        // once the socket is deleted. After writing, the callback resumes any requests that were
        // buffered meanwhile.
        m_connections[socket].answering = true;
        QTimer::singleShot(response.delayMs, socket, [this, socket, request, response, keepAlive] {
            auto it = m_connections.find(socket);
            if (it == m_connections.end())
                return;
            it->answering = false;
            write(socket, request, response, keepAlive);
            serveBuffered(socket);
        });
    }

    // Connection and Proxy-Connection are joined with a comma and lowercased, and "close" in
    // either wins. An HTTP/1.0 request with no such headers yields "," and therefore closes.
    // HTTP/1.1 stays open by default.
    static bool wantsKeepAlive(const Request &request)
    {
        const QByteArray connection = (request.header("Connection") + ',' + request.header("Proxy-Connection")).toLower();
        if (connection.contains("close"))
            return false;
        if (request.requestLine.endsWith("HTTP/1.0"))
            return connection.contains("keep-alive");
        return true;
    }

    // The status line always says HTTP/1.1, and the extra headers go first. Content-Length always
    // gives the body's size, including for HEAD, where the body itself is left out.
    void write(QTcpSocket *socket, const Request &request, const Response &response, bool keepAlive)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        bool hasCacheControl = false;
        for (const auto &h : response.headers) {
            out += h.first + ": " + h.second + "\r\n";
            hasCacheControl = hasCacheControl || h.first.compare("Cache-Control", Qt::CaseInsensitive) == 0;
        }
        // Every navigation and every reload must reach the server to be seen.
        if (!hasCacheControl)
            out += "Cache-Control: no-store\r\n";
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        out += "\r\n";
        if (request.method != "HEAD")
            out += response.body;
        socket->write(out);
        if (!keepAlive)
            closeAfterWrite(socket);
    }

    // Always closes the connection. For 400 the body is "400 Bad Request\n", which is 16 bytes.
    void refuse(QTcpSocket *socket, int status)
    {
        const QByteArray body = QByteArray::number(status) + ' ' + reasonPhrase(status) + '\n';
        socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                      + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        closeAfterWrite(socket);
    }

    // Setting closing and clearing the buffer make serveBuffered ignore any request that was
    // pipelined after this one.
    void closeAfterWrite(QTcpSocket *socket)
    {
        auto it = m_connections.find(socket);
        if (it != m_connections.end()) {
            it->closing = true;
            it->buffer.clear();
        }
        // Sends what is queued, then closes; "disconnected" then drops the connection.
        socket->disconnectFromHost();
    }

    std::shared_ptr<Shared> m_shared;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, Connection> m_connections;
};

// The registration lets Request travel through queued signal connections such as requestReceived.
LocalServer::LocalServer(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<LocalServer::Request>();
    m_shared->owner = this;
}

// Only a started server has a thread. The blocking call runs shutDown and the delete on the
// Worker's thread, where the sockets live; only then is the thread stopped and joined.
LocalServer::~LocalServer()
{
    if (m_thread) {
        Worker *worker = m_worker;
        QMetaObject::invokeMethod(worker, [worker] {
            worker->shutDown();
            delete worker;
        }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
}

// A second call does not restart the server; it repeats the first call's result. Capturing port by
// reference is sound here because the blocking call returns only after listen() has finished.
bool LocalServer::start()
{
    if (m_thread)
        return m_port != 0;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("LocalServer"));
    m_worker = new Worker(m_shared);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    Worker *worker = m_worker;
    quint16 port = 0;
    QMetaObject::invokeMethod(worker, [worker, &port] { port = worker->listen(); }, Qt::BlockingQueuedConnection);
    m_port = port;
    return m_port != 0;
}

// Uses m_port, so before start() this gives port 0.
QByteArray LocalServer::proxyAddress() const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port);
}

QString LocalServer::directUrl(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void LocalServer::setHandler(Handler handler)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->handler = std::move(handler);
}

// The key is lowercased to match Request::host. Request::host carries no port, so a key with a
// port would match no request.
void LocalServer::setPage(const QByteArray &host, const Response &response)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->pages.insert(host.toLower(), response);
}

void LocalServer::setPage(const QByteArray &host, const QByteArray &html)
{
    Response response;
    response.body = html;
    setPage(host, response);
}

QByteArray LocalServer::htmlEscape(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The host and path are escaped before going into the markup; tests look for
// "<title>shop.test</title>".
LocalServer::Response LocalServer::defaultPage(const Request &request)
{
    const QByteArray host = htmlEscape(request.host);
    Response response;
    response.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + host
        + "</title></head>\n<body><h1 id=\"host\">" + host + "</h1>\n<p id=\"path\">"
        + htmlEscape(request.path) + "</p></body></html>\n";
    return response;
}

QList<LocalServer::Request> LocalServer::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests;
}

int LocalServer::requestCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return int(m_shared->requests.size());
}

// The argument is lowercased, because recorded hosts are always lowercase.
QList<LocalServer::Request> LocalServer::requestsFor(const QByteArray &host) const
{
    const QByteArray wanted = host.toLower();
    QList<Request> found;
    QMutexLocker lock(&m_shared->mutex);
    for (const Request &r : std::as_const(m_shared->requests)) {
        if (r.host == wanted)
            found.append(r);
    }
    return found;
}

void LocalServer::clearRequests()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->requests.clear();
}

// qWaitFor runs the caller's event loop while polling, so queued requestReceived emissions and the
// caller's own socket writes proceed meanwhile. Returns false on timeout.
bool LocalServer::waitForRequests(int count, int timeoutMs) const
{
    return QTest::qWaitFor([this, count] { return requestCount() >= count; }, timeoutMs);
}
