// The price history in the purchase database: kept beside the record store's tables without
// touching them, recalled by product address or by shop and title, cleared by age.
#include "platform/db/sqlite.h"
#include "prices/pricehistory.h"
#include "records/datamodule.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

Offer offer(const QString &shop, const QString &title, double price, const QString &link, const QDateTime &seen,
            const QString &currency = QStringLiteral("CNY"))
{
    Offer o;
    o.shop = shop;
    o.title = title;
    o.price = {price, currency, false};
    o.link = link;
    o.seen = seen;
    return o;
}

QStringList schemaOf(TDM &store)
{
    QStringList rows;
    Sqlite::Statement statement(store.ADOConnection1->handle(),
                                QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (statement.step())
        rows << statement.value(0).toString() + QLatin1Char(':') + statement.value(1).toString();
    return rows;
}

const QDateTime Day1(QDate(2026, 12, 10), QTime(9, 0));
const QDateTime Day2(QDate(2026, 12, 11), QTime(9, 0));
const QDateTime Day3(QDate(2026, 12, 12), QTime(9, 0));

} // namespace

class TestPriceHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void init()
    {
        QFile::remove(m_home.filePath(QStringLiteral("tq4m")));
        qputenv("TENDRO_HOME", m_home.path().toLocal8Bit());
    }

    void keptBesideTheRecordsWithoutTouchingThem()
    {
        TDM store;
        store.OpenConnection();
        store.ExecStatement(QStringLiteral("Insert into EShop (EShopName, EShopURL) values ('甲店', 'http://a.test/')"));
        const QStringList before = schemaOf(store);
        PriceHistory history(store.ADOConnection1);
        QVERIFY(history.ready());
        history.record({offer(QStringLiteral("甲店"), QStringLiteral("耳机"), 12.5, QStringLiteral("http://a.test/1"), Day1)});
        const QStringList after = schemaOf(store);
        for (const QString &table : before)
            QVERIFY2(after.contains(table), qPrintable(table));
        QVERIFY(after.size() > before.size());
        QCOMPARE(store.QueryFirstField(QStringLiteral("select count(*) from EShop"))->asInteger(), 1);
        QCOMPARE(store.QueryFirstField(QStringLiteral("select count(*) from Vorn"))->asInteger(), 0);

        // The table survives closing and opening again, and is not laid out twice.
        store.CloseConnection();
        store.OpenConnection();
        PriceHistory again(store.ADOConnection1);
        QVERIFY(again.ready());
        QVERIFY(again.recall(offer(QStringLiteral("甲店"), QStringLiteral("耳机"), 10, QStringLiteral("http://a.test/1"), Day2), Day2));
    }

    void recall_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<double>("lowest");   // 0: nothing recalled
        QTest::addColumn<QDateTime>("lowestSeen");
        QTest::addColumn<double>("latest");
        const QString a = QStringLiteral("甲店"), t = QStringLiteral("蓝牙耳机 X1"), l = QStringLiteral("http://a.test/p/1");
        QTest::newRow("same address") << a << t << l << "CNY" << Day3 << 9.9 << Day1 << 12.5;
        QTest::newRow("same address, other shop and title") << QStringLiteral("乙店") << QStringLiteral("别名") << l << "CNY"
                                                            << Day3 << 9.9 << Day1 << 12.5;
        QTest::newRow("same shop and title, no address") << a << t << QString() << "CNY" << Day3 << 9.9 << Day1 << 12.5;
        QTest::newRow("only what came before") << a << t << l << "CNY" << Day2 << 9.9 << Day1 << 9.9;
        QTest::newRow("nothing before") << a << t << l << "CNY" << Day1 << 0.0 << QDateTime() << 0.0;
        QTest::newRow("title elsewhere") << QStringLiteral("乙店") << t << QStringLiteral("http://b.test/9") << "CNY" << Day3
                                         << 0.0 << QDateTime() << 0.0;
        QTest::newRow("other currency") << a << t << l << "USD" << Day3 << 0.0 << QDateTime() << 0.0;
        QTest::newRow("quote in title") << a << QStringLiteral("x' OR '1'='1") << QString() << "CNY" << Day3 << 0.0
                                        << QDateTime() << 0.0;
    }

    void recall()
    {
        QFETCH(QString, shop);
        QFETCH(QString, title);
        QFETCH(QString, link);
        QFETCH(QString, currency);
        QFETCH(QDateTime, before);
        QFETCH(double, lowest);
        TDM store;
        store.OpenConnection();
        PriceHistory history(store.ADOConnection1);
        const QString a = QStringLiteral("甲店"), t = QStringLiteral("蓝牙耳机 X1"), l = QStringLiteral("http://a.test/p/1");
        history.record({offer(a, t, 9.9, l, Day1), offer(a, QStringLiteral("耳机套"), 2, QStringLiteral("http://a.test/p/2"), Day1)});
        history.record({offer(a, t, 12.5, l, Day2.addSecs(60))});
        const std::optional<PriceRecall> recalled = history.recall(offer(shop, title, 11, link, before, currency), before);
        QCOMPARE(recalled.has_value(), lowest > 0);
        if (!recalled)
            return;
        QFETCH(QDateTime, lowestSeen);
        QFETCH(double, latest);
        QCOMPARE(recalled->lowest, lowest);
        QCOMPARE(recalled->lowestSeen, lowestSeen);
        QCOMPARE(recalled->latest, latest);
    }

    void clearByAge()
    {
        TDM store;
        store.OpenConnection();
        PriceHistory history(store.ADOConnection1);
        const QString l = QStringLiteral("http://a.test/p/1");
        history.record({offer(QStringLiteral("甲"), QStringLiteral("t"), 1, l, Day1), offer(QStringLiteral("甲"), QStringLiteral("t"), 2, l, Day2),
                        offer(QStringLiteral("甲"), QStringLiteral("t"), 3, l, Day3)});
        QCOMPARE(history.clear(Day2), 1);
        QCOMPARE(history.recall(offer(QStringLiteral("甲"), QStringLiteral("t"), 3, l, Day3), Day3.addDays(1))->lowest, 2.0);
        QCOMPARE(history.clear(), 2);
        QVERIFY(!history.recall(offer(QStringLiteral("甲"), QStringLiteral("t"), 3, l, Day3), Day3.addDays(1)));
    }

    // A restored backup from before the price history replaces the file under the same
    // connection: the table is made again there rather than assumed.
    void tableMadeAgainInAReplacedFile()
    {
        TDM store;
        store.OpenConnection();
        PriceHistory history(store.ADOConnection1);
        history.record({offer(QStringLiteral("甲"), QStringLiteral("t"), 1, QStringLiteral("http://a.test/1"), Day1)});
        store.CloseConnection();
        QVERIFY(QFile::remove(m_home.filePath(QStringLiteral("tq4m"))));
        store.OpenConnection();

        history.record({offer(QStringLiteral("甲"), QStringLiteral("t"), 2, QStringLiteral("http://a.test/1"), Day2)});
        const auto recalled = history.recall(offer(QStringLiteral("甲"), QStringLiteral("t"), 3, QStringLiteral("http://a.test/1"), Day3), Day3);
        QVERIFY(recalled);
        QCOMPARE(recalled->lowest, 2.0);
    }

    void closedDatabaseKeepsNothingAndSaysSo()
    {
        TDM store; // never opened
        PriceHistory history(store.ADOConnection1);
        QVERIFY(!history.ready());
        history.record({offer(QStringLiteral("甲"), QStringLiteral("t"), 1, QString(), Day1)});
        QVERIFY(!history.recall(offer(QStringLiteral("甲"), QStringLiteral("t"), 1, QString(), Day1), Day2));
        QCOMPARE(history.clear(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPriceHistory)
#include "tst_pricehistory.moc"
