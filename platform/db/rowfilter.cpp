#include "platform/db/rowfilter.h"

#include "platform/db/sqltext.h"
#include "platform/errors.h"

namespace {

[[noreturn]] void malformed(const QString &text)
{
    throw TendroError(QStringLiteral("The filter cannot be understood: %1").arg(text));
}

void skipBlanks(const QString &text, qsizetype &i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
}

QString readName(const QString &text, qsizetype &i)
{
    if (i < text.size() && text[i] == QLatin1Char('[')) {
        const qsizetype end = text.indexOf(QLatin1Char(']'), i);
        if (end < 0)
            malformed(text);
        const QString name = text.mid(i + 1, end - i - 1);
        i = end + 1;
        return name;
    }
    const qsizetype start = i;
    while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_')))
        ++i;
    return text.mid(start, i - start);
}

QVariant readValue(const QString &text, qsizetype &i)
{
    if (i < text.size() && text[i] == QLatin1Char('\'')) {
        QString value;
        for (++i;; ++i) {
            if (i >= text.size())
                malformed(text);
            if (text[i] == QLatin1Char('\'')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    ++i;
                    continue;
                }
                ++i;
                return value;
            }
            value += text[i];
        }
    }
    const qsizetype start = i;
    while (i < text.size() && !text[i].isSpace())
        ++i;
    bool ok = false;
    const double number = text.mid(start, i - start).toDouble(&ok);
    if (!ok)
        malformed(text);
    return number;
}

bool isNumber(const QVariant &v)
{
    const int id = v.typeId();
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Double;
}

} // namespace

RowFilter RowFilter::parse(const QString &text)
{
    RowFilter filter;
    qsizetype i = 0;
    skipBlanks(text, i);
    if (i == text.size())
        return filter;
    filter.fieldName = readName(text, i);
    skipBlanks(text, i);
    if (filter.fieldName.isEmpty() || i >= text.size() || text[i] != QLatin1Char('='))
        malformed(text);
    ++i;
    skipBlanks(text, i);
    filter.value = readValue(text, i);
    skipBlanks(text, i);
    if (i != text.size())
        malformed(text);
    return filter;
}

bool RowFilter::matches(const QVariant &stored) const
{
    return isEmpty() || sameStoredValue(stored, value);
}

QString RowFilter::equals(const QString &field, const QString &value)
{
    return field + QLatin1Char('=') + SqlText::quoted(value);
}

bool sameStoredValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return false;
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
        return a.toLongLong() == b.toLongLong();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    if (isNumber(a) != isNumber(b)) {
        // A number compared with text: equal when the text reads as that number.
        const QVariant &number = isNumber(a) ? a : b;
        bool ok = false;
        const double other = (isNumber(a) ? b : a).toString().trimmed().toDouble(&ok);
        return ok && other == number.toDouble();
    }
    return a.toString() == b.toString();
}
