// The ledger's window-less parts on real encrypted database files: monthly money figures,
// CSV export and import, backup, restore and the database's own password.
#include "../db/dbtestutil.h"

#include "ledger/csv.h"
#include "ledger/ledgerfile.h"
#include "ledger/purchasebook.h"
#include "ledger/purchasecsv.h"
#include "platform/db/dbfield.h"
#include "platform/db/sqltext.h"
#include "platform/errors.h"
#include "records/datamodule.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString kEngineRefusal = u"file is encrypted or is not a database"_qs;

QString day(const QDate &date)
{
    return date.isValid() ? QString::number(FieldValue::julianDayOf(date), 'f', 1) : u"NULL"_qs;
}

// A record store over a fresh home directory, its database created and open.
struct Home {
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;

    Home()
    {
        qputenv("TENDRO_HOME", QFile::encodeName(dir.path()));
        dm = std::make_unique<TDM>();
        dm->OpenConnection();
    }
    ~Home() { qunsetenv("TENDRO_HOME"); }

    QString file() const { return dir.filePath(u"tq4m"_qs); }
    TDbConnection &connection() { return *dm->ADOConnection1; }

    qint64 shop(const QString &name)
    {
        dm->ExecStatement(u"insert into EShop (EShopName, EShopURL) values (%1, '')"_qs.arg(SqlText::quoted(name)));
        return dm->QueryFirstField(u"select max(EShopID) from EShop"_qs)->asInteger();
    }
    void purchase(qint64 shop, const QString &product, const QDate &ordered, const QString &paid, bool received = false,
                  const QDate &arrived = {}, const QString &rating = u"NULL"_qs)
    {
        dm->ExecStatement(u"insert into Vorn (EShopID, Product, OrderDate, Paid, GetProduct, GetDate, EValuation) "
                          "values (%1, %2, %3, %4, %5, %6, %7)"_qs.arg(shop)
                              .arg(SqlText::quoted(product), day(ordered), paid, received ? u"1"_qs : u"0"_qs, day(arrived), rating));
    }
    qint64 count(const QString &sql) { return dm->QueryFirstField(sql)->asInteger(); }
};

} // namespace

class TestLedgerCore : public QObject {
    Q_OBJECT

private slots:
    void monthlySpendingOnHandComputedFixture();
    void overduePurchasesCounted();
    void csvFieldsQuotedAsRfc4180_data();
    void csvFieldsQuotedAsRfc4180();
    void csvRoundTripKeepsEveryCharacter();
    void importWithOneBadRowChangesNothing_data();
    void importWithOneBadRowChangesNothing();
    void importStoresRowsUnderTheirShops();
    void backupWhileAnotherConnectionWritesIsConsistent();
    void restoreRefusesUnfitFilesAndKeepsTheOld_data();
    void restoreRefusesUnfitFilesAndKeepsTheOld();
    void restoreReplacesAndKeepsTheReplacedFile();
    void ownPasswordRekeysAndClearsBackToDefault();
};

void TestLedgerCore::monthlySpendingOnHandComputedFixture()
{
    Home home;
    const qint64 a = home.shop(u"京东"_qs);
    const qint64 b = home.shop(u"当当"_qs);
    const qint64 c = home.shop(u"淘宝"_qs);
    // Today 2026-03-15: the twelve months are 2025-04 .. 2026-03.
    home.purchase(a, u"书"_qs, QDate(2026, 3, 1), u"10.5"_qs);
    home.purchase(a, u"笔"_qs, QDate(2026, 3, 31), u"4.5"_qs);   // later this month still counts
    home.purchase(b, u"灯"_qs, QDate(2026, 3, 2), u"100"_qs, true, QDate(2026, 3, 5), u"4"_qs);
    home.purchase(b, u"表"_qs, QDate(2025, 4, 1), u"20"_qs);     // first month of the twelve
    home.purchase(c, u"杯"_qs, QDate(2025, 3, 31), u"999"_qs);   // one day too early
    home.purchase(c, u"碗"_qs, QDate(2026, 4, 1), u"999"_qs);    // next month
    home.purchase(c, u"盘"_qs, QDate(2026, 1, 10), u"NULL"_qs);  // no amount
    home.purchase(c, u"勺"_qs, QDate(2026, 1, 11), u"1.25"_qs);

    const MonthlySpending all = PurchaseBook::monthlySpending(home.connection(), QDate(2026, 3, 15), 12, false);
    QCOMPARE(all.months.size(), 12);
    QCOMPARE(all.months.first(), u"2025-04"_qs);
    QCOMPARE(all.months.last(), u"2026-03"_qs);
    QCOMPARE(all.series, QStringList{u"全部网店"_qs});
    QVector<double> expected(12, 0.0);
    expected[0] = 20;       // 2025-04
    expected[9] = 1.25;     // 2026-01
    expected[11] = 115;     // 2026-03: 10.5 + 4.5 + 100
    QCOMPARE(all.amounts.first(), expected);

    // By shop, the biggest spender first; with two shops shown the third goes to "其他".
    const MonthlySpending byShop = PurchaseBook::monthlySpending(home.connection(), QDate(2026, 3, 15), 12, true, 2);
    QCOMPARE(byShop.series, (QStringList{u"当当"_qs, u"京东"_qs, u"其他"_qs}));
    QCOMPARE(byShop.amounts[0][11], 100.0);
    QCOMPARE(byShop.amounts[0][0], 20.0);
    QCOMPARE(byShop.amounts[1][11], 15.0);
    QCOMPARE(byShop.amounts[2][9], 1.25);

    const QList<ShopFigures> figures = PurchaseBook::shopFigures(home.connection());
    QCOMPARE(figures.size(), 1);
    QCOMPARE(figures[0].shop, u"当当"_qs);
    QCOMPARE(figures[0].received, 1);
    QCOMPARE(figures[0].averageDays, 3.0);
    QCOMPARE(figures[0].averageRating.toDouble(), 4.0);
}

