#include "search/catalogue.h"
#include "usershops/currentshops.h"
#include "usershops/shopdirectory.h"
#include "usershops/shopfile.h"
#include "usershops/usershop.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace UserShops;

namespace {

UserShop shop(const QString &name, const QString &search, Charset charset = Charset::Utf8)
{
    return {name, QStringLiteral("网上商城"), QStringLiteral("http://shop.example/"), search, charset, {}, {}};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestUserShops : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FillCatalogue(); }

    void keywordTakesThePlaceholder_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("address");
        const int utf8 = int(Charset::Utf8), gbk = int(Charset::Gbk), gb18030 = int(Charset::Gb18030);
        QTest::newRow("query utf-8") << "http://s.example/find?q=%s&x=1" << utf8 << "MP3 播放器"
                                     << "http://s.example/find?q=MP3+%E6%92%AD%E6%94%BE%E5%99%A8&x=1";
        QTest::newRow("path utf-8: space as %20") << "https://s.example/w/%s/list" << utf8 << " MP3 播放器"
                                                  << "https://s.example/w/%20MP3%20%E6%92%AD%E6%94%BE%E5%99%A8/list";
        QTest::newRow("path keeps a typed plus apart") << "http://s.example/%s" << utf8 << "a+b c"
                                                       << "http://s.example/a%2Bb%20c";
        QTest::newRow("query gbk") << "http://s.example/s?k=%s" << gbk << "MP3 播放器"
                                   << "http://s.example/s?k=MP3+%B2%A5%B7%C5%C6%F7";
        QTest::newRow("gbk: character reference for what it lacks") << "http://s.example/s?k=%s" << gbk << "书🙂"
                                                                    << "http://s.example/s?k=%CA%E9%26%23128578%3B";
        QTest::newRow("gb18030 holds every character") << "http://s.example/s?k=%s" << gb18030 << "书🙂"
                                                       << "http://s.example/s?k=%CA%E9%950%852";
        QTest::newRow("marks that end a query") << "http://s.example/s?k=%s" << utf8 << "&=#%"
                                                << "http://s.example/s?k=%26%3D%23%25";
        QTest::newRow("other escapes stay") << "http://s.example/s?a=%3D&k=%s" << utf8 << "x"
                                            << "http://s.example/s?a=%3D&k=x";
        QTest::newRow("empty keyword") << "http://s.example/s?k=%s" << utf8 << "" << "http://s.example/s?k=";
    }

    void keywordTakesThePlaceholder()
    {
        QFETCH(QString, search);
        QFETCH(int, charset);
        QFETCH(QString, keyword);
        QFETCH(QString, address);
        QCOMPARE(searchAddress(shop(QStringLiteral("甲"), search, Charset(charset)), keyword), address);
    }

    void addressesAreChecked_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("query") << "https://s.example/s?q=%s" << true;
        QTest::newRow("path") << "http://s.example/w/%s" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://s.example/s?q=%s" << true;
        QTest::newRow("no placeholder") << "https://s.example/s?q=" << false;
        QTest::newRow("two placeholders") << "https://s.example/%s?q=%s" << false;
        QTest::newRow("ftp") << "ftp://s.example/%s" << false;
        QTest::newRow("javascript") << "javascript:alert('%s')" << false;
        QTest::newRow("file") << "file:///tmp/%s" << false;
        QTest::newRow("no host") << "http:///s?q=%s" << false;
        QTest::newRow("placeholder in the host") << "http://%s.example/" << false;
        QTest::newRow("placeholder as the user") << "http://%s@s.example/" << false;
        QTest::newRow("space") << "http://s.example/s?q=%s&a=b c" << false;
        QTest::newRow("relative") << "s.example/s?q=%s" << false;
    }

    void addressesAreChecked()
    {
        QFETCH(QString, search);
        QFETCH(bool, accepted);
        const QString reason = checkSearchAddress(search);
        QVERIFY2(reason.isEmpty() == accepted, qPrintable(reason));
    }

    void fileRoundTrip()
    {
        ShopFile file;
        file.shops << shop(QStringLiteral("京东 \"自营\""), QStringLiteral("https://s.example/s?q=%s"))
                   << UserShop{QStringLiteral("书店"), QStringLiteral(" 图书 "), QStringLiteral("http://b.example/"),
                               QStringLiteral("http://b.example/k/%s"), Charset::Gb18030,
                               QStringLiteral("https://b.example/help"), QStringLiteral("2026-12-12")};
        file.hidden << ShopCatalogue.at(36).Name << ShopCatalogue.at(6).Name; // row 36 ends in a space
        file.sets << ChoiceSet{QStringLiteral("数码"), false, {ShopCatalogue.at(30).Name, QStringLiteral("书店")}}
                  << ChoiceSet{QStringLiteral("\\听\""), true, {MusicEngines.at(1).Name}};
        file.last = ChoiceSet{QString(), false, {ShopCatalogue.at(36).Name}};

        ShopFile back;
        ParseError error;
        QVERIFY2(parseShopFile(formatShopFile(file), back, error), qPrintable(error.reason));
        QCOMPARE(back.shops, file.shops);
        QCOMPARE(back.hidden, file.hidden);
        QCOMPARE(back.sets, file.sets);
        QCOMPARE(back.last, file.last);
    }

    void handWrittenFile()
    {
        const QByteArray text = "\xEF\xBB\xBF# mine\r\n"
                                "version = 1\r\n"
                                "[shop]\r\n"
                                "  name =  当当 新  \r\n"
                                "category = 图书\r\n"
                                "home = http://d.example/\r\n"
                                "search = http://d.example/?key=%s\r\n"
                                "charset = gbk\r\n"
                                "; a remark\r\n"
                                "[hidden]\r\n"
                                "shop = \"英文_Google_Product_Search \"\r\n"
                                "[last]\r\n"
                                "mode = music\r\n"
                                "engine = 百度音乐\r\n";
        ShopFile file;
        ParseError error;
        QVERIFY2(parseShopFile(text, file, error), qPrintable(error.reason));
        QCOMPARE(file.shops.size(), 1);
        QCOMPARE(file.shops.first().name, u"当当 新"_qs);
        QCOMPARE(file.shops.first().charset, Charset::Gbk);
        QCOMPARE(file.hidden, QStringList{u"英文_Google_Product_Search "_qs});
        QVERIFY(file.last && file.last->music);
        QCOMPARE(file.last->items, QStringList{u"百度音乐"_qs});
    }

    void damagedFileIsDescribed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        const QByteArray head = "[shop]\nname = A\ncategory = C\nhome = http://a.example/\n";
        QTest::newRow("unknown section") << QByteArray("\n[shops]\n") << 2 << "段落";
        QTest::newRow("unclosed section") << QByteArray("[shop\n") << 1 << "]";
        QTest::newRow("no equals sign") << QByteArray("[hidden]\nshop\n") << 2 << "名称 = 值";
        QTest::newRow("key before any section") << QByteArray("name = A\n") << 1 << "段落之前";
        QTest::newRow("missing search") << head << 1 << "search";
        QTest::newRow("search without placeholder") << head + "search = http://a.example/?q=\n" << 5 << "%s";
        QTest::newRow("ftp home") << QByteArray("[shop]\nhome = ftp://a.example/\n") << 2 << "http";
        QTest::newRow("unknown charset") << head + "search = http://a.example/?q=%s\ncharset = big5\n" << 6 << "big5";
        QTest::newRow("repeated key") << QByteArray("[shop]\nname = A\nname = B\n") << 3 << "两次";
        QTest::newRow("same name twice") << head + "search = http://a.example/?q=%s\n" + head
                                                + "search = http://a.example/?q=%s\n"
                                         << 6 << "重复";
        QTest::newRow("open quote") << QByteArray("[hidden]\nshop = \"abc\n") << 2 << "引号";
        QTest::newRow("not utf-8") << QByteArray("[hidden]\nshop = \xCA\xE9\n") << 2 << "UTF-8";
        QTest::newRow("bad mode") << QByteArray("[set]\nname = x\nmode = all\n") << 3 << "mode";
        QTest::newRow("set without name") << QByteArray("\n[set]\nshop = A\n") << 2 << "name";
        QTest::newRow("newer version") << QByteArray("version = 2\n") << 1 << "版本";
    }

    void damagedFileIsDescribed()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, reason);
        ShopFile file;
        ParseError error;
        QVERIFY(!parseShopFile(text, file, error));
        QCOMPARE(error.line, line);
        QVERIFY2(error.reason.contains(reason), qPrintable(error.reason));
    }

    void damagedFileIsKeptAndReportedOnce()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("shops.ini"));
        const QByteArray damaged = "[shop]\nname = A\nnmae = B\n";
        writeAll(path, damaged);
        ShopDirectory directory(path);
        directory.load();
        const QString problem = directory.takeLoadProblem();
        QVERIFY2(problem.contains(u"第 3 行") && problem.contains(u"nmae"), qPrintable(problem));
        QVERIFY(directory.takeLoadProblem().isEmpty());
        // The built-in catalogue works on.
        QCOMPARE(directory.count(), 38);
        QCOMPARE(directory.matchName(ShopCatalogue.at(6).Name), QList<int>{6});
        QCOMPARE(directory.searchAddress(0, u"书"_qs), ShopCatalogue.at(0).SearchUrl + u"%E4%B9%A6"_qs);
        // A change is refused for the file, which keeps every byte.
        QVERIFY(!directory.setHidden(6, true).isEmpty());
        QVERIFY(!directory.addShop(shop(u"新"_qs, u"http://n.example/?q=%s"_qs)).isEmpty());
        QCOMPARE(readAll(path), damaged);
    }

    void builtInNameInFileIsReported()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("shops.ini"));
        writeAll(path, "\n[shop]\nname = 淘宝\ncategory = C\nhome = http://a.example/\nsearch = http://a.example/?q=%s\n");
        ShopDirectory directory(path);
        directory.load();
        const QString problem = directory.takeLoadProblem();
        QVERIFY2(problem.contains(u"第 2 行") && problem.contains(u"淘宝"), qPrintable(problem));
    }

    void directoryKeepsIndexesAndFile()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("shops.ini"));
        ShopDirectory directory(path);
        directory.load();
        QVERIFY(directory.takeLoadProblem().isEmpty()); // no file yet: nothing to report
        int a = -1, b = -1;
        QCOMPARE(directory.addShop(shop(u"甲店"_qs, u"http://a.example/?q=%s"_qs), &a), QString());
        QCOMPARE(directory.addShop(shop(u"乙店"_qs, u"http://b.example/%s"_qs, Charset::Gbk), &b), QString());
        QCOMPARE(a, 38);
        QCOMPARE(b, 39);
        QVERIFY(!directory.addShop(shop(u"甲店"_qs, u"http://c.example/?q=%s"_qs)).isEmpty());
        QVERIFY(!directory.addShop(shop(ShopCatalogue.at(30).Name, u"http://c.example/?q=%s"_qs)).isEmpty());
        QCOMPARE(directory.setHidden(6, true), QString());
        QCOMPARE(directory.removeShop(a), QString());
        // The removed shop's index is not taken by another shop.
        QVERIFY(!directory.exists(a));
        QCOMPARE(directory.name(b), u"乙店"_qs);
        QCOMPARE(directory.externalAddress(b, u"书 本"_qs), u"http://b.example/%CA%E9%20%B1%BE"_qs);

        ShopDirectory again(path);
        again.load();
        QVERIFY(again.takeLoadProblem().isEmpty());
        QCOMPARE(again.userShopIndexes(), QList<int>{38});
        QCOMPARE(again.name(38), u"乙店"_qs);
        QVERIFY(again.isHidden(6));
        QVERIFY(!again.isPickable(6));
        QCOMPARE(again.showAllHidden(), QString());
        QVERIFY(again.isPickable(6));
    }

    void commandLineNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("exact") << ShopCatalogue.at(6).Name << QList<int>{6};
        QTest::newRow("letter case") << u"EBAY"_qs << QList<int>{22};
        QTest::newRow("trailing space left out") << u"英文_google_product_search"_qs << QList<int>{36};
        QTest::newRow("surrounding spaces") << u"  京东商城 "_qs << QList<int>{30};
        QTest::newRow("user shop") << u"my shop"_qs << QList<int>{38};
        QTest::newRow("two differ only by case") << u"twin"_qs << QList<int>{39, 40};
        QTest::newRow("exact wins over loose") << u"Twin"_qs << QList<int>{39};
        QTest::newRow("hidden shop") << ShopCatalogue.at(17).Name << QList<int>{};
        QTest::newRow("part of a name") << u"京东"_qs << QList<int>{};
    }

    void commandLineNames()
    {
        QFETCH(QString, given);
        QFETCH(QList<int>, found);
        QTemporaryDir home;
        ShopDirectory directory(home.filePath(QStringLiteral("shops.ini")));
        directory.load();
        for (const char16_t *name : {u"My Shop", u"Twin", u"TWIN"})
            QCOMPARE(directory.addShop(shop(QString::fromUtf16(name), u"http://a.example/?q=%s"_qs)), QString());
        QCOMPARE(directory.setHidden(17, true), QString());
        QCOMPARE(directory.matchName(given), found);
    }

    void setNamingRemovedShop()
    {
        QTemporaryDir home;
        ShopDirectory directory(home.filePath(QStringLiteral("shops.ini")));
        directory.load();
        int mine = -1;
        QCOMPARE(directory.addShop(shop(u"甲店"_qs, u"http://a.example/?q=%s"_qs), &mine), QString());
        const ChoiceSet set{u"数码"_qs, false, {u"甲店"_qs, ShopCatalogue.at(30).Name, ShopCatalogue.at(6).Name}};
        QCOMPARE(directory.saveSet(set), QString());
        QCOMPARE(directory.removeShop(mine), QString());
        QCOMPARE(directory.setHidden(6, true), QString());
        QStringList missing;
        QCOMPARE(directory.resolveShops(directory.sets().first(), &missing), QList<int>{30});
        QCOMPARE(missing, (QStringList{u"甲店"_qs, ShopCatalogue.at(6).Name}));
    }

    void importReportsConflicts()
    {
        QTemporaryDir home;
        ShopDirectory directory(home.filePath(QStringLiteral("shops.ini")));
        directory.load();
        QCOMPARE(directory.addShop(shop(u"甲店"_qs, u"http://a.example/?q=%s"_qs)), QString());
        const QString exported = home.filePath(QStringLiteral("out.ini"));
        QCOMPARE(directory.exportShops(directory.userShopIndexes(), exported), QString());

        // The other person's list: their own 甲店, a new shop, a built-in name.
        const QString incoming = home.filePath(QStringLiteral("in.ini"));
        ShopFile theirs;
        theirs.shops << shop(u"甲店"_qs, u"http://other.example/?q=%s"_qs) << shop(u"丙店"_qs, u"http://c.example/%s"_qs)
                     << shop(ShopCatalogue.at(6).Name, u"http://t.example/?q=%s"_qs);
        writeAll(incoming, formatShopFile(theirs));
        QList<UserShop> read;
        QString problem;
        QVERIFY(readShopList(incoming, read, problem));
        const ShopDirectory::ImportPlan plan = directory.planImport(read);
        QCOMPARE(plan.fresh.size(), 1);
        QCOMPARE(plan.conflicting.size(), 1);
        QCOMPARE(plan.refused.size(), 1);
        QVERIFY(plan.refused.first().startsWith(ShopCatalogue.at(6).Name));

        // Declining leaves the own 甲店 as it was.
        QCOMPARE(directory.applyImport(plan, false), QString());
        QCOMPARE(directory.userShop(directory.indexOf(u"甲店"_qs))->searchUrl, u"http://a.example/?q=%s"_qs);
        QVERIFY(directory.indexOf(u"丙店"_qs) >= 0);
        QCOMPARE(directory.applyImport(directory.planImport(read), true), QString());
        QCOMPARE(directory.userShop(directory.indexOf(u"甲店"_qs))->searchUrl, u"http://other.example/?q=%s"_qs);
        QCOMPARE(directory.userShopIndexes().size(), 2);

        // The exported file reads back as the shop that was exported.
        QVERIFY(readShopList(exported, read, problem));
        QCOMPARE(read, QList<UserShop>{shop(u"甲店"_qs, u"http://a.example/?q=%s"_qs)});
        QVERIFY(!readShopList(home.filePath(QStringLiteral("none.ini")), read, problem));
    }

    void currentShopsCarrySourceAndDate()
    {
        const QList<UserShop> shops = currentShops();
        QVERIFY(!shops.isEmpty());
        for (const UserShop &current : shops) {
            QVERIFY2(checkShop(current).isEmpty(), qPrintable(current.name));
            QVERIFY2(current.source.startsWith(u"http"), qPrintable(current.name));
            QVERIFY2(QDate::fromString(current.checked, Qt::ISODate).isValid(), qPrintable(current.name));
            // Not even a name the command line would confuse with a catalogue shop.
            for (const TEShop &row : std::as_const(ShopCatalogue))
                QVERIFY2(row.Name.trimmed().compare(current.name, Qt::CaseInsensitive) != 0, qPrintable(current.name));
        }
    }
};

QTEST_GUILESS_MAIN(TestUserShops)
#include "tst_usershops.moc"
