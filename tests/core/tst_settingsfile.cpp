#include "app/settingsfile.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readInteger_data();
    void readInteger();
    void readAdSwitch_data();
    void readAdSwitch();
    void readsMissingFile();
    void readsPastBinaryJunk();

    void write_data();
    void write();
    void failedWriteKeepsOldFile();
    void unreadableFileIsNotReplaced();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestSettingsFile::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(u"tq4m.ini"_qs);
    QFile::remove(m_path);
}

void TestSettingsFile::readInteger_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected"); // the default is 831

    QTest::newRow("decimal") << QByteArray("[Form]\r\nWidth=1024\r\n") << 1024;
    QTest::newRow("smallest kept width") << QByteArray("[Form]\r\nWidth=10\r\n") << 10;
    QTest::newRow("below the clamp") << QByteArray("[Form]\r\nWidth=9\r\n") << 9;
    QTest::newRow("names in other cases") << QByteArray("[form]\r\nWIDTH=1366\r\n") << 1366;
    QTest::newRow("lf only, spaces around") << QByteArray("[ Form ]\n  width = 800 \n") << 800;
    QTest::newRow("0x") << QByteArray("[Form]\r\nWidth=0x400\r\n") << 1024;
    QTest::newRow("0X") << QByteArray("[Form]\r\nWidth=0X400\r\n") << 1024;
    QTest::newRow("dollar") << QByteArray("[Form]\r\nWidth=$3fF\r\n") << 1023;
    QTest::newRow("signs") << QByteArray("[Form]\r\nWidth=-5\r\n") << -5;
    QTest::newRow("plus") << QByteArray("[Form]\r\nWidth=+7\r\n") << 7;
    QTest::newRow("int min") << QByteArray("[Form]\r\nWidth=-2147483648\r\n") << int(-2147483647 - 1);
    QTest::newRow("abc") << QByteArray("[Form]\r\nWidth=abc\r\n") << 831;
    QTest::newRow("trailing junk") << QByteArray("[Form]\r\nWidth=12px\r\n") << 831;
    QTest::newRow("hex digits without prefix") << QByteArray("[Form]\r\nWidth=4A\r\n") << 831;
    QTest::newRow("prefix alone") << QByteArray("[Form]\r\nWidth=0x\r\n") << 831;
    QTest::newRow("empty value") << QByteArray("[Form]\r\nWidth=\r\n") << 831;
    QTest::newRow("too large") << QByteArray("[Form]\r\nWidth=2147483648\r\n") << 831;
    QTest::newRow("hex too large") << QByteArray("[Form]\r\nWidth=$100000000\r\n") << 831;
    QTest::newRow("key in another section") << QByteArray("[Other]\r\nWidth=5\r\n[Form]\r\nHeight=6\r\n") << 831;
    QTest::newRow("first of two") << QByteArray("[Form]\r\nWidth=5\r\nWidth=6\r\n[FORM]\r\nWidth=7\r\n") << 5;
    QTest::newRow("commented out") << QByteArray("[Form]\r\n;Width=5\r\n") << 831;
    QTest::newRow("no final break") << QByteArray("[Form]\r\nWidth=640") << 640;
    QTest::newRow("no section") << QByteArray("Width=640\r\n") << 831;
}

void TestSettingsFile::readInteger()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expected);
    writeFile(m_path, file);
    QCOMPARE(SettingsFile(m_path).ReadInteger(u"Form"_qs, u"Width"_qs, 831), expected);
}

void TestSettingsFile::readAdSwitch_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("shown");

    QTest::newRow("0") << QByteArray("[AD]\r\nAD=0\r\n") << false;
    QTest::newRow("1") << QByteArray("[AD]\r\nAD=1\r\n") << true;
    QTest::newRow("2") << QByteArray("[AD]\r\nAD=2\r\n") << true;
    QTest::newRow("-1") << QByteArray("[ad]\r\nad=-1\r\n") << true;
    QTest::newRow("hex zero") << QByteArray("[AD]\r\nAD=$0\r\n") << false;
    QTest::newRow("false is no integer") << QByteArray("[AD]\r\nAD=false\r\n") << true;
    QTest::newRow("missing key") << QByteArray("[AD]\r\n") << true;
}

void TestSettingsFile::readAdSwitch()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, shown);
    writeFile(m_path, file);
    QCOMPARE(SettingsFile(m_path).ReadBool(u"AD"_qs, u"AD"_qs, true), shown);
}

void TestSettingsFile::readsMissingFile()
{
    const SettingsFile settings(m_path);
    QCOMPARE(settings.ReadInteger(u"Form"_qs, u"height"_qs, 619), 619);
    QCOMPARE(settings.ReadBool(u"AD"_qs, u"AD"_qs, true), true);
    QVERIFY(!QFile::exists(m_path));
}

