#include "platform/db/sqltext.h"

namespace SqlText {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Index just past the quoted part that starts at `from` with `open` and ends with `close`; a
// doubled closing character inside stands for itself. An unterminated part runs to the end.
qsizetype skipQuoted(const QString &sql, qsizetype from, QChar close)
{
    qsizetype i = from + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (i + 1 < sql.size() && sql[i + 1] == close && close != QLatin1Char(']')) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

bool isAsciiWord(QStringView word)
{
    for (const QChar c : word) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

qsizetype skipComment(const QString &sql, qsizetype from)
{
    if (sql.mid(from, 2) == QLatin1String("--")) {
        const qsizetype end = sql.indexOf(QLatin1Char('\n'), from);
        return end < 0 ? sql.size() : end + 1;
    }
    const qsizetype end = sql.indexOf(QLatin1String("*/"), from + 2);
    return end < 0 ? sql.size() : end + 2;
}

} // namespace

QString translateBooleanLiterals(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            end = skipQuoted(sql, i, c);
        else if (c == QLatin1Char('['))
            end = skipQuoted(sql, i, QLatin1Char(']'));
        else if (sql.mid(i, 2) == QLatin1String("--") || sql.mid(i, 2) == QLatin1String("/*"))
            end = skipComment(sql, i);
        else if (isWordChar(c)) {
            while (end < sql.size() && isWordChar(sql[end]))
                ++end;
            const QStringView word = QStringView(sql).mid(i, end - i);
            // The keywords are ASCII: a caseless compare alone would also take the long s
            // (U+017F) for an s and make "falſe" a literal.
            const bool ascii = isAsciiWord(word);
            if (ascii && word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('1');
                i = end;
                continue;
            }
            if (ascii && word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('0');
                i = end;
                continue;
            }
        }
        out += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

QString formatNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");  // never "-0"
    return QString::number(value, 'g', 15);
}

QString quoted(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString quotedName(const QString &name)
{
    QString text = name;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace SqlText
