#include "app/goodshistory.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/filestore.h"

#include <QDir>

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// An entry is one line of the file: a line break inside it would split it into several on the
// next start, and a NUL would end the file there and lose every later entry.
QString asOneLine(QString entry)
{
    for (QChar &c : entry) {
        if (isLineBreak(c) || c.isNull())
            c = u' ';
    }
    return entry;
}

} // namespace

QStringList ParseGoodsHistory(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    // CR and LF never occur inside a multi-byte character of the code page, so the text can be
    // decoded as a whole and split afterwards.
    const QString text = Cp936::decode(bytes);

    QStringList entries;
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && !isLineBreak(text[end]))
            ++end;
        entries.append(text.sliced(begin, end - begin));
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++end;
        begin = end + 1;
    }
    return entries;
}

QByteArray FormatGoodsHistory(const QStringList &entries)
{
    QByteArray bytes;
    for (const QString &entry : entries) {
        // GB18030 gives the code page 936 bytes for every character that code page holds and
        // still carries the others, so no entry is lost on the next start.
        bytes += Cp936::encodeLossless(asOneLine(entry));
        bytes += "\r\n";
    }
    return bytes;
}

QStringList LoadGoodsHistory(const QString &path)
{
    const FileStore::Contents file = FileStore::read(path);
    if (!file.error.isEmpty())
        throw TendroError(QStringLiteral("无法读取商品记录文件 %1：%2").arg(nativePath(path), file.error));
    return ParseGoodsHistory(file.bytes);
}

void SaveGoodsHistory(const QString &path, const QStringList &entries)
{
    const QString error = FileStore::replace(path, FormatGoodsHistory(entries));
    if (!error.isEmpty())
        throw TendroError(QStringLiteral("无法写入商品记录文件 %1：%2").arg(nativePath(path), error));
}
