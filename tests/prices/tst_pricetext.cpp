// The price rules: what a short text on a result page says an offer costs, and the offers taken
// from what the page script returns.
#include "prices/offer.h"

#include <QTest>

Q_DECLARE_METATYPE(Price)

class TestPriceText : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bare");
        QTest::addColumn<bool>("isPrice");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("from");
        const auto yes = [](const char *name, const QString &text, double value, const char *currency = "CNY",
                            bool from = false, bool bare = false) {
            QTest::newRow(name) << text << bare << true << value << QString::fromLatin1(currency) << from;
        };
        const auto no = [](const char *name, const QString &text, bool bare = false) {
            QTest::newRow(name) << text << bare << false << 0.0 << QString() << false;
        };
        yes("yen", QStringLiteral("¥12.50"), 12.5);
        yes("full-width yen, blank", QStringLiteral("￥ 99"), 99);
        yes("thousands", QStringLiteral("¥1,299.00"), 1299);
        yes("yuan after", QStringLiteral("39.90元"), 39.9);
        yes("RMB", QStringLiteral("RMB 129.00"), 129);
        yes("label", QStringLiteral("到手价：¥12"), 12);
        yes("full-width digits", QStringLiteral("￥１２．５０"), 12.5);
        yes("range takes the lower", QStringLiteral("¥12.50-¥30"), 12.5, "CNY", true);
        yes("range spaced, tilde", QStringLiteral("¥ 459.00 ~ ¥ 699.00"), 459, "CNY", true);
        yes("range reversed", QStringLiteral("¥30-12"), 12, "CNY", true);
        yes("from", QStringLiteral("¥99起"), 99, "CNY", true);
        yes("US dollars", QStringLiteral("US$39.99"), 39.99, "USD");
        yes("dollars", QStringLiteral("$5"), 5, "USD");
        yes("USD word", QStringLiteral("USD 18.50"), 18.5, "USD");
        yes("euro before", QStringLiteral("€8.99"), 8.99, "EUR");
        yes("euro after", QStringLiteral("1.49 €"), 1.49, "EUR");
        yes("bare number where the page says price", QStringLiteral("45.00"), 45, "CNY", false, true);
        no("bare number", QStringLiteral("45.00"));
        no("zero", QStringLiteral("¥0.00"));
        no("absurd", QStringLiteral("¥1234567890"));
        no("decimal comma", QStringLiteral("€3,50"));
        no("coupon", QStringLiteral("券 ¥5"));
        no("saving", QStringLiteral("省¥3"));
        no("fee", QStringLiteral("运费 ¥6"));
        no("discount threshold", QStringLiteral("满减 ¥20"));
        no("sales count", QStringLiteral("月销 1200"), true);
        no("more than a price", QStringLiteral("¥12.50 包邮 正品保证"));
        no("two currencies", QStringLiteral("¥12-$30"));
        no("three decimals", QStringLiteral("¥1.234"));
        no("empty", QString());
        no("text only", QStringLiteral("价格面议"));
        no("phone number", QStringLiteral("400-800-1234"), true);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, bare);
        QFETCH(bool, isPrice);
        const std::optional<Price> price = PriceText::parse(text, bare);
        QCOMPARE(price.has_value(), isPrice);
        if (!isPrice)
            return;
        QFETCH(double, value);
        QFETCH(QString, currency);
        QFETCH(bool, from);
        QCOMPARE(price->value, value);
        QCOMPARE(price->currency, currency);
        QCOMPARE(price->from, from);
    }

    void format()
    {
        QCOMPARE(PriceText::format({12.5, QStringLiteral("CNY"), false}), QStringLiteral("¥12.50"));
        QCOMPARE(PriceText::format({12.5, QStringLiteral("CNY"), true}), QStringLiteral("¥12.50 起"));
        QCOMPARE(PriceText::format({9.99, QStringLiteral("USD"), false}), QStringLiteral("US$9.99"));
        QCOMPARE(PriceText::format({3, QStringLiteral("EUR"), false}), QStringLiteral("€3.00"));
    }

    void scriptResult()
    {
        const QDateTime seen(QDate(2026, 12, 12), QTime(10, 0));
        const QString json = QString::fromUtf8(
            R"j([{"t":"  耳机\n 蓝牙 ","h":"http://a.test/1","p":"¥12.50-¥30","a":false,"i":0},)j"
            R"j({"t":"","h":"http://a.test/2","p":"¥5","a":false,"i":1},)j"
            R"j({"t":"无价","h":"http://a.test/3","p":"面议","a":false,"i":2},)j"
            R"j({"t":"属性价","h":"javascript:buy()","p":"45.00","a":true,"i":3}])j");
        const QList<Offer> offers = OfferScript::parseResult(json, QStringLiteral("某商城"), 7, seen);
        QCOMPARE(offers.size(), 2);
        QCOMPARE(offers[0].title, QStringLiteral("耳机 蓝牙"));
        QCOMPARE(offers[0].price, (Price{12.5, QStringLiteral("CNY"), true}));
        QCOMPARE(offers[0].link, QStringLiteral("http://a.test/1"));
        QCOMPARE(offers[0].shop, QStringLiteral("某商城"));
        QCOMPARE(offers[0].tabTag, 7);
        QCOMPARE(offers[0].seen, seen);
        QCOMPARE(offers[1].title, QStringLiteral("属性价"));
        QCOMPARE(offers[1].price.value, 45.0);
        QVERIFY(offers[1].link.isEmpty());
        QCOMPARE(offers[1].pageIndex, 3);

        for (const char *bad : {"", "{}", "[1,2", "null", "[\"x\"]"})
            QVERIFY(OfferScript::parseResult(QString::fromLatin1(bad), {}, 1, seen).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPriceText)
#include "tst_pricetext.moc"
