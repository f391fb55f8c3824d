#include "platform/db/dbconnection.h"

#include "platform/db/connectionstring.h"
#include "platform/db/sqlite.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a statement waits for a lock held by another process before it fails.
constexpr int kBusyTimeoutMs = 5000;

// Opens an existing file with `password` as its key and proves the key by reading the schema:
// a wrong key or a file that is no database fails here, before anything is written.
sqlite3 *openKeyed(const QString &path, const QString &password)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    // The engine would wait for ever on a named pipe for bytes that never come.
    struct stat status {};
    if (::stat(file.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw TendroError(QStringLiteral("%1 不是普通文件").arg(path));
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw TendroError(message);
    }
    try {
        const QByteArray key = password.toUtf8();
        if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
            Sqlite::fail(db);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        Sqlite::Statement probe(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        probe.step();
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

// Makes a new directory entry survive a power loss, as the rows soon posted into the file will.
void syncDirectoryOf(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TDbConnection::TDbConnection(QObject *parent)
    : QObject(parent)
{
}

TDbConnection::~TDbConnection()
{
    discardBackgroundOpen();
    close();
}

void TDbConnection::open()
{
    if (m_db)
        return;
    Opened opened;
    if (m_backgroundOpen.valid()) {
        opened = m_backgroundOpen.get();
        if (opened.connectionString != m_connectionString || opened.schema != m_schema) {
            if (opened.db)
                sqlite3_close(opened.db);
            opened = openFile(m_connectionString, m_schema);
        }
    } else {
        opened = openFile(m_connectionString, m_schema);
    }
    if (!opened.db) {
        m_openError = opened.error;
        throw TendroError(opened.error);
    }
    m_db = opened.db;
    m_openError.clear();
    emit connectedChanged(true);
}

void TDbConnection::openInBackground()
{
    if (m_db || m_backgroundOpen.valid())
        return;
    m_backgroundOpen = std::async(std::launch::async, &TDbConnection::openFile, m_connectionString, m_schema);
}

void TDbConnection::discardBackgroundOpen()
{
    if (!m_backgroundOpen.valid())
        return;
    const Opened opened = m_backgroundOpen.get();
    if (opened.db)
        sqlite3_close(opened.db);
}

TDbConnection::Opened TDbConnection::openFile(const QString &connectionString, const QStringList &schema)
{
    Opened opened;
    opened.connectionString = connectionString;
    opened.schema = schema;
    try {
        const ConnectionString target = ConnectionString::parse(connectionString);
        if (!QFileInfo::exists(target.dataSource) && !QFileInfo(target.dataSource).isSymLink())
            createDatabase(target.dataSource, target.password, schema);
        sqlite3 *db = openKeyed(target.dataSource, target.password);
        try {
            // The default rollback journal with a full sync at each commit: a post that has
            // returned survives a crash of the process or of the machine.
            Sqlite::execute(db, QStringLiteral("PRAGMA synchronous=FULL"));
            layOutIfEmpty(db, schema);
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        opened.db = db;
    } catch (const TendroError &error) {
        opened.error = error.text();
    }
    return opened;
}

void TDbConnection::createDatabase(const QString &path, const QString &password, const QStringList &schema)
{
    QTemporaryFile file(path + QStringLiteral(".new-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        throw TendroError(QStringLiteral("Cannot create the database file %1: %2").arg(path, file.errorString()));
    const QString temporary = file.fileName();
    file.close();
    try {
        sqlite3 *db = openKeyed(temporary, password);
        try {
            layOutIfEmpty(db, schema);
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
        // Never replaces a file: if another process created one meanwhile, that one is used.
        if (!QFile::rename(temporary, path) && !QFileInfo::exists(path))
            throw TendroError(QStringLiteral("Cannot create the database file %1").arg(path));
        syncDirectoryOf(path);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    QFile::remove(temporary);
}

void TDbConnection::layOutIfEmpty(sqlite3 *db, const QStringList &schema)
{
    if (schema.isEmpty())
        return;
    Sqlite::Statement count(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    count.step();
    if (count.value(0).toLongLong() != 0)
        return;
    Sqlite::execute(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const QString &statement : schema)
            Sqlite::execute(db, statement);
        Sqlite::execute(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void TDbConnection::close()
{
    if (!m_db)
        return;
    const QList<TDbConnectionClient *> clients = m_clients;
    for (TDbConnectionClient *client : clients)
        client->connectionClosing();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    emit connectedChanged(false);
}

bool TDbConnection::readOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

sqlite3 *TDbConnection::handle() const
{
    if (m_db)
        return m_db;
    if (!m_openError.isEmpty())
        throw TendroError(m_openError);
    throw TendroError(QStringLiteral("The database connection is not open"));
}

void TDbConnection::attach(TDbConnectionClient *client)
{
    if (!m_clients.contains(client))
        m_clients.append(client);
}

void TDbConnection::detach(TDbConnectionClient *client)
{
    m_clients.removeAll(client);
}

void TDbConnection::execute(const QString &sql)
{
    Sqlite::execute(handle(), sql);
}

int TDbConnection::changes() const
{
    return sqlite3_changes(handle());
}

qint64 TDbConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle());
}
