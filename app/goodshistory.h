#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The goods history file: one entry per line, oldest first, 8-bit text in code page 936.

// Entries of the file's bytes: CR, LF or CR LF end a line; a final break gives no extra
// entry; the text ends at the first NUL.
QStringList ParseGoodsHistory(QByteArrayView bytes);

// The file's bytes: every entry followed by CR LF; an empty list gives nothing.
QByteArray FormatGoodsHistory(const QStringList &entries);

// Reads the file. Throws TendroError when it exists but cannot be read.
QStringList LoadGoodsHistory(const QString &path);

// Writes the file atomically. Throws TendroError when it cannot be written.
void SaveGoodsHistory(const QString &path, const QStringList &entries);
