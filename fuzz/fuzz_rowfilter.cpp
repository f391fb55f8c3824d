// The filter text of the record tables on any text, and the filters the program builds.
//
// Input: any text; split at its first NUL it also gives a field name and a value for a built
// filter.

#include "fuzzcheck.h"

#include "platform/db/rowfilter.h"
#include "platform/errors.h"

#include <cmath>

namespace {

bool isPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    }
    return true;
}

void checkParsed(const RowFilter &filter)
{
    if (filter.isEmpty())
        return;
    // The value a filter names passes it, unless it is a number that equals nothing.
    const QVariant &value = filter.value;
    const bool nan = value.typeId() == QMetaType::Double && std::isnan(value.toDouble());
    FUZZ_CHECK(filter.matches(value) == !nan);
    FUZZ_CHECK(!filter.matches(QVariant()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::utf8(data, size);
    try {
        checkParsed(RowFilter::parse(text));
    } catch (const TendroError &error) {
        FUZZ_CHECK(!error.text().isEmpty());
    }

    const qsizetype nul = text.indexOf(QChar(0));
    const QString field = nul < 0 ? QStringLiteral("EShopName") : text.first(nul);
    const QString value = nul < 0 ? text : text.sliced(nul + 1);
    if (isPlainName(field)) {
        RowFilter built;
        try {
            built = RowFilter::parse(RowFilter::equals(field, value));
        } catch (const TendroError &) {
            FUZZ_CHECK(false);
        }
        FUZZ_CHECK(built.fieldName == field);
        FUZZ_CHECK(built.value.typeId() == QMetaType::QString && built.value.toString() == value);
        FUZZ_CHECK(built.matches(value));
    }

    // Comparing stored values does not depend on the order.
    const QVariant number = qlonglong(text.size());
    FUZZ_CHECK(sameStoredValue(text, number) == sameStoredValue(number, text));
    return 0;
}