void TestLedgerCore::overduePurchasesCounted()
{
    Home home;
    const qint64 a = home.shop(u"京东"_qs);
    const QDate today(2026, 3, 20);
    home.purchase(a, u"八天前"_qs, today.addDays(-8), u"1"_qs);       // overdue
    home.purchase(a, u"七天前"_qs, today.addDays(-7), u"1"_qs);       // exactly 7: not more
    home.purchase(a, u"已收到"_qs, today.addDays(-30), u"1"_qs, true, today.addDays(-2), u"5"_qs);
    home.dm->ExecStatement(u"update Vorn set GetProduct=NULL where Product='七天前'"_qs);
    home.purchase(a, u"无日期"_qs, QDate(), u"1"_qs);
    home.dm->ExecStatement(u"insert into Vorn (EShopID, Product, OrderDate, GetProduct) values (%1, '空', %2, NULL)"_qs
                               .arg(a).arg(day(today.addDays(-9))));  // NULL counts as not received
    QCOMPARE(PurchaseBook::countOverdue(home.connection(), today, 7), 2);
    QCOMPARE(PurchaseBook::countOverdue(home.connection(), today, 6), 3);

    int listed = 0;
    for (const LedgerPurchase &p : PurchaseBook::read(home.connection()))
        listed += PurchaseBook::isOverdue(p, today, 7) ? 1 : 0;
    QCOMPARE(listed, 2);
}

void TestLedgerCore::csvFieldsQuotedAsRfc4180_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << u"京东"_qs << u"京东"_qs;
    QTest::newRow("comma") << u"a,b"_qs << u"\"a,b\""_qs;
    QTest::newRow("quote") << u"12\" 屏"_qs << u"\"12\"\" 屏\""_qs;
    QTest::newRow("line break") << u"一\r\n二"_qs << u"\"一\r\n二\""_qs;
    QTest::newRow("lone LF") << u"一\n二"_qs << u"\"一\n二\""_qs;
    QTest::newRow("empty") << QString() << QString();
}

void TestLedgerCore::csvFieldsQuotedAsRfc4180()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(Csv::field(value), written);
    const QByteArray file = Csv::write({{value, u"x"_qs}});
    QVERIFY(file.startsWith("\xEF\xBB\xBF"));
    QVERIFY(file.endsWith("x\r\n"));
    const Csv::Parsed parsed = Csv::parse(file);
    QCOMPARE(parsed.error, QString());
    QCOMPARE(parsed.records, (QList<QStringList>{{value, u"x"_qs}}));
}

