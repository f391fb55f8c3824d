#pragma once

#include <QString>

class TDbConnection;

// The purchase database as a whole file: copies, replacement and its key. The key is the
// password of the connection string; every file here is encrypted with it.
namespace LedgerFile {

// The password every installation shares until its user chooses one.
QString defaultPassword();
QString passwordOf(const QString &connectionString);
QString databaseOf(const QString &connectionString);
// The same connection string with another password.
QString withPassword(const QString &connectionString, const QString &password);

// Opens `path` with `key` and checks that it is an intact purchase database (both tables).
// Throws TendroError: the engine's text when the key does not fit or the file is no
// database, a sentence in Chinese when a table is missing or the file is damaged.
void verify(const QString &path, const QString &key);

// Writes a consistent copy of the database `source` to `target`, encrypted with the same key.
// The copy is read inside one read transaction of its own, so a writer elsewhere can neither
// tear it nor be torn; it is written under a temporary name beside `target` and renamed into
// place only when complete. Throws TendroError; `target` is then as it was.
void backup(const QString &source, const QString &key, const QString &target);

// Replaces the database `target` by the copy `backupFile`, after verify() found it fit. The
// replaced file is kept beside it as "<target>.replaced-yyyyMMdd-HHmmss" (returned), and the
// new one takes its place by one rename, so `target` is always the old file or the new one.
// The caller closes its connections first. Throws TendroError with nothing replaced.
QString restore(const QString &backupFile, const QString &key, const QString &target);

// Encrypts the open database with `password` from now on and makes the connection use it.
// Throws TendroError with the engine's text; the key is then unchanged.
void changePassword(TDbConnection &connection, const QString &password);

} // namespace LedgerFile
