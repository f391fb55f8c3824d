// The code page 936 conversions, the keyword encoder and the three address builders on any
// bytes and any UTF-16 text, lone surrogates included.

#include "fuzzcheck.h"

#include "platform/codepage.h"
#include "search/addresses.h"
#include "search/catalogue.h"

namespace {

QString withLoneSurrogatesReplaced(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result += text[i];
            result += text[++i];
        } else {
            result += text[i].isSurrogate() ? QChar(QChar::ReplacementCharacter) : text[i];
        }
    }
    return result;
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool hasPrivateUse(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000)
            return true;
    }
    return false;
}

int hexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The keyword encoder's output uses only the characters an address query carries as they are,
// and reads back to the very bytes it was given.
void checkKeyword(const QByteArray &keyword)
{
    const QByteArray encoded = EncodeKeyword(keyword);
    QByteArray decoded;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            FUZZ_CHECK(i + 2 < encoded.size());
            const int high = hexValue(encoded[i + 1]);
            const int low = hexValue(encoded[i + 2]);
            FUZZ_CHECK(high >= 0 && low >= 0);
            decoded += char(high * 16 + low);
            i += 2;
        } else {
            FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
            decoded += c;
        }
    }
    FUZZ_CHECK(decoded == keyword);
}

void checkConversions(const QString &text)
{
    // Files lose nothing: only what is no character at all changes.
    FUZZ_CHECK(Cp936::decode(Cp936::encodeLossless(text)) == withLoneSurrogatesReplaced(text));

    const QByteArray withRefs = Cp936::encodeWithCharRefs(text);
    const bool encodable = Cp936::canEncode(text);
    if (!text.isValidUtf16())
        FUZZ_CHECK(!encodable);
    if (isAscii(text))
        FUZZ_CHECK(withRefs == text.toLatin1());
    if (encodable) {
        if (!text.contains(u'&'))
            FUZZ_CHECK(!withRefs.contains('&'));
        // Code page 936 gives some private-use characters the codes that GB18030 decodes to
        // real ones; every other character reads back as itself.
        if (!hasPrivateUse(text))
            FUZZ_CHECK(Cp936::decode(withRefs) == text);
    } else {
        FUZZ_CHECK(withRefs.contains("&#"));
    }
}

void checkAddresses(int shop, int engine, const QString &keyword)
{
    const TEShop &row = ShopCatalogue.at(shop);
    const QString search = SearchAddress(shop, keyword);
    // The embedded browser gets the keyword escaped, except on the listing that takes it typed.
    if (row.SearchUrl != u"2URL") {
        for (const QChar c : search)
            FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() < 0x7F);
    }
    const QString external = ExternalAddress(shop, keyword);
    if (row.Charset == 'U')
        FUZZ_CHECK(external == search);
    FUZZ_CHECK(MusicAddress(engine, keyword).endsWith(keyword));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FillCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    FUZZ_CHECK(Cp936::decode(bytes).isValidUtf16());
    checkKeyword(bytes);

    const int shop = size > 0 ? data[0] % ShopCatalogue.size() : 0;
    const int engine = size > 0 ? data[0] % MusicEngines.size() : 0;
    for (const QString &text : {Fuzz::utf8(data, size), Fuzz::utf16(data, size)}) {
        checkConversions(text);
        checkAddresses(shop, engine, text);
    }
    return 0;
}
