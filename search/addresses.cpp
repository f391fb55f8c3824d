#include "search/addresses.h"

#include "platform/codepage.h"
#include "search/catalogue.h"
#include "search/hosts.h"

namespace {

bool isAsciiLetterOrDigit(uchar b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The keyword as a row's search address carries it: 'U' rows take UTF-8; every other row takes
// the code page 936 bytes, where a character that code page lacks travels as the numeric
// character reference a browser would submit in its place.
QString escapedKeyword(char charset, const QString &keyword)
{
    const QByteArray bytes = charset == 'U' ? keyword.toUtf8() : Cp936::encodeWithCharRefs(keyword);
    return QString::fromLatin1(EncodeKeyword(bytes));
}

QString listingAddress(const char16_t *host, const char16_t *head, const QString &keyword, const char16_t *tail)
{
    return QStringLiteral("http://") + QString::fromUtf16(host) + QString::fromUtf16(head) + keyword
        + QString::fromUtf16(tail);
}

// "1URL" takes the keyword as the calling builder prepared it; "2URL" always the keyword as
// typed.
QString buildAddress(const TEShop &row, const QString &preparedKeyword, const QString &typedKeyword)
{
    if (row.SearchUrl == u"1URL")
        return listingAddress(Hosts::Listing1, u"/search/", preparedKeyword, u"--0------basicsearch.html");
    if (row.SearchUrl == u"2URL")
        return listingAddress(Hosts::Listing2, u"/search_", typedKeyword, u"_all/");
    return row.SearchUrl + preparedKeyword;
}

} // namespace

QByteArray EncodeKeyword(QByteArrayView keyword)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(keyword.size() * 3);
    for (const char c : keyword) {
        const auto b = static_cast<uchar>(c);
        if (b == ' ') {
            result += '+';
        } else if (isAsciiLetterOrDigit(b)) {
            result += c;
        } else {
            result += '%';
            result += HexDigits[b >> 4];
            result += HexDigits[b & 0x0F];
        }
    }
    return result;
}

QString SearchAddress(int shop, const QString &keyword)
{
    const TEShop &row = ShopCatalogue.at(shop);
    return buildAddress(row, escapedKeyword(row.Charset, keyword), keyword);
}

QString ExternalAddress(int shop, const QString &keyword)
{
    const TEShop &row = ShopCatalogue.at(shop);
    const QString prepared = row.Charset == 'U' ? escapedKeyword(row.Charset, keyword) : keyword;
    return buildAddress(row, prepared, keyword);
}

QString MusicAddress(int engine, const QString &keyword)
{
    return MusicEngines.at(engine).SearchUrl + keyword;
}
