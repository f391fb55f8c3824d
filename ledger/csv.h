#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 has them: fields holding a comma, a double quote or a line
// break are enclosed in double quotes with the quote doubled inside; records end in CRLF. Files
// are UTF-8 and begin with a byte-order mark so that spreadsheet programs read Chinese.
namespace Csv {

QString field(const QString &value);
QByteArray write(const QList<QStringList> &records);

struct Parsed {
    QList<QStringList> records;
    QList<int> lines;  // the line of the file each record starts on, from 1
    QString error;     // empty when the whole file was read
};

// Reads UTF-8 text with or without a byte-order mark; lines may end in CRLF or LF alone.
// A file that is no UTF-8 or holds an unclosed or stray quote gives an error in Chinese.
Parsed parse(const QByteArray &bytes);

} // namespace Csv
