#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reading and replacing the program's own files in its home directory.
namespace FileStore {

struct Contents {
    bool exists = false; // false for a missing file: no error
    QByteArray bytes;
    QString error;       // set when something is there but cannot be read
};

// Reads a whole file. Whatever is not a regular file (a directory, a named pipe, a device)
// counts as unreadable and is never waited on: a pipe left in place of a file cannot hold up
// the program.
Contents read(const QString &path);

// How far a replaced file is kept: through a crash of the system (the data reaches the disk
// before the new file takes the old one's name), or only through a crash of the program, for
// a file the program makes anew at every start, which need not wait for the disk.
enum class Keep { ThroughSystemCrash, ThroughProgramCrash };

// Replaces the file with `bytes`, or leaves the old one untouched: the bytes go to a new file
// beside it, every write is checked, and the new file takes the old one's name only when all
// of it is written. Returns the system's text of the first failure, or an empty string.
QString replace(const QString &path, QByteArrayView bytes, Keep keep = Keep::ThroughSystemCrash);

} // namespace FileStore
