#include "app/goodshistory.h"
#include "platform/errors.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestGoodsHistory : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void fileRoundTrip();
    void missingFileIsEmpty();
    void errorsNameTheFile();
};

void TestGoodsHistory::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("empty middle line") << QByteArray("a\n\nb") << QStringList{u"a"_qs, QString(), u"b"_qs};
    QTest::newRow("cr alone") << QByteArray("a\rb\r") << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << QStringList{u"a"_qs, QString(), u"b"_qs};
    QTest::newRow("lf cr") << QByteArray("a\n\rb") << QStringList{u"a"_qs, QString(), u"b"_qs};
    QTest::newRow("one final break only") << QByteArray("a\r\n\r\n") << QStringList{u"a"_qs, QString()};
    QTest::newRow("lone break") << QByteArray("\r\n") << QStringList{QString()};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("ends at nul") << QByteArrayLiteral("a\r\nb\0c\r\nd\r\n") << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("nul first") << QByteArrayLiteral("\0a\r\n") << QStringList{};
    QTest::newRow("code page 936") << QByteArray(" \xCA\xE9 \r\nMP3 \xB2\xA5\xB7\xC5\xC6\xF7\r\n")
                                   << QStringList{u" 书 "_qs, u"MP3 播放器"_qs};
    QTest::newRow("junk keeps the rest") << QByteArray("\xFF\x81\r\nok\r\n") << QStringList{u"\uFFFD\uFFFD"_qs, u"ok"_qs};
}

void TestGoodsHistory::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QCOMPARE(ParseGoodsHistory(bytes), entries);
}

void TestGoodsHistory::format_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty list") << QStringList{} << QByteArray();
    QTest::newRow("every entry ends in crlf") << QStringList{u"a"_qs, QString(), u"书"_qs}
                                              << QByteArray("a\r\n\r\n\xCA\xE9\r\n");
    QTest::newRow("breaks and nul inside an entry") << QStringList{u"a\nb\r\0c"_qs, u"d"_qs}
                                                     << QByteArray("a b  c\r\nd\r\n");
}

void TestGoodsHistory::format()
{
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, bytes);
    QCOMPARE(FormatGoodsHistory(entries), bytes);
}

void TestGoodsHistory::fileRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"tq4m.1"_qs);
    const QStringList entries{u"  MP3 播放器 "_qs, QString(), u"€ 100"_qs, u"한국 ・ \U0001F600"_qs};
    SaveGoodsHistory(path, entries);
    QCOMPARE(LoadGoodsHistory(path), entries);

    SaveGoodsHistory(path, {});
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(LoadGoodsHistory(path), QStringList());
}

void TestGoodsHistory::missingFileIsEmpty()
{
    QTemporaryDir dir;
    QCOMPARE(LoadGoodsHistory(dir.filePath(u"tq4m.1"_qs)), QStringList());
}

void TestGoodsHistory::errorsNameTheFile()
{
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(u"plain"_qs);
    SaveGoodsHistory(plainFile, {u"old"_qs});
    // Nothing can be created inside a regular file, whatever the user's rights.
    try {
        SaveGoodsHistory(plainFile + u"/tq4m.1"_qs, {u"new"_qs});
        QFAIL("the save did not fail");
    } catch (const TendroError &error) {
        QVERIFY2(error.text().contains(u"plain/tq4m.1"_qs), qPrintable(error.text()));
    }
    QCOMPARE(LoadGoodsHistory(plainFile), QStringList{u"old"_qs});

    QVERIFY_THROWS_EXCEPTION(TendroError, LoadGoodsHistory(dir.path()));
}

QTEST_GUILESS_MAIN(TestGoodsHistory)
#include "tst_goodshistory.moc"
