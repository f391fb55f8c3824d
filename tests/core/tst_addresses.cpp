#include "search/addresses.h"
#include "search/catalogue.h"
#include "search/hosts.h"

#include <QTest>

namespace {

enum class Builder { Search, External, Music };

QString searchUrl(int row)
{
    return ShopCatalogue.at(row).SearchUrl;
}

QString listing(const char16_t *host, const QString &path)
{
    return u"http://"_qs + QString::fromUtf16(host) + path;
}

const QString Mp3 = u"MP3 播放器"_qs;
const QString Mp3Gbk = u"MP3+%B2%A5%B7%C5%C6%F7"_qs;
const QString Mp3Utf8 = u"MP3+%E6%92%AD%E6%94%BE%E5%99%A8"_qs;
const QString Signs = u"a&b=c#d%e"_qs;
const QString SignsEscaped = u"a%26b%3Dc%23d%25e"_qs;
// Outside code page 936: a Hangul syllable and an emoji.
const QString Outside = u"书한\U0001F600"_qs;
const QString OutsideGbk = u"%CA%E9%26%2354620%3B%26%23128512%3B"_qs;
const QString OutsideUtf8 = u"%E4%B9%A6%ED%95%9C%F0%9F%98%80"_qs;

} // namespace

Q_DECLARE_METATYPE(Builder)

class TestAddresses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FillCatalogue(); }
    void encodeKeyword_data();
    void encodeKeyword();
    void builders_data();
    void builders();
};

void TestAddresses::encodeKeyword_data()
{
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<QByteArray>("escaped");

    QTest::newRow("space") << QByteArray("a b") << QByteArray("a+b");
    QTest::newRow("plus") << QByteArray("x+y") << QByteArray("x%2By");
    QTest::newRow("unreserved marks too") << QByteArray("a-b.c_d~e*") << QByteArray("a%2Db%2Ec%5Fd%7Ee%2A");
    QTest::newRow("query signs") << QByteArray("&=#%?/") << QByteArray("%26%3D%23%25%3F%2F");
    QTest::newRow("letters and digits") << QByteArray("AZaz09") << QByteArray("AZaz09");
    QTest::newRow("book in gbk") << QByteArray("\xCA\xE9") << QByteArray("%CA%E9");
    QTest::newRow("book in utf-8") << QByteArray("\xE4\xB9\xA6") << QByteArray("%E4%B9%A6");
    QTest::newRow("control and edge bytes") << QByteArrayLiteral("\0\t\x7F\x80\xFF") << QByteArray("%00%09%7F%80%FF");
    QTest::newRow("spaces at both ends") << QByteArray("  a ") << QByteArray("++a+");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestAddresses::encodeKeyword()
{
    QFETCH(QByteArray, keyword);
    QFETCH(QByteArray, escaped);
    QCOMPARE(EncodeKeyword(keyword), escaped);
}

void TestAddresses::builders_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("address");

    const auto add = [](const char *name, Builder builder, int index, const QString &keyword,
                        const QString &address) {
        QTest::newRow(name) << builder << index << keyword << address;
    };
    using enum Builder;

    // Row 0 'U', row 1 'G' through its redirect, row 21 'W', row 6 'G', row 9 'U'.
    add("U book", Search, 0, u"书"_qs, searchUrl(0) + u"%E4%B9%A6"_qs);
    add("G book in the nested address", Search, 1, u"书"_qs, searchUrl(1) + u"%CA%E9"_qs);
    add("W book as G", Search, 21, u"书"_qs, searchUrl(21) + u"%CA%E9"_qs);
    add("G mp3 player", Search, 6, Mp3, searchUrl(6) + Mp3Gbk);
    add("U mp3 player", Search, 9, Mp3, searchUrl(9) + Mp3Utf8);
    add("G euro is byte 0x80", Search, 6, u"€1"_qs, searchUrl(6) + u"%801"_qs);
    add("U signs", Search, 0, Signs, searchUrl(0) + SignsEscaped);
    add("G signs", Search, 6, Signs, searchUrl(6) + SignsEscaped);
    add("G spaces at both ends", Search, 6, u" 书 "_qs, searchUrl(6) + u"+%CA%E9+"_qs);
    add("G outside the code page", Search, 6, Outside, searchUrl(6) + OutsideGbk);
    add("W outside the code page", Search, 22, Outside, searchUrl(22) + OutsideGbk);
    add("U outside the code page", Search, 0, Outside, searchUrl(0) + OutsideUtf8);

    add("external U escaped", External, 9, Mp3, searchUrl(9) + Mp3Utf8);
    add("external G as typed", External, 6, Mp3, searchUrl(6) + Mp3);
    add("external W as typed", External, 21, u" 书 "_qs, searchUrl(21) + u" 书 "_qs);
    add("external G signs as typed", External, 1, Signs, searchUrl(1) + Signs);
    add("external G outside as typed", External, 6, Outside, searchUrl(6) + Outside);
    add("external U outside", External, 0, Outside, searchUrl(0) + OutsideUtf8);

    // "1URL" follows the row's charset ('U'); "2URL" always takes the keyword as typed.
    const QString list1Head = listing(Hosts::Listing1, u"/search/"_qs);
    const QString list1Tail = u"--0------basicsearch.html"_qs;
    const QString list2Head = listing(Hosts::Listing2, u"/search_"_qs);
    const QString list2Tail = u"_all/"_qs;
    add("1URL", Search, 18, u" 书 "_qs, list1Head + u"+%E4%B9%A6+"_qs + list1Tail);
    add("1URL external", External, 18, Signs, list1Head + SignsEscaped + list1Tail);
    add("2URL", Search, 8, u" MP3 播放器 "_qs, list2Head + u" MP3 播放器 "_qs + list2Tail);
    add("2URL signs", Search, 8, Signs, list2Head + Signs + list2Tail);
    add("2URL outside", Search, 8, Outside, list2Head + Outside + list2Tail);
    add("2URL external", External, 8, Mp3, list2Head + Mp3 + list2Tail);

    add("music", Music, 0, Mp3, MusicEngines[0].SearchUrl + Mp3);
    add("music signs and spaces", Music, 1, u" "_qs + Signs + u" "_qs,
        MusicEngines[1].SearchUrl + u" "_qs + Signs + u" "_qs);
    add("music outside", Music, 1, Outside, MusicEngines[1].SearchUrl + Outside);
}

void TestAddresses::builders()
{
    QFETCH(Builder, builder);
    QFETCH(int, index);
    QFETCH(QString, keyword);
    QFETCH(QString, address);

    switch (builder) {
    case Builder::Search:
        QCOMPARE(SearchAddress(index, keyword), address);
        break;
    case Builder::External:
        QCOMPARE(ExternalAddress(index, keyword), address);
        break;
    case Builder::Music:
        QCOMPARE(MusicAddress(index, keyword), address);
        break;
    }
}

QTEST_APPLESS_MAIN(TestAddresses)
#include "tst_addresses.moc"