void TestSettingsFile::readsPastBinaryJunk()
{
    QByteArray junk(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(936);
    for (char &c : junk)
        c = char(generator.bounded(256));
    junk.replace('[', ' ');
    writeFile(m_path, junk + "\r\n[Form]\r\nheight=700\r\n" + junk);
    const SettingsFile settings(m_path);
    QCOMPARE(settings.ReadInteger(u"Form"_qs, u"height"_qs, 619), 700);
    QCOMPARE(settings.ReadInteger(u"AD"_qs, u"AD"_qs, 1), 1);
}

void TestSettingsFile::write_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // after writing Form/width=800, Form/Height=600, AD/AD=false

    QTest::newRow("no file") << false << QByteArray()
                             << QByteArray("[Form]\r\nwidth=800\r\nHeight=600\r\n[AD]\r\nAD=0\r\n");
    QTest::newRow("empty file") << true << QByteArray()
                                << QByteArray("[Form]\r\nwidth=800\r\nHeight=600\r\n[AD]\r\nAD=0\r\n");
    QTest::newRow("replaced in place, spelling kept")
        << true << QByteArray("; mine\r\n[FORM]\r\nWIDTH=1\r\nheight = 2\r\nother=x\r\n\r\n[AD]\r\nad=1\r\n")
        << QByteArray("; mine\r\n[FORM]\r\nWIDTH=800\r\nheight =600\r\nother=x\r\n\r\n[AD]\r\nad=0\r\n");
    QTest::newRow("new keys before the next section and its blank line")
        << true << QByteArray("[Form]\r\nLeft=3\r\n\r\n[AD]\r\nAD=1\r\n")
        << QByteArray("[Form]\r\nLeft=3\r\nwidth=800\r\nHeight=600\r\n\r\n[AD]\r\nAD=0\r\n");
    QTest::newRow("missing section at the end, no final break")
        << true << QByteArray("[Other]\r\nx=1")
        << QByteArray("[Other]\r\nx=1\r\n[Form]\r\nwidth=800\r\nHeight=600\r\n[AD]\r\nAD=0\r\n");
    QTest::newRow("last line ends in a lone cr")
        << true << QByteArray("[Form]\r\nLeft=3\r")
        << QByteArray("[Form]\r\nLeft=3\r\nwidth=800\r\nHeight=600\r\n[AD]\r\nAD=0\r\n");
    QTest::newRow("lf file stays lf")
        << true << QByteArray("[Form]\nwidth=1\n")
        << QByteArray("[Form]\nwidth=800\nHeight=600\n[AD]\nAD=0\n");
    QTest::newRow("other bytes untouched")
        << true << QByteArrayLiteral("[\xCA\xE9]\r\nWidth=\xFF\x00\r\n[Form]\r\nWidth=9")
        << QByteArrayLiteral("[\xCA\xE9]\r\nWidth=\xFF\x00\r\n[Form]\r\nWidth=800\r\nHeight=600\r\n[AD]\r\nAD=0\r\n");
}

void TestSettingsFile::write()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (fileExists)
        writeFile(m_path, before);

    SettingsFile settings(m_path);
    settings.WriteInteger(u"Form"_qs, u"width"_qs, 800);
    settings.WriteInteger(u"Form"_qs, u"Height"_qs, 600);
    settings.WriteBool(u"AD"_qs, u"AD"_qs, false);

    QCOMPARE(readFile(m_path), after);
    QCOMPARE(settings.ReadInteger(u"Form"_qs, u"Width"_qs, 0), 800);
    QCOMPARE(settings.ReadInteger(u"Form"_qs, u"height"_qs, 0), 600);
    QCOMPARE(settings.ReadBool(u"AD"_qs, u"AD"_qs, true), false);
}

void TestSettingsFile::failedWriteKeepsOldFile()
{
    // A regular file where the directory should be: no temporary file can be made beside the
    // settings file, whatever the user's rights.
    const QString notADirectory = m_dir.filePath(u"plain"_qs);
    writeFile(notADirectory, "x");
    SettingsFile settings(notADirectory + u"/tq4m.ini"_qs);
    try {
        settings.WriteInteger(u"Form"_qs, u"width"_qs, 800);
        QFAIL("the write did not fail");
    } catch (const TendroError &error) {
        QVERIFY2(error.text().contains(u"tq4m.ini"_qs), qPrintable(error.text()));
    }
    QCOMPARE(readFile(notADirectory), QByteArray("x"));
}

void TestSettingsFile::unreadableFileIsNotReplaced()
{
    QVERIFY(QDir(m_dir.path()).mkdir(u"tq4m.ini"_qs));
    SettingsFile settings(m_path);
    QCOMPARE(settings.ReadInteger(u"Form"_qs, u"Width"_qs, 831), 831);
    QVERIFY_THROWS_EXCEPTION(TendroError, settings.WriteInteger(u"Form"_qs, u"width"_qs, 800));
    QVERIFY(QFileInfo(m_path).isDir());
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
