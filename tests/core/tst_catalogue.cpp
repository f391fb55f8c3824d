#include "search/catalogue.h"
#include "search/hosts.h"

#include <QSet>
#include <QTest>

class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsAndEngines();
    void everyAddress();
    void partnerEntryAddress_data();
    void partnerEntryAddress();
};

void TestCatalogue::initTestCase()
{
    FillCatalogue();
    FillCatalogue(); // a second fill replaces, never appends
}

void TestCatalogue::rowsAndEngines()
{
    QCOMPARE(ShopCatalogue.size(), 38);
    QCOMPARE(MusicEngines.size(), 2);
    QCOMPARE(MusicEngines[0].Name, u"雅虎音乐"_qs);
    QCOMPARE(MusicEngines[1].Name, u"百度音乐"_qs);
    QVERIFY(MusicEngines[0].Selected && MusicEngines[1].Selected);

    QCOMPARE(ShopCatalogue[0].Name, u"卓越亚马逊"_qs);
    QCOMPARE(ShopCatalogue[36].Name, u"英文_Google_Product_Search "_qs);
    QCOMPARE(ShopCatalogue[37].Name, u"麦考林-麦网"_qs);
    QCOMPARE(ShopCatalogue[8].SearchUrl, u"2URL"_qs);
    QCOMPARE(ShopCatalogue[18].SearchUrl, u"1URL"_qs);

    QString charsets;
    QStringList categories;
    for (qsizetype i = 0; i < ShopCatalogue.size(); ++i) {
        const TEShop &shop = ShopCatalogue[i];
        QCOMPARE(FindShop(shop.Name), int(i));
        QVERIFY(!shop.Category.isEmpty());
        charsets += QLatin1Char(shop.Charset);
        if (!categories.contains(shop.Category))
            categories.append(shop.Category);
    }
    QString expectedCharsets(38, u'G');
    for (const int row : {0, 9, 18, 20, 23, 29, 31, 35, 36, 37})
        expectedCharsets[row] = u'U';
    expectedCharsets[21] = expectedCharsets[22] = u'W';
    QCOMPARE(charsets, expectedCharsets);
    QCOMPARE(categories, (QStringList{u"网上商城"_qs, u"网络拍卖"_qs, u"网上书店"_qs, u"电脑数码"_qs,
                                      u"数卡商店"_qs, u"音像制品"_qs, u"台湾网店"_qs, u"美国购物"_qs,
                                      u"网上药店"_qs, u"Google购物搜索"_qs}));
    QCOMPARE(FindShop(u"英文_Google_Product_Search"_qs), -1);
}

void TestCatalogue::everyAddress()
{
    const auto isMarker = [](const QString &url) { return url == u"1URL"_qs || url == u"2URL"_qs; };
    QSet<QString> homes;
    QStringList searchUrls;
    for (const TEShop &shop : std::as_const(ShopCatalogue)) {
        homes.insert(shop.HomeUrl);
        QVERIFY2(shop.HomeUrl.startsWith(u"http://"_qs), qPrintable(shop.HomeUrl));
        if (!isMarker(shop.SearchUrl))
            searchUrls.append(shop.SearchUrl);
    }
    QCOMPARE(homes.size(), ShopCatalogue.size());
    for (const TMusicEngine &engine : std::as_const(MusicEngines)) {
        QVERIFY(engine.HomeUrl.startsWith(u"http://"_qs));
        QVERIFY(!engine.HomeUrl.mid(7).contains(u'/'));
        QVERIFY(engine.SearchUrl.startsWith(engine.HomeUrl + u'/'));
        searchUrls.append(engine.SearchUrl);
    }
    QCOMPARE(searchUrls.size(), 36 + 2);
    for (const QString &url : std::as_const(searchUrls)) {
        QVERIFY2(url.startsWith(u"http://"_qs) && url.endsWith(u'='), qPrintable(url));
        QVERIFY2(!url.contains(u' '), qPrintable(url));
    }

    // The two redirect rows carry a second, plain address whose last parameter takes the keyword.
    QCOMPARE(ShopCatalogue[1].SearchUrl,
             u"http://"_qs + QString::fromUtf16(Hosts::ShopHosts[1].search)
                 + u"/transfer/transfer.aspx?from=J-6705518&backurl=http://"_qs
                 + QString::fromUtf16(Hosts::DangdangResult) + u"/search.aspx?key="_qs);
    QCOMPARE(ShopCatalogue[33].SearchUrl,
             ShopCatalogue[33].HomeUrl + u"/Union/Redirect.aspx?Source=95312&Url="_qs
                 + ShopCatalogue[33].HomeUrl + u"/Product/Product_TSearch.aspx?ProductName="_qs);
    QCOMPARE(ShopCatalogue[2].HomeUrl, u"http://"_qs + QString::fromUtf16(Hosts::ShopHosts[2].home)
                                           + u"/mall/index.shtml"_qs);
}

void TestCatalogue::partnerEntryAddress_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("entryHead"); // empty: the home address itself

    for (int row = 0; row < 38; ++row) {
        QString head;
        if (row == 1) {
            head = u"http://"_qs + QString::fromUtf16(Hosts::ShopHosts[1].search)
                + u"/transfer/transfer.aspx?from=J-6705518&backurl="_qs;
        } else if (row == 33) {
            head = u"http://"_qs + QString::fromUtf16(Hosts::ShopHosts[33].home)
                + u"/Union/Redirect.aspx?Source=95312&Url="_qs;
        }
        QTest::addRow("row %d", row) << row << head;
    }
}

void TestCatalogue::partnerEntryAddress()
{
    QFETCH(int, row);
    QFETCH(QString, entryHead);
    const QString home = ShopCatalogue[row].HomeUrl;
    QCOMPARE(PartnerEntryAddress(home), entryHead + home);
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
