// The connection string parser on any text, and the quoting it offers to whoever builds one.

#include "fuzzcheck.h"

#include "platform/db/connectionstring.h"
#include "platform/errors.h"

namespace {

QString build(const QString &dataSource, const QString &password)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ConnectionString::quoteValue(dataSource)
        + QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=")
        + ConnectionString::quoteValue(password);
}

// A string built from parsed or arbitrary values gives those values back.
void checkRoundTrip(const QString &dataSource, const QString &password)
{
    const QString text = build(dataSource, password);
    ConnectionString parsed;
    try {
        parsed = ConnectionString::parse(text);
    } catch (const TendroError &) {
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(parsed.dataSource == dataSource);
    FUZZ_CHECK(parsed.password == password);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::utf8(data, size);
    try {
        const ConnectionString parsed = ConnectionString::parse(text);
        FUZZ_CHECK(!parsed.dataSource.isEmpty());
        FUZZ_CHECK(parsed.provider.compare(u"Microsoft.Jet.OLEDB.4.0", Qt::CaseInsensitive) == 0);
        checkRoundTrip(parsed.dataSource, parsed.password);
    } catch (const TendroError &error) {
        FUZZ_CHECK(!error.text().isEmpty());
    }

    // The input itself as a value: a file name or password may hold anything.
    if (!text.isEmpty())
        checkRoundTrip(text, text);
    return 0;
}
