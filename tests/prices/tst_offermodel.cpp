// The overview's table: cheapest first, filtered by all words, a tab's rows replaced as a
// whole; the text for the clipboard and CSV; which stored shop a page belongs to.
#include "prices/offermodel.h"
#include "prices/shophost.h"

#include <QTest>

namespace {

Offer offer(int tab, const QString &title, double price, const QString &currency = QStringLiteral("CNY"))
{
    Offer o;
    o.tabTag = tab;
    o.shop = QStringLiteral("店%1").arg(tab);
    o.title = title;
    o.price = {price, currency, false};
    o.link = QStringLiteral("http://s%1.test/%2").arg(tab).arg(price);
    o.seen = QDateTime(QDate(2026, 12, 12), QTime(10, 30));
    return o;
}

QStringList column(const QAbstractItemModel &model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.index(row, column).data().toString();
    return cells;
}

} // namespace

class TestOfferModel : public QObject {
    Q_OBJECT

private slots:
    void cheapestFirstAndTabsReplaced()
    {
        OfferTableModel model;
        OfferFilterModel shown;
        shown.setSourceModel(&model);
        model.setTabOffers(1, {offer(1, QStringLiteral("耳机 A"), 59.9), offer(1, QStringLiteral("耳机 B"), 199)});
        model.setTabOffers(2, {offer(2, QStringLiteral("耳机 C"), 9.9, QStringLiteral("USD")), offer(2, QStringLiteral("耳机 D"), 8.8),
                               offer(2, QStringLiteral("耳机 E"), 1299)});
        // Dollars cannot be weighed against yuan: they come after.
        QCOMPARE(column(shown, OfferTableModel::Title),
                 (QStringList{QStringLiteral("耳机 D"), QStringLiteral("耳机 A"), QStringLiteral("耳机 B"), QStringLiteral("耳机 E"),
                              QStringLiteral("耳机 C")}));
        QCOMPARE(column(shown, OfferTableModel::PriceColumn).first(), QStringLiteral("¥8.80"));
        // Read again: the tab's rows are replaced, the other tab's stay.
        model.setTabOffers(1, {offer(1, QStringLiteral("耳机 F"), 1)});
        QCOMPARE(column(shown, OfferTableModel::Title).first(), QStringLiteral("耳机 F"));
        QCOMPARE(shown.rowCount(), 4);
        model.removeTab(2);
        QCOMPARE(column(shown, OfferTableModel::Title), QStringList{QStringLiteral("耳机 F")});
    }

    void filterKeepsTitlesWithAllWords_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("none") << QString() << QStringList{QStringLiteral("Sony 耳机 WH"), QStringLiteral("耳机 收纳盒"), QStringLiteral("sony 耳机套")};
        QTest::newRow("one word") << QStringLiteral("收纳") << QStringList{QStringLiteral("耳机 收纳盒")};
        QTest::newRow("all words, any case") << QStringLiteral("  SONY   耳机 ")
                                             << QStringList{QStringLiteral("Sony 耳机 WH"), QStringLiteral("sony 耳机套")};
        QTest::newRow("no title holds both") << QStringLiteral("收纳 sony") << QStringList{};
    }

    void filterKeepsTitlesWithAllWords()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, titles);
        OfferTableModel model;
        OfferFilterModel shown;
        shown.setSourceModel(&model);
        model.setTabOffers(1, {offer(1, QStringLiteral("Sony 耳机 WH"), 1), offer(1, QStringLiteral("耳机 收纳盒"), 2),
                               offer(1, QStringLiteral("sony 耳机套"), 3)});
        shown.setFilterWords(filter);
        QCOMPARE(column(shown, OfferTableModel::Title), titles);
    }

    void earlierPriceAndMovement_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("latest");
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("movement");
        QTest::newRow("fell") << 10.0 << 9.0 << 12.5 << QStringLiteral("¥9.00（2026-12-01）") << QStringLiteral("↓ ¥2.50");
        QTest::newRow("rose") << 13.0 << 9.0 << 12.0 << QStringLiteral("¥9.00（2026-12-01）") << QStringLiteral("↑ ¥1.00");
        QTest::newRow("same") << 12.0 << 12.0 << 12.0 << QStringLiteral("¥12.00（2026-12-01）") << QStringLiteral("持平");
    }

    void earlierPriceAndMovement()
    {
        QFETCH(double, price);
        QFETCH(double, lowest);
        QFETCH(double, latest);
        OfferTableModel model;
        Offer o = offer(1, QStringLiteral("耳机"), price);
        o.earlier = PriceRecall{lowest, QDateTime(QDate(2026, 12, 1), QTime(8, 0)), latest};
        model.setTabOffers(1, {o, offer(1, QStringLiteral("新品"), 5)});
        QTEST(model.index(0, OfferTableModel::Earlier).data().toString(), "earlier");
        QTEST(model.index(0, OfferTableModel::Movement).data().toString(), "movement");
        QVERIFY(model.index(1, OfferTableModel::Earlier).data().toString().isEmpty());
        QVERIFY(model.index(1, OfferTableModel::Movement).data().toString().isEmpty());
    }

    void textForClipboardAndCsv()
    {
        OfferTableModel model;
        OfferFilterModel shown;
        shown.setSourceModel(&model);
        model.setTabOffers(1, {offer(1, QStringLiteral("=HYPERLINK(\"x\"), 充电头"), 29), offer(1, QStringLiteral("数据线\t1m"), 9.9)});
        const QString csv = OfferTable::toText(&shown, true);
        QCOMPARE(csv.split(QStringLiteral("\r\n")),
                 (QStringList{QStringLiteral("商店,商品,价格,看到时间,以前最低,变化,链接"),
                              QStringLiteral("店1,数据线\t1m,¥9.90,2026-12-12 10:30,,,http://s1.test/9.9"),
                              QStringLiteral("店1,\"'=HYPERLINK(\"\"x\"\"), 充电头\",¥29.00,2026-12-12 10:30,,,http://s1.test/29"),
                              QString()}));
        const QStringList lines = OfferTable::toText(&shown, false).split(QLatin1Char('\n'));
        QCOMPARE(lines.at(1), QStringLiteral("店1\t数据线 1m\t¥9.90\t2026-12-12 10:30\t\t\thttp://s1.test/9.9"));
        shown.setFilterWords(QStringLiteral("充电头"));
        QCOMPARE(OfferTable::toText(&shown, false).count(QLatin1Char('\n')), 2);
    }

    void pageBelongsToShop_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("same host") << "www.jd.test" << "http://www.jd.test/" << true;
        QTest::newRow("typed without scheme") << "www.jd.test" << "www.jd.test" << true;
        QTest::newRow("search host of the shop") << "search.jd.test" << "http://www.jd.test" << true;
        QTest::newRow("case and www") << "JD.test" << "HTTPS://WWW.JD.TEST/x" << true;
        QTest::newRow("other shop") << "s.tb.test" << "http://www.jd.test/" << false;
        QTest::newRow("suffix that is no subdomain") << "notjd.test" << "http://jd.test/" << false;
        QTest::newRow("empty address") << "www.jd.test" << "" << false;
        QTest::newRow("no host") << "" << "http://www.jd.test/" << false;
    }

    void pageBelongsToShop()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QTEST(ShopHost::belongsTo(host, address), "belongs");
    }
};

QTEST_GUILESS_MAIN(TestOfferModel)
#include "tst_offermodel.moc"