void TestLedgerCore::csvRoundTripKeepsEveryCharacter()
{
    Home home;
    const qint64 a = home.shop(u"京东, \"自营\""_qs);
    const qint64 b = home.shop(u"当当"_qs);
    home.purchase(a, u"显示器 27\", 4K\n第二行"_qs, QDate(2026, 1, 2), u"1999.9"_qs, true, QDate(2026, 1, 5), u"5"_qs);
    home.purchase(a, u"  前后空格  "_qs, QDate(2026, 2, 3), u"NULL"_qs);
    home.purchase(b, u"《红楼梦》"_qs, QDate(2025, 12, 31), u"0.1"_qs, true, QDate(2026, 1, 1), u"0"_qs);
    const QList<LedgerPurchase> before = PurchaseBook::read(home.connection());

    const QByteArray file = PurchaseCsv::write(before);
    QVERIFY(file.startsWith("\xEF\xBB\xBF网店,购物纪录,购买日期,付款金额,货物已收到,到货日期,服务评分\r\n"));
    QVERIFY(file.contains("2026-01-02,1999.9,是,2026-01-05,5\r\n"));
    QVERIFY(file.contains("\"京东, \"\"自营\"\"\",\"显示器 27\"\", 4K\n第二行\""));

    Home other;
    const PurchaseCsv::ImportPlan plan = PurchaseCsv::read(file);
    QCOMPARE(plan.firstRefusalText(), QString());
    QCOMPARE(PurchaseCsv::store(other.connection(), plan), 3);
    const QList<LedgerPurchase> after = PurchaseBook::read(other.connection());
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after[i].shop, before[i].shop);
        QCOMPARE(after[i].product, before[i].product);
        QCOMPARE(after[i].ordered, before[i].ordered);
        QCOMPARE(after[i].paid, before[i].paid);
        QCOMPARE(after[i].received, before[i].received);
        QCOMPARE(after[i].arrived, before[i].arrived);
        QCOMPARE(after[i].rating, before[i].rating);
    }
    QCOMPARE(other.count(u"select count(*) from EShop"_qs), 2);
}

void TestLedgerCore::importWithOneBadRowChangesNothing_data()
{
    QTest::addColumn<QString>("badRow");
    QTest::addColumn<QString>("reason");
    QTest::newRow("blank product") << u"京东,  ,2026-01-01,1,否,,"_qs << u"第 3 行：购物纪录不应为空！"_qs;
    QTest::newRow("blank shop") << u" ,书,2026-01-01,1,否,,"_qs << u"第 3 行：商店名不应为空！"_qs;
    QTest::newRow("received, no rating") << u"京东,书,2026-01-01,1,是,2026-01-03,"_qs << u"第 3 行：请输入收货日期及服务评价！"_qs;
    QTest::newRow("received, no day") << u"京东,书,2026-01-01,1,是,,4"_qs << u"第 3 行：请输入收货日期及服务评价！"_qs;
    QTest::newRow("day form") << u"京东,书,2026/01/01,1,否,,"_qs << u"第 3 行：购买日期“2026/01/01”不是 YYYY-MM-DD 形式的日期"_qs;
    QTest::newRow("no such day") << u"京东,书,2026-02-30,1,否,,"_qs << u"第 3 行：购买日期“2026-02-30”不是 YYYY-MM-DD 形式的日期"_qs;
    QTest::newRow("amount") << u"京东,书,2026-01-01,十元,否,,"_qs << u"第 3 行：付款金额“十元”不是数字"_qs;
    QTest::newRow("rating") << u"京东,书,2026-01-01,1,是,2026-01-02,6"_qs << u"第 3 行：服务评分“6”应为 0 到 5 的整数"_qs;
    QTest::newRow("fields") << u"京东,书,2026-01-01"_qs << u"第 3 行：应有 7 个字段，这一行有 3 个"_qs;
}

void TestLedgerCore::importWithOneBadRowChangesNothing()
{
    QFETCH(QString, badRow);
    QFETCH(QString, reason);
    Home home;
    home.purchase(home.shop(u"京东"_qs), u"旧的"_qs, QDate(2025, 1, 1), u"1"_qs);
    const QByteArray before = fileBytes(home.file());

    const QString text = u"网店,购物纪录,购买日期,付款金额,货物已收到,到货日期,服务评分\r\n"
                         "新店,好书,2026-01-01,5,否,,\r\n"_qs
                       + badRow + u"\r\n京东,茶,2026-01-02,3,是,2026-01-04,5\r\n"_qs;
    const PurchaseCsv::ImportPlan plan = PurchaseCsv::read(text.toUtf8());
    QCOMPARE(plan.rows.size(), 3);
    QCOMPARE(plan.firstRefused(), 1);
    QCOMPARE(plan.firstRefusalText(), reason);
    try {
        PurchaseCsv::store(home.connection(), plan);
        QFAIL("a plan with a refused row was stored");
    } catch (const TendroError &error) {
        QCOMPARE(error.text(), reason);
    }
    QCOMPARE(home.count(u"select count(*) from Vorn"_qs), 1);
    QCOMPARE(home.count(u"select count(*) from EShop"_qs), 1);
    QCOMPARE(fileBytes(home.file()), before);
}

