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
    void everyRowWrittenOut_data();
    void everyRowWrittenOut();
    void musicEnginesWrittenOut();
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

// Every row as the user's shops know it, written out in full (hosts included), so that a
// slip of one character anywhere in the catalogue shows.
void TestCatalogue::everyRowWrittenOut_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<char>("charset");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("search");
    const auto row = [](int index, const char16_t *category, const char16_t *name, char charset,
                        const char16_t *home, const char16_t *search) {
        QTest::addRow("%d", index) << index << QString::fromUtf16(category) << QString::fromUtf16(name)
                                   << charset << QString::fromUtf16(home) << QString::fromUtf16(search);
    };
    row(0, u"网上商城", u"卓越亚马逊", 'U', u"http://www.amazon.cn",
        u"http://www.amazon.cn/search/search.asp?source=net18&searchWord=");
    row(1, u"网上商城", u"当当", 'G', u"http://www.dangdang.com",
        u"http://union.dangdang.com/transfer/transfer.aspx?from=J-6705518&backurl=http://search.dangdang.com/search.aspx?key=");
    row(2, u"网上商城", u"CCTV购物频道", 'G', u"http://www.cctv.com/mall/index.shtml",
        u"http://search.cctv.com/artsearch.do?key=");
    row(3, u"网上商城", u"八佰拜", 'G', u"http://www.800buy.com.cn",
        u"http://www.800buy.com.cn/cgi-bin/op/op_merch_search.cgi?manu_code=&begin_price=&end_price&key_word=");
    row(4, u"网上商城", u"新浪商城", 'G', u"http://mall.sina.com.cn/",
        u"http://mall.sina.com.cn/srh/newsearchlist.aspx?word=");
    row(5, u"网上商城", u"No5时尚广场", 'G', u"http://www.no5.com.cn/",
        u"http://www.no5.com.cn/goodssearch.asp?Keyword=");
    row(6, u"网络拍卖", u"淘宝", 'G', u"http://www.taobao.com",
        u"http://search1.taobao.com/browse/search_auction.htm?at_topsearch=0&q=");
    row(7, u"网上书店", u"互动出版网", 'G', u"http://www.china-pub.com",
        u"http://www.china-pub.com/search/power_search/power_search.aspx?key1=");
    row(8, u"电脑数码", u"神州数码 享购网", 'G', u"http://shop.digitalchina.com",
        u"2URL");
    row(9, u"网上书店", u"蔚蓝网络书店", 'U', u"http://www.wl.cn/",
        u"http://search.wl.cn/search.aspx?index=1&q=");
    row(10, u"网上书店", u"中国理论图书网", 'G', u"http://www.llbook.com.cn",
        u"http://www.llbook.com.cn/search/search_new.asp?action=1&searchkey=");
    row(11, u"数卡商店", u"联合购买网", 'G', u"http://www.unionbuy.cn",
        u"http://www.unionbuy.cn/productsearch.aspx?SSID=1&TypeID=&SearchKey=");
    row(12, u"数卡商店", u"云网", 'G', u"http://www.cncard.com/",
        u"http://www.cncard.com/help/searchproducts.asp?sTxt=");
    row(13, u"音像制品", u"音像商务网", 'G', u"http://www.yxsww.com/",
        u"http://www.yxsww.com/search.php?searchid=0&searchtype=name&searchkey=");
    row(14, u"电脑数码", u"新蛋网", 'G', u"http://www.newegg.com.cn",
        u"http://www.newegg.com.cn/Products/ProductQuery.aspx?searchtype=whole&keyword=");
    row(15, u"网络拍卖", u"阿里巴巴", 'G', u"http://china.alibaba.com/",
        u"http://search.china.alibaba.com/search/offer_search.htm?do=true&doSearchNews=true&catcount=10&keywords=");
    row(16, u"网上商城", u"TVSN电视购物", 'G', u"http://www.tvsn.com.cn/",
        u"http://www.tvsn.com.cn/search/searchresult.aspx?keywords=");
    row(17, u"网络拍卖", u"拍拍网", 'G', u"http://www.paipai.com",
        u"http://search.paipai.com/cgi-bin/comm_search?keywordtype=&searchType=goods&sClassid=&KeyWord=");
    row(18, u"网络拍卖", u"易趣网", 'U', u"http://www.eachnet.com",
        u"1URL");
    row(19, u"网上商城", u"国美电器", 'G', u"http://www.gome.com.cn",
        u"http://www.gome.com.cn/mall/searchok.jsp?Cid=70&Type=1&AreaSearch=&Keyword=");
    row(20, u"台湾网店", u"全买网", 'U', u"http://www.quanmai.com.tw/",
        u"http://www.quanmai.com.tw/search/search.asp?search_type=i&search_string=");
    row(21, u"美国购物", u"Amazon(亚马逊)", 'W', u"http://www.amazon.com",
        u"http://www.amazon.com/s/ref=br_ss_hs/102-3307585-9946541?platform=gurupa&url=index%3Dblended&keywords=");
    row(22, u"美国购物", u"ebay", 'W', u"http://www.ebay.com",
        u"http://search.ebay.com/search/search.dll?from=R40&satitle=");
    row(23, u"网上药店", u"北京京卫大药房网", 'U', u"http://www.jwdyf.com",
        u"http://www.jwdyf.com/search.php?keywords=");
    row(24, u"网上书店", u"大洋网", 'G', u"http://book.dayoo.com",
        u"http://book.dayoo.com/index.php?module=product&app=product&action=search&type=0&text=");
    row(25, u"网上书店", u"北京图书大厦", 'G', u"http://www.bjbb.com",
        u"http://www.bjbb.com/search/result.php?catalog=1&bookterm=bk_name&medterm=bk_name&stype=&skey=");
    row(26, u"网上商城", u"D1便利网", 'G', u"http://www.d1.com.cn",
        u"http://search.d1.com.cn/index.aspx?com=0&r=1&query=");
    row(27, u"网上药店", u"上海药房网", 'G', u"http://www.shyaofang.com",
        u"http://www.shyaofang.com/index.php/mall/products?searchtype=1&keys=");
    row(28, u"网上药店", u"金象大药房", 'G', u"http://www.jxdyf.com",
        u"http://search.jxdyf.com/product/search.aspx?searchtype=productname&producttype=0&searchword=");
    row(29, u"网上药店", u"盛生药房网", 'U', u"http://www.ssyaofang.com",
        u"http://www.ssyaofang.com/commonSearch.do?commonStr=");
    row(30, u"电脑数码", u"京东商城", 'G', u"http://www.360buy.com",
        u"http://search.360buy.com/Search?keyword=");
    row(31, u"网上商城", u"民生银行网上商城", 'U', u"http://shop.cmbc.com.cn",
        u"http://shop.cmbc.com.cn/SearchManage/SearchList.aspx?key=");
    row(32, u"网络拍卖", u"百度有啊", 'G', u"http://youa.baidu.com",
        u"http://youa.baidu.com/search/s?search_domain=1&category=0&keyword=");
    row(33, u"网上商城", u"红孩子", 'G', u"http://www.redbaby.com.cn",
        u"http://www.redbaby.com.cn/Union/Redirect.aspx?Source=95312&Url=http://www.redbaby.com.cn/Product/Product_TSearch.aspx?ProductName=");
    row(34, u"电脑数码", u"易迅网", 'G', u"http://www.51buy.com",
        u"http://www.51buy.com/Items/ItemQuery.aspx?Type=All&Cat=0&Key=");
    row(35, u"Google购物搜索", u"Google购物中文搜索", 'U', u"http://www.google.cn/gouwu",
        u"http://www.google.cn/products?q=");
    row(36, u"Google购物搜索", u"英文_Google_Product_Search ", 'U', u"http://www.google.com/products",
        u"http://www.google.com/products?aq=f&q=");
    row(37, u"网上商城", u"麦考林-麦网", 'U', u"http://www.m18.com",
        u"http://www.m18.com/Style/StyleSearch.aspx?QuickSearchType=a&QuickKeyword=");
}

