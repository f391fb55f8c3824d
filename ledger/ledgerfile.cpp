#include "ledger/ledgerfile.h"

#include "platform/db/connectionstring.h"
#include "platform/db/dbconnection.h"
#include "platform/db/sqlite.h"
#include "platform/errors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace LedgerFile {

namespace {

// Closes the handle when it goes out of scope.
struct Handle {
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

void openKeyed(Handle &handle, const QString &path, const QString &key, int flags)
{
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &handle.db, flags, nullptr) != SQLITE_OK)
        Sqlite::fail(handle.db);
    const QByteArray bytes = key.toUtf8();
    if (sqlite3_key(handle.db, bytes.constData(), int(bytes.size())) != SQLITE_OK)
        Sqlite::fail(handle.db);
    sqlite3_busy_timeout(handle.db, 5000);
    // Proves the key: a wrong one or a file that is no database fails here.
    Sqlite::Statement probe(handle.db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    probe.step();
}

void syncFile(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncDirectoryOf(const QString &path)
{
    syncFile(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
}

QString temporaryBeside(const QString &target, const char *purpose)
{
    QTemporaryFile file(target + QLatin1String(purpose) + QStringLiteral("-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        throw TendroError(QStringLiteral("无法在 %1 写入文件：%2")
                              .arg(QFileInfo(target).absolutePath(), file.errorString()));
    return file.fileName();
}

} // namespace

QString defaultPassword()
{
    return QStringLiteral("mtqorevaxb");
}

QString passwordOf(const QString &connectionString)
{
    return ConnectionString::parse(connectionString).password;
}

QString databaseOf(const QString &connectionString)
{
    return ConnectionString::parse(connectionString).dataSource;
}

QString withPassword(const QString &connectionString, const QString &password)
{
    const ConnectionString parts = ConnectionString::parse(connectionString);
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ConnectionString::quoteValue(parts.dataSource)
         + QStringLiteral(";Jet OLEDB:Database Password=") + ConnectionString::quoteValue(password)
         + QStringLiteral(";Persist Security Info=False");
}

void verify(const QString &path, const QString &key)
{
    if (!QFileInfo(path).isFile())
        throw TendroError(QStringLiteral("文件 %1 不存在。").arg(path));
    Handle handle;
    openKeyed(handle, path, key, SQLITE_OPEN_READONLY);
    Sqlite::Statement check(handle.db, QStringLiteral("PRAGMA quick_check"));
    if (!check.step() || check.value(0).toString() != QLatin1String("ok"))
        throw TendroError(QStringLiteral("文件 %1 已损坏。").arg(path));
    for (const QString &table : {QStringLiteral("EShop"), QStringLiteral("Vorn")}) {
        Sqlite::Statement find(handle.db,
                               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
        find.bind(1, table);
        find.step();
        if (find.value(0).toLongLong() == 0)
            throw TendroError(QStringLiteral("文件 %1 不是购物纪录的数据库：缺少表 %2。").arg(path, table));
    }
}

void backup(const QString &source, const QString &key, const QString &target)
{
    const QString temporary = temporaryBeside(target, ".backup");
    try {
        {
            Handle from;
            openKeyed(from, source, key, SQLITE_OPEN_READONLY);
            Handle to;
            openKeyed(to, temporary, key, SQLITE_OPEN_READWRITE);
            sqlite3_backup *copy = sqlite3_backup_init(to.db, "main", from.db, "main");
            if (!copy)
                Sqlite::fail(to.db);
            // All pages in one step: the source stays read-locked from the first page to the
            // last, so the copy shows one moment of the database.
            int rc = sqlite3_backup_step(copy, -1);
            while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                sqlite3_sleep(50);
                rc = sqlite3_backup_step(copy, -1);
            }
            sqlite3_backup_finish(copy);
            if (rc != SQLITE_DONE)
                Sqlite::fail(to.db);
        }
        syncFile(temporary, O_RDONLY);
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            throw TendroError(QStringLiteral("无法写入文件 %1：%2").arg(target, QString::fromLocal8Bit(strerror(errno))));
        syncDirectoryOf(target);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

QString restore(const QString &backupFile, const QString &key, const QString &target)
{
    verify(backupFile, key);
    const QString journal = target + QStringLiteral("-journal");
    if (QFileInfo(journal).size() > 0)
        throw TendroError(QStringLiteral("数据库 %1 正在使用中，无法恢复。").arg(target));
    const QString temporary = temporaryBeside(target, ".restore");
    const QString kept = target + QStringLiteral(".replaced-")
                       + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    try {
        QFile::remove(temporary);
        backup(backupFile, key, temporary);
        verify(temporary, key);
        if (QFileInfo::exists(target)) {
            // A second name for the old file: it stays whole whatever happens next.
            if (::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) != 0
                && !QFile::copy(target, kept))
                throw TendroError(QStringLiteral("无法保留原来的数据库 %1。").arg(target));
        }
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            throw TendroError(QStringLiteral("无法替换数据库 %1：%2").arg(target, QString::fromLocal8Bit(strerror(errno))));
        syncDirectoryOf(target);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    return kept;
}

void changePassword(TDbConnection &connection, const QString &password)
{
    const QString updated = withPassword(connection.connectionString(), password);
    sqlite3 *db = connection.handle();
    const QByteArray key = password.toUtf8();
    if (sqlite3_rekey(db, key.constData(), int(key.size())) != SQLITE_OK)
        Sqlite::fail(db);
    connection.setConnectionString(updated);
}

} // namespace LedgerFile
