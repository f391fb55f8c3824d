// The goods history loader on whatever bytes the history file may hold.

#include "fuzzcheck.h"

#include "app/goodshistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList entries = ParseGoodsHistory(Fuzz::bytes(data, size));
    for (const QString &entry : entries) {
        FUZZ_CHECK(!entry.contains(u'\r') && !entry.contains(u'\n') && !entry.contains(QChar(0)));
        FUZZ_CHECK(entry.isValidUtf16());
    }
    // What was loaded survives a save and the next load unchanged.
    FUZZ_CHECK(ParseGoodsHistory(FormatGoodsHistory(entries)) == entries);
    return 0;
}