void TestLedgerCore::importStoresRowsUnderTheirShops()
{
    Home home;
    const qint64 first = home.shop(u"京东"_qs);
    home.shop(u"京东"_qs);  // a second shop of the same name is never chosen by name
    const QString text = u"京东,\"带,逗号\",2026-01-01,,否,2026-01-03,4\n"
                         "新店,茶,2026-01-02,3.5,是,2026-01-04,5\n"_qs;
    const PurchaseCsv::ImportPlan plan = PurchaseCsv::read(text.toUtf8());
    QCOMPARE(PurchaseCsv::store(home.connection(), plan), 2);
    const QList<LedgerPurchase> stored = PurchaseBook::read(home.connection());
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].shopId, first);
    QCOMPARE(stored[0].product, u"带,逗号"_qs);
    QVERIFY(stored[0].paid.isNull());
    // Not received: the arrival day and the rating are not kept, as the store's rule has it.
    QVERIFY(!stored[0].arrived.isValid());
    QVERIFY(stored[0].rating.isNull());
    QCOMPARE(stored[1].shop, u"新店"_qs);
    QCOMPARE(stored[1].rating, QVariant(qint64(5)));
    QCOMPARE(home.count(u"select count(*) from EShop"_qs), 3);

    QCOMPARE(PurchaseCsv::read("a,\"b\nc").error, u"第 1 行：引号没有结束。"_qs);
    QCOMPARE(PurchaseCsv::read("a,b\"c\",d").error, u"第 1 行：引号的用法不合规则（字段内的引号须写成两个）。"_qs);
    QCOMPARE(PurchaseCsv::read("\xff\xfe,a").error, u"文件不是 UTF-8 编码的文本。"_qs);
}

void TestLedgerCore::backupWhileAnotherConnectionWritesIsConsistent()
{
    Home home;
    const qint64 a = home.shop(u"京东"_qs);
    for (int i = 0; i < 200; ++i)
        home.purchase(a, u"旧%1"_qs.arg(i), QDate(2025, 1, 1), u"1"_qs);

    // Another connection adds purchases two at a time, each pair in one transaction: a copy of
    // one moment holds an even number of them.
    std::atomic<bool> stop = false;
    std::atomic<int> pairs = 0;
    std::thread writer([&] {
        TDbConnection other;
        other.setConnectionString(home.connection().connectionString());
        other.open();
        while (!stop) {
            QThread::usleep(200);
            other.execute(u"BEGIN IMMEDIATE; insert into Vorn (EShopID, Product) values (1, 'x');"
                          "insert into Vorn (EShopID, Product) values (1, 'y'); COMMIT"_qs);
            ++pairs;
        }
    });
    while (pairs < 3)
        QThread::msleep(1);
    const QString copy = home.dir.filePath(u"备份/tq4m 副本"_qs);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QString failure;
    try {
        LedgerFile::backup(home.file(), LedgerFile::defaultPassword(), copy);
    } catch (const TendroError &error) {
        failure = error.text();
    }
    stop = true;
    writer.join();
    QCOMPARE(failure, QString());

    LedgerFile::verify(copy, LedgerFile::defaultPassword());
    TDbConnection opened;
    opened.setConnectionString(LedgerFile::withPassword(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_qs + copy,
                                                        LedgerFile::defaultPassword()));
    opened.open();
    const int rows = PurchaseBook::read(opened).size();
    QVERIFY2(rows >= 206 && (rows - 200) % 2 == 0, qPrintable(QString::number(rows)));
    QCOMPARE(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files), QStringList{u"tq4m 副本"_qs});
    // The copy is encrypted: its bytes hold none of the text.
    QVERIFY(!fileBytes(copy).contains("SQLite format 3"));
    QVERIFY(!fileBytes(copy).contains(QByteArray("旧1")));
}

void TestLedgerCore::restoreRefusesUnfitFilesAndKeepsTheOld_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("other key") << u"key"_qs << kEngineRefusal;
    QTest::newRow("no tables") << u"empty"_qs << u"缺少表 EShop"_qs;
    QTest::newRow("text file") << u"text"_qs << kEngineRefusal;
    QTest::newRow("missing") << u"missing"_qs << u"不存在"_qs;
}

