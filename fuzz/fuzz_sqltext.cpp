// The translation of the true and false literals on any statement text.

#include "fuzzcheck.h"

#include "platform/db/sqltext.h"

namespace {

// The keywords are ASCII words; a text that holds neither in any ASCII case has nothing to
// translate.
bool mayHoldLiteral(const QString &sql)
{
    QByteArray folded;
    folded.reserve(sql.size());
    for (const QChar c : sql)
        folded += c.unicode() < 0x80 ? char(QChar::toLower(c.unicode())) : '\x80';
    return folded.contains("true") || folded.contains("false");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &sql : {Fuzz::utf8(data, size), Fuzz::utf16(data, size)}) {
        const QString translated = SqlText::translateBooleanLiterals(sql);
        if (!mayHoldLiteral(sql))
            FUZZ_CHECK(translated == sql);
        FUZZ_CHECK(translated.size() <= sql.size());
        // The digits put in for the words make no new words, so a second pass changes nothing.
        FUZZ_CHECK(SqlText::translateBooleanLiterals(translated) == translated);
    }
    return 0;
}
