#pragma once

#include <QString>
#include <QVariant>

// The filter a table applies to its rows: one comparison of a field with a value,
// "EShopName='name'" (a quote inside the name doubled: 'O''Brien') or "EShopID=3".
// Text is compared whole and exactly.
struct RowFilter {
    QString fieldName;  // empty: every row passes
    QVariant value;

    // Throws TendroError for a text of another form, naming the text.
    static RowFilter parse(const QString &text);

    bool isEmpty() const { return fieldName.isEmpty(); }
    bool matches(const QVariant &stored) const;

    // The filter text that selects `value` of `field` exactly, quotes doubled.
    static QString equals(const QString &field, const QString &value);
};

// Whether two stored values are the same for a filter or a master-detail link: numbers by
// value, anything else as text; NULL matches nothing.
bool sameStoredValue(const QVariant &a, const QVariant &b);
