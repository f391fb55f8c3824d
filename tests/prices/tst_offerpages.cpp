// The page script against result pages of many layouts, served by a local server: the offers it
// finds on each page against the offers the page really holds (pages/truth.txt, written by hand).
// The count of misses and false finds is written to bench/OFFERS.md.
#include "platform/webbrowser.h"
#include "prices/offerreader.h"

#include "localserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

namespace {

const QString PagesDir = QStringLiteral(TENDRO_OFFER_PAGES);

struct Truth {
    QStringList pages;                  // in the order of the file
    QMap<QString, QStringList> offers;  // page -> "title|price"
};

Truth readTruth()
{
    Truth truth;
    QFile file(PagesDir + QStringLiteral("/truth.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return truth;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString page = line.section(QLatin1Char('|'), 0, 0);
        const QString offer = line.section(QLatin1Char('|'), 1);
        if (!truth.pages.contains(page))
            truth.pages << page;
        if (!offer.isEmpty())
            truth.offers[page] << offer;
    }
    return truth;
}

QString describe(const Offer &offer)
{
    return offer.title + QLatin1Char('|') + PriceText::format(offer.price);
}

} // namespace

class TestOfferPages : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    LocalServer m_server;

    // Loads `page` into a shown browser and returns the offers of the last reading, waiting
    // for `expected` offers (a page that grows) a few seconds at most.
    QList<Offer> offersOf(const QString &page, int expected, const OfferSelectors &selectors = {})
    {
        TWebBrowser browser;
        browser.resize(1000, 700);
        browser.show();
        OfferReader reader(&browser, QStringLiteral("测试商城"), 1, [] { return QDateTime::currentDateTime(); });
        reader.setSelectors(selectors);
        QList<Offer> latest;
        int readings = 0;
        connect(&reader, &OfferReader::offersRead, this, [&](const QList<Offer> &offers) {
            latest = offers;
            ++readings;
        });
        browser.Navigate(QStringLiteral("http://offers.test/%1.html").arg(page));
        if (!QTest::qWaitFor([&] { return readings > 0; }, 20000))
            return {};
        QElapsedTimer waited;
        waited.start();
        while (latest.size() < expected && waited.elapsed() < 7000)
            QTest::qWait(100);
        return latest;
    }

private slots:
    void initTestCase()
    {
        qputenv("TENDRO_HOME", m_home.path().toLocal8Bit());
        QVERIFY(m_server.start());
        m_server.setHandler([](const LocalServer::Request &request) {
            LocalServer::Response response;
            QFile file(PagesDir + QString::fromLatin1(request.path.split('?').first()));
            if (request.host != "offers.test" || !request.path.endsWith(".html") || !file.open(QIODevice::ReadOnly)) {
                response.status = 404;
                response.body = "not here";
                return response;
            }
            response.body = file.readAll();
            return response;
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.port()));
    }

    void pagesAgainstTruth()
    {
        const Truth truth = readTruth();
        QVERIFY(truth.pages.size() >= 12);
        int total = 0, found = 0, misses = 0, falseFinds = 0;
        QStringList table, faults;
        for (const QString &page : truth.pages) {
            const QStringList expected = truth.offers.value(page);
            QStringList got;
            for (const Offer &offer : offersOf(page, int(expected.size())))
                got << describe(offer);
            int pageMisses = 0, pageFalse = 0;
            for (const QString &offer : expected) {
                if (!got.contains(offer)) {
                    ++pageMisses;
                    faults << QStringLiteral("%1: missed %2").arg(page, offer);
                }
            }
            for (const QString &offer : got) {
                if (!expected.contains(offer)) {
                    ++pageFalse;
                    faults << QStringLiteral("%1: false find %2").arg(page, offer);
                }
            }
            total += int(expected.size());
            found += int(got.size());
            misses += pageMisses;
            falseFinds += pageFalse;
            table << QStringLiteral("| %1 | %2 | %3 | %4 | %5 |")
                         .arg(page).arg(expected.size()).arg(got.size()).arg(pageMisses).arg(pageFalse);
        }
        writeFigure(truth.pages.size(), total, found, misses, falseFinds, table, faults);
        QVERIFY2(falseFinds == 0, qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY2(misses * 20 <= total, qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void shopSelectorsReplaceTheGuess()
    {
        // The guess finds nothing on this page: neither a currency nor a price name.
        QVERIFY(offersOf(QStringLiteral("needs-selectors"), 0).isEmpty());
        QStringList got;
        for (const Offer &offer : offersOf(QStringLiteral("needs-selectors"), 2, {QStringLiteral(".bt"), QStringLiteral(".jg")}))
            got << describe(offer) + QLatin1Char('|') + offer.link;
        QCOMPARE(got, (QStringList{QStringLiteral("折叠伞 晴雨两用 三折|¥45.00|http://offers.test/u/1"),
                                   QStringLiteral("雨衣 成人 分体 加厚|¥89.00|http://offers.test/u/2")}));
        // A selector the engine cannot read falls back to the guess instead of failing.
        QCOMPARE(offersOf(QStringLiteral("grid-cards"), 6, {QStringLiteral("[[["), QStringLiteral(".price")}).size(), 6);
    }

    void pageSeesNothingOfTheReader()
    {
        TWebBrowser browser;
        browser.show();
        OfferReader reader(&browser, QStringLiteral("测试商城"), 1, {});
        int readings = 0;
        connect(&reader, &OfferReader::offersRead, this, [&] { ++readings; });
        browser.Navigate(QStringLiteral("http://offers.test/grid-cards.html"));
        QVERIFY(QTest::qWaitFor([&] { return readings > 0; }, 20000));
        QVariant seen;
        bool answered = false;
        browser.page()->runJavaScript(QStringLiteral("typeof window.__tendroOfferCards + typeof window.__tendroOfferWatch"),
                                      [&](const QVariant &v) { seen = v; answered = true; });
        QVERIFY(QTest::qWaitFor([&] { return answered; }, 10000));
        QCOMPARE(seen.toString(), QStringLiteral("undefinedundefined"));
    }

private:
    static void writeFigure(qsizetype pages, int total, int found, int misses, int falseFinds, const QStringList &table,
                            const QStringList &faults)
    {
        const QString source = qEnvironmentVariable("TENDRO_TEST_SOURCE_DIR");
        if (source.isEmpty())
            return;
        QFile file(source + QStringLiteral("/bench/OFFERS.md"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QString text = QStringLiteral(
            "# Offers read from result pages\n\n"
            "Written by `tst_offerpages` (tests/prices): the page script against %1 test pages of different\n"
            "layouts (tests/prices/pages), compared with the offers each page really holds (pages/truth.txt,\n"
            "written by hand). An offer counts as found when its title and its price both match.\n"
            "Aim: no false price, at most one missed offer in twenty.\n\n"
            "| Offers on the pages | Found | Missed | False finds |\n|---:|---:|---:|---:|\n| %2 | %3 | %4 | %5 |\n\n"
            "| Page | Offers | Found | Missed | False finds |\n|---|---:|---:|---:|---:|\n")
                           .arg(pages).arg(total).arg(found).arg(misses).arg(falseFinds);
        text += table.join(QLatin1Char('\n')) + QLatin1Char('\n');
        if (!faults.isEmpty())
            text += QStringLiteral("\nMisses and false finds:\n\n- ") + faults.join(QStringLiteral("\n- ")) + QLatin1Char('\n');
        file.write(text.toUtf8());
    }
};

int main(int argc, char **argv)
{
    TWebBrowser::prepareApplication();
    QApplication app(argc, argv);
    TestOfferPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_offerpages.moc"
