#include "platform/db/dbfield.h"

#include "platform/db/sqltext.h"
#include "platform/errors.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

FieldType fieldTypeOfDeclaration(const QString &declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (type.contains(QLatin1String("BOOL")) || type == QLatin1String("BIT") || type == QLatin1String("YESNO"))
        return FieldType::Boolean;
    if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")))
        return FieldType::Date;
    static const char *const numbers[] = {"REAL", "FLOA", "DOUB", "NUMERIC", "DECIMAL", "CURRENCY", "MONEY"};
    for (const char *number : numbers) {
        if (type.contains(QLatin1String(number)))
            return FieldType::Float;
    }
    if (type.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    return FieldType::Text;
}

namespace FieldValue {

namespace {

bool isNumber(const QVariant &stored)
{
    const int id = stored.typeId();
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Double
        || id == QMetaType::Bool;
}

// What the user reads when typed text does not fit the field: the text, what it should be and
// an example of the form. Ending in a bracket, the general error display adds no full stop.
[[noreturn]] void invalid(const QString &text, FieldType type)
{
    QString expected;
    switch (type) {
    case FieldType::Date: expected = QStringLiteral("不是有效的日期，请按“年-月-日”的形式输入 (例如 2024-03-05)"); break;
    case FieldType::Integer: expected = QStringLiteral("不是有效的整数 (例如 3)"); break;
    case FieldType::Boolean: expected = QStringLiteral("不是有效的是非值 (应为 true 或 false)"); break;
    default: expected = QStringLiteral("不是有效的数值 (例如 12.5)"); break;
    }
    throw TendroError(QStringLiteral("“%1”").arg(text) + expected);
}

bool onlySeparators(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('/') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

QDate parseDate(const QString &text)
{
    const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[-/.]")));
    if (parts.size() != 3)
        invalid(text, FieldType::Date);
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString part = parts[i].trimmed();
        numbers[i] = part.toInt(&ok);
        if (!ok || part.isEmpty() || !part.front().isDigit())
            invalid(text, FieldType::Date);
    }
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid() || numbers[0] < 1)
        invalid(text, FieldType::Date);
    return date;
}

} // namespace

double julianDayOf(const QDate &date)
{
    return double(date.toJulianDay()) - 0.5;
}

QDate dateOf(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (isNumber(stored))
        return QDate::fromJulianDay(qint64(std::floor(stored.toDouble() + 0.5)));
    // A date written as text by another tool: "2024-03-05" or "2024-03-05 00:00:00".
    return QDate::fromString(stored.toString().left(10), Qt::ISODate);
}

bool booleanOf(const QVariant &stored)
{
    if (stored.isNull())
        return false;
    if (isNumber(stored))
        return stored.toDouble() != 0;
    const QString text = stored.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text.toDouble() != 0;
}

double floatOf(const QVariant &stored)
{
    if (stored.isNull())
        return 0;
    if (isNumber(stored))
        return stored.toDouble();
    bool ok = false;
    const double value = stored.toString().trimmed().toDouble(&ok);
    if (!ok)
        invalid(stored.toString(), FieldType::Float);
    return value;
}

qint64 integerOf(const QVariant &stored)
{
    if (stored.isNull())
        return 0;
    if (stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int)
        return stored.toLongLong();
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool() ? 1 : 0;
    if (stored.typeId() != QMetaType::Double) {
        bool ok = false;
        const qint64 value = stored.toString().trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::llround(floatOf(stored));
}

QString textOf(const QVariant &stored, FieldType type)
{
    if (stored.isNull())
        return {};
    if (type == FieldType::Date) {
        const QDate date = dateOf(stored);
        return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : stored.toString();
    }
    if (type == FieldType::Boolean && isNumber(stored))
        return booleanOf(stored) ? QStringLiteral("True") : QStringLiteral("False");
    if (stored.typeId() == QMetaType::Double)
        return SqlText::formatNumber(stored.toDouble());
    return stored.toString();
}

QVariant fromText(const QString &text, FieldType type)
{
    if (type == FieldType::Text)
        return text;
    if (type == FieldType::Blob)
        return text.toUtf8();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (type == FieldType::Date && onlySeparators(trimmed)))
        return QVariant();
    bool ok = false;
    switch (type) {
    case FieldType::Integer: {
        const qint64 value = trimmed.toLongLong(&ok);
        if (!ok)
            invalid(text, FieldType::Integer);
        return value;
    }
    case FieldType::Float: {
        const double value = trimmed.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            invalid(text, FieldType::Float);
        return value;
    }
    case FieldType::Boolean: {
        static const QStringList yes = {QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("1"),
                                        QStringLiteral("t"), QStringLiteral("y"), QStringLiteral("-1")};
        static const QStringList no = {QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("0"),
                                       QStringLiteral("f"), QStringLiteral("n")};
        if (yes.contains(trimmed, Qt::CaseInsensitive))
            return qint64(1);
        if (no.contains(trimmed, Qt::CaseInsensitive))
            return qint64(0);
        invalid(text, FieldType::Boolean);
    }
    case FieldType::Date:
        return julianDayOf(parseDate(trimmed));
    default:
        return text;
    }
}

} // namespace FieldValue

TField::TField(FieldStore *store, int index, const QString &name, FieldType type, bool readOnly)
    : m_store(store)
    , m_index(index)
    , m_name(name)
    , m_type(type)
    , m_readOnly(readOnly)
{
}

QVariant TField::value() const
{
    return m_store->fieldValue(m_index);
}

bool TField::isNull() const
{
    return value().isNull();
}

QString TField::asString() const
{
    return FieldValue::textOf(value(), m_type);
}

bool TField::asBoolean() const
{
    return FieldValue::booleanOf(value());
}

qint64 TField::asInteger() const
{
    return FieldValue::integerOf(value());
}

double TField::asFloat() const
{
    return FieldValue::floatOf(value());
}

QDate TField::asDate() const
{
    return FieldValue::dateOf(value());
}

QString TField::textOf(const QVariant &stored) const
{
    return FieldValue::textOf(stored, m_type);
}

void TField::setAsString(const QString &text)
{
    write(FieldValue::fromText(text, m_type));
}

void TField::setAsBoolean(bool value)
{
    if (m_type == FieldType::Text)
        write(value ? QStringLiteral("True") : QStringLiteral("False"));
    else
        write(qint64(value ? 1 : 0));
}

void TField::setAsInteger(qint64 value)
{
    if (m_type == FieldType::Float || m_type == FieldType::Date)
        write(double(value));
    else
        write(m_type == FieldType::Text ? QVariant(QString::number(value)) : QVariant(value));
}

void TField::setAsFloat(double value)
{
    if (m_type == FieldType::Integer || m_type == FieldType::Boolean)
        write(qint64(std::llround(value)));
    else
        write(m_type == FieldType::Text ? QVariant(SqlText::formatNumber(value)) : QVariant(value));
}

void TField::setAsDate(const QDate &date)
{
    if (!date.isValid())
        write(QVariant());
    else if (m_type == FieldType::Text)
        write(date.toString(QStringLiteral("yyyy-MM-dd")));
    else
        write(FieldValue::julianDayOf(date));
}

void TField::clear()
{
    write(QVariant());
}

void TField::setEditMask(const QString &mask)
{
    if (mask == m_editMask)
        return;
    m_editMask = mask;
    m_store->fieldPropertiesChanged();
}

void TField::write(const QVariant &stored)
{
    if (m_readOnly)
        throw TendroError(QStringLiteral("Field '%1' cannot be modified").arg(m_name));
    m_store->setFieldValue(m_index, stored);
}
