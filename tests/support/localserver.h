#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QThread;

// A small HTTP/1.1 server on 127.0.0.1 that is also an HTTP proxy, for tests and benchmarks
// that must not reach the internet. Point Qt WebEngine at it (see proxyAddress()) and every
// shop host, real or made up, lands here; the server sees the absolute address of each
// navigation exactly as the browser puts it on the wire.
//
// The server runs on a thread of its own, so it keeps answering while the test's thread
// blocks (waiting for a child process, printing, a modal loop). Handlers run on that thread.
class LocalServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray requestLine;  // the first line as received, without CR LF
        QByteArray hostHeader;   // the Host header's value as received; empty when absent
        QByteArray method;
        QByteArray target;       // the second word of the request line
        QByteArray host;         // lower case, without port: from an absolute target, else Host
        QByteArray path;         // path and query as received, at least "/"
        bool proxied = false;    // the target was an absolute address (a proxy request)
        QList<QPair<QByteArray, QByteArray>> headers;  // in order, as received
        QByteArray body;

        // The first header of that name (case-insensitive), or an empty array.
        QByteArray header(const QByteArray &name) const;
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;  // extra headers
        int delayMs = 0;  // hold the answer back this long (a slow server)
    };

    using Handler = std::function<Response(const Request &)>;

    explicit LocalServer(QObject *parent = nullptr);
    ~LocalServer() override;

    // Listens on 127.0.0.1 on a free port. False when that fails.
    bool start();
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT": the value for --proxy-server.
    QByteArray proxyAddress() const;
    // The address of `path` on this server, reached directly (not through the proxy).
    QString directUrl(const QString &path = QStringLiteral("/")) const;

    // Chooses every answer; runs on the server's thread. Without a handler, the pages set with
    // setPage() are served, and defaultPage() for every other host.
    void setHandler(Handler handler);
    // Serves `response` for every request to `host` (case-insensitive, without port).
    void setPage(const QByteArray &host, const Response &response);
    void setPage(const QByteArray &host, const QByteArray &html);

    // A small HTML page that names the host (in the title and a heading) and the path.
    static Response defaultPage(const Request &request);
    static QByteArray htmlEscape(const QByteArray &text);

    QList<Request> requests() const;
    int requestCount() const;
    // The requests for one host, in order of arrival.
    QList<Request> requestsFor(const QByteArray &host) const;
    void clearRequests();
    // Spins the caller's event loop until at least `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 30000) const;

signals:
    // Emitted on the thread that owns the server object, after the request was recorded.
    void requestReceived(const LocalServer::Request &request);

private:
    struct Shared;
    class Worker;
    friend class Worker;

    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
    quint16 m_port = 0;
};

Q_DECLARE_METATYPE(LocalServer::Request)