void TestCatalogue::everyRowWrittenOut()
{
    QFETCH(int, index);
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(char, charset);
    QFETCH(QString, home);
    QFETCH(QString, search);
    QCOMPARE(ShopCatalogue.size(), 38);
    const TEShop &shop = ShopCatalogue.at(index);
    QCOMPARE(shop.Category, category);
    QCOMPARE(shop.Name, name);
    QCOMPARE(shop.Charset, charset);
    QCOMPARE(shop.HomeUrl, home);
    QCOMPARE(shop.SearchUrl, search);
}

void TestCatalogue::musicEnginesWrittenOut()
{
    QCOMPARE(MusicEngines.size(), 2);
    QCOMPARE(MusicEngines[0].Name, u"雅虎音乐"_qs);
    QCOMPARE(MusicEngines[0].HomeUrl, u"http://music.cn.yahoo.com"_qs);
    QCOMPARE(MusicEngines[0].SearchUrl,
             u"http://music.cn.yahoo.com/search?pid=ysearch&mimetype=all&source=ysearch_music_result_topsearch&p="_qs);
    QCOMPARE(MusicEngines[1].Name, u"百度音乐"_qs);
    QCOMPARE(MusicEngines[1].HomeUrl, u"http://mp3.baidu.com"_qs);
    QCOMPARE(MusicEngines[1].SearchUrl, u"http://mp3.baidu.com/m?f=ms&tn=baidump3&ct=134217728&lf=&rn=&lm=-1&word="_qs);
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