void TestLedgerCore::restoreRefusesUnfitFilesAndKeepsTheOld()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Home home;
    home.purchase(home.shop(u"京东"_qs), u"旧的"_qs, QDate(2025, 1, 1), u"1"_qs);
    const QString candidate = home.dir.filePath(u"candidate"_qs);
    if (kind == u"key"_qs) {
        LedgerFile::backup(home.file(), LedgerFile::defaultPassword(), candidate);
        TDbConnection other;
        other.setConnectionString(LedgerFile::withPassword(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_qs + candidate,
                                                           LedgerFile::defaultPassword()));
        other.open();
        LedgerFile::changePassword(other, u"别的密码"_qs);
    } else if (kind == u"empty"_qs) {
        TDbConnection other;
        other.setConnectionString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_qs + candidate
                                  + u";Jet OLEDB:Database Password=mtqorevaxb"_qs);
        other.open();
        other.execute(u"create table Other (x)"_qs);
    } else if (kind == u"text"_qs) {
        writeFile(candidate, "网店,购物纪录\r\n");
    }
    home.dm->CloseConnection();
    const QByteArray before = fileBytes(home.file());
    try {
        LedgerFile::restore(candidate, LedgerFile::defaultPassword(), home.file());
        QFAIL("an unfit file was restored");
    } catch (const TendroError &error) {
        QVERIFY2(error.text().contains(message), qPrintable(error.text()));
    }
    QCOMPARE(fileBytes(home.file()), before);
    const QStringList left = QDir(home.dir.path()).entryList(QDir::Files);
    QCOMPARE(left.filter(u"tq4m"_qs), QStringList{u"tq4m"_qs});
}

void TestLedgerCore::restoreReplacesAndKeepsTheReplacedFile()
{
    Home home;
    const qint64 a = home.shop(u"京东"_qs);
    home.purchase(a, u"备份前"_qs, QDate(2025, 1, 1), u"1"_qs);
    const QString copy = home.dir.filePath(u"copy"_qs);
    LedgerFile::backup(home.file(), LedgerFile::defaultPassword(), copy);
    home.purchase(a, u"备份后"_qs, QDate(2025, 1, 2), u"1"_qs);
    home.dm->CloseConnection();
    const QByteArray replaced = fileBytes(home.file());

    const QString kept = LedgerFile::restore(copy, LedgerFile::defaultPassword(), home.file());
    QVERIFY(kept.startsWith(home.file() + u".replaced-"_qs));
    QCOMPARE(fileBytes(kept), replaced);
    home.dm->OpenConnection();
    QCOMPARE(home.count(u"select count(*) from Vorn"_qs), 1);
    QCOMPARE(home.dm->QueryFirstField(u"select Product from Vorn"_qs)->asString(), u"备份前"_qs);
}

void TestLedgerCore::ownPasswordRekeysAndClearsBackToDefault()
{
    Home home;
    home.purchase(home.shop(u"京东"_qs), u"秘密"_qs, QDate(2025, 1, 1), u"1"_qs);
    const QString defaultString = home.connection().connectionString();

    LedgerFile::changePassword(home.connection(), u"我的密码 1"_qs);
    QCOMPARE(LedgerFile::passwordOf(home.connection().connectionString()), u"我的密码 1"_qs);
    home.dm->CloseConnection();

    // The default key no longer opens it, and a failed open leaves the file as it was.
    const QByteArray rekeyed = fileBytes(home.file());
    for (const QString &wrong : {LedgerFile::defaultPassword(), u"我的密码"_qs}) {
        TDbConnection other;
        other.setConnectionString(LedgerFile::withPassword(defaultString, wrong));
        try {
            other.open();
            QFAIL("a wrong password opened the database");
        } catch (const TendroError &error) {
            QCOMPARE(error.text(), kEngineRefusal);
        }
        QCOMPARE(fileBytes(home.file()), rekeyed);
    }

    home.dm->OpenConnection();
    QCOMPARE(home.dm->QueryFirstField(u"select Product from Vorn"_qs)->asString(), u"秘密"_qs);
    LedgerFile::changePassword(home.connection(), LedgerFile::defaultPassword());
    QCOMPARE(home.connection().connectionString(), defaultString);
    home.dm->CloseConnection();
    // A fresh record store, with the key every installation starts with, opens it again.
    TDM fresh;
    fresh.OpenConnection();
    QCOMPARE(fresh.QueryFirstField(u"select count(*) from Vorn"_qs)->asInteger(), 1);
}

QTEST_GUILESS_MAIN(TestLedgerCore)
#include "tst_ledgercore.moc"
