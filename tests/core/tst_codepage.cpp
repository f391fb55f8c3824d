#include "platform/codepage.h"

#include <QTest>

class TestCodePage : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void losslessRoundTrip_data();
    void losslessRoundTrip();
};

void TestCodePage::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("withCharRefs");
    QTest::addColumn<QByteArray>("lossless");
    QTest::addColumn<bool>("encodable");

    QTest::newRow("ascii") << u"MP3 a&=#%"_qs << QByteArray("MP3 a&=#%") << QByteArray("MP3 a&=#%") << true;
    QTest::newRow("书") << u"书"_qs << QByteArray("\xCA\xE9") << QByteArray("\xCA\xE9") << true;
    QTest::newRow("ideographic space") << u"\u3000"_qs << QByteArray("\xA1\xA1") << QByteArray("\xA1\xA1") << true;
    QTest::newRow("播放器") << u"播放器"_qs << QByteArray("\xB2\xA5\xB7\xC5\xC6\xF7")
                            << QByteArray("\xB2\xA5\xB7\xC5\xC6\xF7") << true;
    QTest::newRow("euro is the single byte 0x80") << u"€"_qs << QByteArray("\x80") << QByteArray("\x80") << true;
    QTest::newRow("hangul outside") << u"a한b"_qs << QByteArray("a&#54620;b") << QByteArray("a\x83\x36\x84\x33" "b")
                                    << false;
    QTest::newRow("astral outside") << u"书\U0001F600"_qs << QByteArray("\xCA\xE9&#128512;")
                                    << QByteArray("\xCA\xE9\x94\x39\xFC\x36") << false;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("&#65533;")
                                    << QByteArray("\x84\x31\xA4\x37") << false;
    QTest::newRow("zero-width no-break space outside") << u"a\uFEFFb"_qs << QByteArray("a&#65279;b")
                                                       << QByteArray("a\x84\x31\x95\x33" "b") << false;
    QTest::newRow("empty") << QString() << QByteArray() << QByteArray() << true;
}

void TestCodePage::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, withCharRefs);
    QFETCH(QByteArray, lossless);
    QFETCH(bool, encodable);

    QCOMPARE(Cp936::encodeWithCharRefs(text), withCharRefs);
    QCOMPARE(Cp936::encodeLossless(text), lossless);
    QCOMPARE(Cp936::canEncode(text), encodable);
}

void TestCodePage::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("book and space") << QByteArray("\xCA\xE9\xA1\xA1" "a") << u"书\u3000a"_qs;
    QTest::newRow("euro byte") << QByteArray("1\x80" "2") << u"1€2"_qs;
    QTest::newRow("0x80 as second byte") << QByteArray("\x81\x80") << u"亐"_qs;
    QTest::newRow("four-byte sequence") << QByteArray("\x94\x39\xFC\x36") << u"\U0001F600"_qs;
    QTest::newRow("bad lead byte") << QByteArray("\xFF" "a") << u"\uFFFDa"_qs;
    QTest::newRow("cut off at the end") << QByteArray("a\xCA") << u"a\uFFFD"_qs;
    QTest::newRow("cut off four-byte") << QByteArray("a\x81\x30\x81") << u"a\uFFFD"_qs;
    QTest::newRow("line breaks survive junk") << QByteArray("\x81\n\x80\r") << u"\uFFFD\n€\r"_qs;
}

void TestCodePage::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Cp936::decode(bytes), text);
}

void TestCodePage::losslessRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("mixed") << u"MP3 播放器 € 한 \U0001F600 ・ \u3000 end"_qs;
    QTest::newRow("radical that code page 936 keeps in private use") << u"\u2E81\uE815"_qs;
}

void TestCodePage::losslessRoundTrip()
{
    QFETCH(QString, text);
    QCOMPARE(Cp936::decode(Cp936::encodeLossless(text)), text);
}

QTEST_APPLESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
