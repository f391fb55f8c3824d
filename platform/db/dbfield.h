#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// What a column holds, as the record code reads and writes it. Taken from the column's
// declared type: ...INT... whole number, ...BOOL... boolean, ...DATE.../...TIME... date,
// REAL/FLOAT/DOUBLE/NUMERIC/DECIMAL/CURRENCY/MONEY number, BLOB bytes, anything else text.
enum class FieldType { Text, Integer, Float, Boolean, Date, Blob };

FieldType fieldTypeOfDeclaration(const QString &declaredType);

// The dataset whose current record a field reads and writes.
class FieldStore {
public:
    virtual QVariant fieldValue(int index) const = 0;
    // Throws TendroError when the dataset cannot take the value now (not editing, read-only).
    virtual void setFieldValue(int index, const QVariant &value) = 0;
    virtual void fieldPropertiesChanged() {}

protected:
    ~FieldStore() = default;
};

// One column of a dataset, standing on its current record.
//
// Stored forms: a date is the Julian day number of its midnight (a REAL such as 2461021.5, so
// that the difference of two dates is a number of days); a boolean is 1 or 0; NULL is allowed
// everywhere. Reads of NULL give empty text, false, 0 and an invalid QDate.
class TField {
public:
    TField(FieldStore *store, int index, const QString &name, FieldType type, bool readOnly = false);

    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int index() const { return m_index; }
    // The key that the database assigns: never written by the program.
    bool readOnly() const { return m_readOnly; }

    QVariant value() const;
    bool isNull() const;
    // Text: a date as yyyy-MM-dd, a number in general form with up to 15 significant digits,
    // a boolean as True or False.
    QString asString() const;
    bool asBoolean() const;
    // A fractional number is rounded to the nearest whole number.
    qint64 asInteger() const;
    double asFloat() const;
    QDate asDate() const;

    // Each write throws TendroError for a value the field cannot take (saying in Chinese what
    // form is expected), and keeps the old value. Empty text, or a date text of only blanks and
    // separators (what an empty edit mask hands over), writes NULL to a non-text field.
    void setAsString(const QString &text);
    void setAsBoolean(bool value);
    void setAsInteger(qint64 value);
    void setAsFloat(double value);
    // An invalid date writes NULL.
    void setAsDate(const QDate &date);
    void clear();

    // The input mask that bound edit controls apply to this field (e.g. "!9999\-!99\-!99;1; ").
    const QString &editMask() const { return m_editMask; }
    void setEditMask(const QString &mask);

    // Conversions of one stored value of this field, for rows other than the current one.
    QString textOf(const QVariant &stored) const;

private:
    void write(const QVariant &stored);

    FieldStore *m_store;
    int m_index;
    QString m_name;
    FieldType m_type;
    bool m_readOnly;
    QString m_editMask;
};

// The conversions behind TField, usable on any stored value.
namespace FieldValue {

double julianDayOf(const QDate &date);
QDate dateOf(const QVariant &stored);
QString textOf(const QVariant &stored, FieldType type);
bool booleanOf(const QVariant &stored);
qint64 integerOf(const QVariant &stored);
double floatOf(const QVariant &stored);
// The stored form of `text` for a field of `type`; throws TendroError when it is not one.
QVariant fromText(const QString &text, FieldType type);

} // namespace FieldValue
