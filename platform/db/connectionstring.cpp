#include "platform/db/connectionstring.h"

#include "platform/errors.h"

#include <QList>
#include <QPair>

namespace {

const QLatin1String kProvider("Microsoft.Jet.OLEDB.4.0");

[[noreturn]] void malformed(const QString &text, qsizetype at)
{
    throw TendroError(QStringLiteral("The connection string is malformed at position %1: %2")
                          .arg(at + 1)
                          .arg(text));
}

// Reads a quoted value starting at `i` (on the quote); leaves `i` on the ';' or end after it.
QString readQuoted(const QString &text, qsizetype &i)
{
    const QChar quote = text[i];
    QString value;
    ++i;
    for (;;) {
        if (i >= text.size())
            malformed(text, i);
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                value += quote;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        value += text[i++];
    }
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && text[i] != QLatin1Char(';'))
        malformed(text, i);
    return value;
}

QList<QPair<QString, QString>> readPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    qsizetype i = 0;
    for (;;) {
        while (i < text.size() && (text[i].isSpace() || text[i] == QLatin1Char(';')))
            ++i;  // blanks and empty parts, as after a trailing ';'
        if (i >= text.size())
            return pairs;
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semicolon >= 0 && semicolon < eq))
            malformed(text, i);
        const QString name = text.mid(i, eq - i).trimmed();
        if (name.isEmpty())
            malformed(text, i);
        i = eq + 1;
        while (i < text.size() && text[i].isSpace())
            ++i;
        QString value;
        if (i < text.size() && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            value = readQuoted(text, i);
        } else {
            const qsizetype end = semicolon < 0 ? text.size() : semicolon;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        pairs.append({name, value});
    }
}

} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    bool hasProvider = false;
    bool hasDataSource = false;
    for (const auto &[name, value] : readPairs(text)) {
        const QString key = name.simplified();
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0) {
            result.provider = value;
            hasProvider = true;
        } else if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0) {
            result.dataSource = value;
            hasDataSource = true;
        } else if (key.compare(QLatin1String("Jet OLEDB:Database Password"), Qt::CaseInsensitive) == 0) {
            result.password = value;
        }
        // Other settings (Persist Security Info, ...) change nothing here.
    }
    if (!hasProvider || result.provider.compare(kProvider, Qt::CaseInsensitive) != 0)
        throw TendroError(QStringLiteral("Provider cannot be found: \"%1\". Only %2 is supported")
                              .arg(result.provider, kProvider));
    if (!hasDataSource || result.dataSource.isEmpty())
        throw TendroError(QStringLiteral("The connection string names no Data Source"));
    return result;
}

QString ConnectionString::quoteValue(const QString &value)
{
    const bool safe = !value.contains(QLatin1Char(';')) && value == value.trimmed()
        && !value.startsWith(QLatin1Char('"')) && !value.startsWith(QLatin1Char('\''));
    if (safe)
        return value;
    QString text = value;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
