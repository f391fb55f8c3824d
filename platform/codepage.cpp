#include "platform/codepage.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

// Qt hands both names to ICU. "GBK" is ICU's table of Windows code page 936, the one the
// program's files and shop addresses were made with: 0x80 is the euro sign there. GB18030
// agrees with it on every character a Chinese user types and reaches the rest of Unicode
// through four-byte sequences. They differ only in the euro sign (A2 E3 in GB18030), which
// is mended below so files keep the single byte 0x80, and in some eighty private-use code
// points to which code page 936 gives two-byte codes that GB18030 spends on real characters
// (FE50 is U+2E81 there); those keep their four-byte GB18030 form, so they survive a file too.

namespace Cp936 {

namespace {

constexpr char16_t EuroSign = 0x20AC;
constexpr char EuroByte = '\x80';
constexpr QStringConverter::Flags ConverterFlags = QStringConverter::Flag::Stateless;

// A lone surrogate is no character at all; the encoders would turn it into a substitute
// byte, so it becomes the replacement character first.
QString withoutLoneSurrogates(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result += c;
            result += text[++i];
        } else if (c.isSurrogate()) {
            result += QChar::ReplacementCharacter;
        } else {
            result += c;
        }
    }
    return result;
}

QByteArray encodeGb18030(QStringView text)
{
    QStringEncoder encoder("GB18030", ConverterFlags);
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QByteArray encodeValidLossless(QStringView text)
{
    if (!text.contains(QChar(EuroSign)))
        return encodeGb18030(text);
    QByteArray result;
    qsizetype start = 0;
    for (qsizetype at; (at = text.indexOf(QChar(EuroSign), start)) >= 0; start = at + 1) {
        result += encodeGb18030(text.sliced(start, at - start));
        result += EuroByte;
    }
    result += encodeGb18030(text.sliced(start));
    return result;
}

QByteArray charRef(char32_t codePoint)
{
    return "&#" + QByteArray::number(codePoint) + ';';
}

bool inRange(uchar b, uchar low, uchar high)
{
    return b >= low && b <= high;
}

// Length of the GB18030 character at `i`, 0 when the bytes end inside it. 0x80 stands alone
// (the euro sign). Mirrors ICU's resynchronisation: a lead byte that starts no valid
// sequence is one bad character by itself, and the byte after it is read afresh.
qsizetype sequenceLength(const uchar *data, qsizetype i, qsizetype n)
{
    const uchar lead = data[i];
    if (lead <= 0x80 || lead == 0xFF)
        return 1;
    if (i + 1 >= n)
        return 0;
    const uchar second = data[i + 1];
    if (!inRange(second, 0x30, 0x39))
        return inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFE) ? 2 : 1;
    if (i + 2 >= n)
        return 0;
    if (!inRange(data[i + 2], 0x81, 0xFE))
        return 1;
    if (i + 3 >= n)
        return 0;
    return inRange(data[i + 3], 0x30, 0x39) ? 4 : 1;
}

QString decodeGb18030(QByteArrayView bytes)
{
    QStringDecoder decoder("GB18030", ConverterFlags);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

} // namespace

QByteArray encodeWithCharRefs(QStringView text)
{
    QStringEncoder encoder("GBK", ConverterFlags);
    Q_ASSERT(encoder.isValid());
    QByteArray whole = encoder.encode(text);
    if (!encoder.hasError() && text.isValidUtf16())
        return whole;

    // Rare: go character by character so only the characters the code page lacks change.
    QByteArray result;
    for (const char32_t codePoint : text.toUcs4()) {
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (surrogate) {
            result += charRef(QChar::ReplacementCharacter);
            continue;
        }
        // A fresh encoder each time: the error flag of a used one cannot be cleared. Not
        // QString::fromUcs4: it takes U+FEFF for a byte order mark and drops it unreported.
        QStringEncoder single("GBK", ConverterFlags);
        const QByteArray bytes = single.encode(QStringView(QChar::fromUcs4(codePoint)));
        result += single.hasError() ? charRef(codePoint) : bytes;
    }
    return result;
}

QByteArray encodeLossless(QStringView text)
{
    if (text.isValidUtf16())
        return encodeValidLossless(text);
    return encodeValidLossless(withoutLoneSurrogates(text));
}

QString decode(QByteArrayView bytes)
{
    // GB18030 has no single-byte 0x80, so each euro byte is handed to the decoder as the
    // euro sign's GB18030 sequence. A sequence cut off by the end of the bytes becomes one
    // replacement character instead of vanishing.
    static const QByteArray euroInGb18030 = encodeGb18030(u"\u20AC");
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    QByteArray mended;
    qsizetype copied = 0; // bytes before this are in `mended` already
    qsizetype i = 0;
    while (i < n) {
        const qsizetype length = sequenceLength(data, i, n);
        if (length == 0)
            break;
        if (data[i] == 0x80) {
            mended.append(bytes.sliced(copied, i - copied));
            mended.append(euroInGb18030);
            copied = i + 1;
        }
        i += length;
    }
    QString result;
    if (copied == 0) {
        result = decodeGb18030(bytes.first(i));
    } else {
        mended.append(bytes.sliced(copied, i - copied));
        result = decodeGb18030(mended);
    }
    if (i < n)
        result += QChar::ReplacementCharacter;
    return result;
}

bool canEncode(QStringView text)
{
    if (!text.isValidUtf16())
        return false;
    QStringEncoder encoder("GBK", ConverterFlags);
    Q_ASSERT(encoder.isValid());
    // The conversion runs only when its result becomes a byte array.
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError();
}

} // namespace Cp936
