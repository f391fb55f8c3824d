// The window-less rules of the records dialog: date masks for the edit fields, and how the
// statistics write their figures.
#include "records/dbcontrols/editmask.h"
#include "records/statistics.h"

#include <QTest>

class TestRecordFormats : public QObject {
    Q_OBJECT

private slots:
    void inputMask_data()
    {
        QTest::addColumn<QString>("editMask");
        QTest::addColumn<QString>("inputMask");
        QTest::newRow("the date mask: optional digits, saved dashes, blank space")
            << u"!9999\\-!99\\-!99;1; "_qs << u"0000-00-00; "_qs;
        QTest::newRow("required digits, default blank") << u"000-0000"_qs << u"999-9999;_"_qs;
        QTest::newRow("letters and case") << u">LL<ll;1;_"_qs << u">AA<aa;_"_qs;
        QTest::newRow("case conversion off, any character") << u"<>Cc;1;*"_qs << u"!Xx;*"_qs;
        QTest::newRow("alphanumerics and signs") << u"Aa#"_qs << u"Nn#;_"_qs;
        QTest::newRow("literals Qt would read as mask characters")
            << u"\\A9H-x\\!;1;_"_qs << u"\\A0\\H-\\x\\!;_"_qs;
        QTest::newRow("underscore is a blank") << u"99_99"_qs << u"00 00;_"_qs;
        QTest::newRow("no mask") << QString() << QString();
    }

    void inputMask()
    {
        QFETCH(QString, editMask);
        QFETCH(QString, inputMask);
        QCOMPARE(EditMask::toInputMask(editMask), inputMask);
    }

    void dayAverage_data()
    {
        QTest::addColumn<qint64>("daySum");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<QString>("text");
        QTest::newRow("remainder dropped") << qint64(5) << qint64(3) << u"1 天"_qs;
        QTest::newRow("exact") << qint64(9) << qint64(3) << u"3 天"_qs;
        QTest::newRow("sum of 0") << qint64(0) << qint64(3) << QString();
        QTest::newRow("arrivals before orders") << qint64(-4) << qint64(2) << QString();
        QTest::newRow("days but nothing received") << qint64(6) << qint64(0) << QString();
        QTest::newRow("average below one day") << qint64(2) << qint64(3) << u"0 天"_qs;
    }

    void dayAverage()
    {
        QFETCH(qint64, daySum);
        QFETCH(qint64, received);
        QFETCH(QString, text);
        QCOMPARE(Statistics::dayAverageText(daySum, received), text);
    }

    void countsAndRatings()
    {
        QCOMPARE(Statistics::countText(0), u"0 次"_qs);
        QCOMPARE(Statistics::countText(1234567), u"1234567 次"_qs);
        QCOMPARE(Statistics::countText(u"12"_qs), u"12 次"_qs);
        QCOMPARE(Statistics::ratingText(u"4.33333333333333"_qs), u"4.33333333333333 分"_qs);
        QCOMPARE(Statistics::ratingText(QString()), u" 分"_qs);
    }
};

QTEST_APPLESS_MAIN(TestRecordFormats)
#include "tst_recordformats.moc"
