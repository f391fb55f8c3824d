#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

constexpr int ConnectTimeoutMs = 2000;
constexpr int AnswerTimeoutMs = 10000;
// A command line is a few words; anything much larger is no start of this program.
constexpr quint32 MaxMessageSize = 1 << 20;

QString canonicalHome(const QString &home)
{
    const QFileInfo info(home);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

SingleInstance::SingleInstance(const QString &home, QObject *parent)
    : QObject(parent)
    // The same home reached through a link or a trailing separator is the same home.
    , m_name(QStringLiteral("tendro-")
             + QString::fromLatin1(QCryptographicHash::hash(canonicalHome(home).toUtf8(), QCryptographicHash::Sha256)
                                       .toHex()
                                       .left(32)))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim(const QStringList &arguments)
{
    // Two programs started at the same moment must not both find nobody and both listen.
    QLockFile lock(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    lock.setStaleLockTime(30000);
    const bool locked = lock.tryLock(AnswerTimeoutMs);
    if (handOff(arguments))
        return false;
    // Nobody answers: a name left by a program that crashed is cleared first.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        delete m_server;
        m_server = nullptr;
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (locked)
        lock.unlock();
    return true;
}

bool SingleInstance::handOff(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << arguments;
    }
    QByteArray frame;
    {
        QDataStream out(&frame, QIODevice::WriteOnly);
        out << quint32(message.size());
    }
    socket.write(frame + message);
    // The running program answers once it has the whole command line; without the answer this
    // start goes on by itself rather than lose the search.
    if (!socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(AnswerTimeoutMs))
            return false;
    }
    return socket.read(1) == "1";
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            QByteArray frame = socket->peek(4);
            if (frame.size() < 4)
                return;
            quint32 size = 0;
            QDataStream in(frame);
            in >> size;
            if (size > MaxMessageSize) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < qint64(4 + size))
                return;
            socket->read(4);
            QStringList arguments;
            QDataStream stream(socket->read(size));
            stream >> arguments;
            if (stream.status() != QDataStream::Ok || arguments.isEmpty()) {
                socket->abort();
                return;
            }
            if (m_accepting && !m_accepting()) {
                socket->abort();
                return;
            }
            socket->write("1");
            socket->flush();
            socket->disconnectFromServer();
            emit argumentsReceived(arguments);
        });
    }
}
