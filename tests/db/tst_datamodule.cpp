#include "dbtestutil.h"

#include "platform/db/rowfilter.h"
#include "platform/errors.h"
#include "records/datamodule.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

const QString kBlankProduct = u"购物纪录不应为空！"_qs;
const QString kIncomplete = u"请输入收货日期及服务评价！"_qs;
const QString kEarlyArrival = u"到货日期不应早于购买日期！"_qs;
const QString kDeleteQuestion = u"确定要删除本项交易信息吗？"_qs;
const QString kEngineRefusal = u"file is encrypted or is not a database"_qs;

struct Purchase {
    QString product;
    QVariant received;  // true, false or null
    QDate orderDate;
    QDate getDate;
    QVariant evaluation;
};

// A data module over a fresh home directory.
struct Store {
    QTemporaryDir home;
    std::unique_ptr<TDM> dm;
    MessageLog messages;

    explicit Store(const QString &homePath = QString())
    {
        setHome(homePath.isEmpty() ? home.path() : homePath);
    }

    void setHome(const QString &path)
    {
        qputenv("TENDRO_HOME", QFile::encodeName(path));
        dm = std::make_unique<TDM>();
    }

    QString file() const { return home.path() + u"/tq4m"_qs; }

    void open()
    {
        dm->OpenConnection();
        dm->ADOTbShop->open();
        dm->ADOTbVorn->open();
    }

    void addShop(const QString &name)
    {
        dm->ADOTbShop->append();
        dm->ADOTbShop->fieldByName(u"EShopName"_qs)->setAsString(name);
        dm->ADOTbShop->post();
    }

    void setPurchase(const Purchase &p)
    {
        TDbTable *vorn = dm->ADOTbVorn;
        vorn->fieldByName(u"Product"_qs)->setAsString(p.product);
        TField *received = vorn->fieldByName(u"GetProduct"_qs);
        if (p.received.isNull())
            received->clear();
        else
            received->setAsBoolean(p.received.toBool());
        if (p.orderDate.isValid())
            vorn->fieldByName(u"OrderDate"_qs)->setAsDate(p.orderDate);
        vorn->fieldByName(u"GetDate"_qs)->setAsDate(p.getDate);
        if (p.evaluation.isNull())
            vorn->fieldByName(u"EValuation"_qs)->clear();
        else
            vorn->fieldByName(u"EValuation"_qs)->setAsInteger(p.evaluation.toLongLong());
    }

    // Adds purchases to the current shop.
    void addPurchases(const QList<Purchase> &purchases)
    {
        for (const Purchase &p : purchases) {
            dm->ADOTbVorn->append();
            setPurchase(p);
            dm->ADOTbVorn->post();
        }
    }

    QVariant query(const QString &statement) { return dm->QueryFirstField(statement)->value(); }
    QString key(const QString &field) { return dm->ADOTbVorn->fieldByName(field)->asString(); }
};

Purchase receivedPurchase(const QString &product, QDate ordered, int days, int rating)
{
    return {product, true, ordered, ordered.addDays(days), rating};
}

} // namespace

class TestDataModule : public QObject {
    Q_OBJECT

private slots:
    void createdOnFirstOpenAndReopened();
    void homeHoldingSemicolon();
    void unopenableFileIsLeftAlone_data();
    void unopenableFileIsLeftAlone();
    void statisticsStatements_data();
    void statisticsStatements();
    void storeStatements();
    void newPurchaseDefaults();
    void postRules_data();
    void postRules();
    void storedUnreceivedRowIsCleared();
    void deleteQuestion();
    void dateEditMaskFromOpen();
    void afterScrollAppliesReceivedRule();
    void purchasesFollowShop();
    void shopFilterWithQuote();
    void postSurvivesKill();
};

void TestDataModule::createdOnFirstOpenAndReopened()
{
    Store s;
    QCOMPARE(s.dm->ADOConnection1->connectionString(),
             u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_qs + QDir(s.home.path()).path()
                 + u"/tq4m;Jet OLEDB:Database Password=mtqorevaxb;Persist Security Info=False"_qs);
    QVERIFY(!s.dm->RecordsDialogShown);
    QVERIFY(!QFile::exists(s.file()));

    s.open();
    QVERIFY(s.dm->Connected());
    const QStringList columns = {u"VornID"_qs, u"EShopID"_qs, u"Product"_qs, u"OrderDate"_qs, u"Paid"_qs,
                                 u"GetProduct"_qs, u"GetDate"_qs, u"EValuation"_qs};
    for (const QString &column : columns)
        QVERIFY2(s.dm->ADOTbVorn->findField(column), qPrintable(column));
    QVERIFY(s.dm->ADOTbShop->findField(u"EShopURL"_qs));
    s.addShop(u"淘宝"_qs);
    s.addPurchases({receivedPurchase(u"书"_qs, QDate(2024, 3, 1), 2, 5)});
    s.dm->CloseConnection();

    // Encrypted: nothing of the engine's plain header or of the text shows in the file.
    const QByteArray bytes = fileBytes(s.file());
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains(QStringLiteral("淘宝").toUtf8()));
    QCOMPARE(QDir(s.home.path()).entryList(QDir::Files), QStringList{u"tq4m"_qs});

    // A new program run with the same password reads it back.
    s.setHome(s.home.path());
    s.open();
    QCOMPARE(s.dm->ADOTbShop->fieldByName(u"EShopName"_qs)->asString(), u"淘宝"_qs);
    QCOMPARE(s.dm->ADOTbVorn->fieldByName(u"GetDate"_qs)->asDate(), QDate(2024, 3, 3));

    // An empty file is an empty database: it gets the tables too.
    s.dm->CloseConnection();
    writeFile(s.file(), QByteArray());
    s.open();
    QVERIFY(s.dm->ADOTbShop->isEmpty());
}

void TestDataModule::homeHoldingSemicolon()
{
    QTemporaryDir base;
    const QString home = base.path() + u"/a;b"_qs;
    QVERIFY(QDir().mkpath(home));
    Store s(home);
    s.dm->OpenConnection();
    QVERIFY(QFile::exists(home + u"/tq4m"_qs));
}

void TestDataModule::unopenableFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("wrong password") << u"password"_qs;
    QTest::newRow("text file") << u"text"_qs;
    QTest::newRow("random bytes") << u"random"_qs;
    QTest::newRow("damaged database") << u"damaged"_qs;
}

void TestDataModule::unopenableFileIsLeftAlone()
{
    QFETCH(QString, kind);
    Store s;
    if (kind == u"password"_qs) {
        TDbConnection other;
        other.setConnectionString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                                  "Jet OLEDB:Database Password=another"_qs.arg(s.file()));
        other.setSchema({u"CREATE TABLE EShop (EShopID INTEGER PRIMARY KEY, EShopName TEXT)"_qs});
        other.open();
        other.execute(u"INSERT INTO EShop (EShopName) VALUES ('kept')"_qs);
    } else if (kind == u"damaged"_qs) {
        s.open();
        s.addShop(u"kept"_qs);
        s.dm->CloseConnection();
        QByteArray bytes = fileBytes(s.file());
        for (int i = 200; i < 300; ++i)
            bytes[i] = char(~bytes[i]);
        writeFile(s.file(), bytes);
    } else if (kind == u"text"_qs) {
        writeFile(s.file(), QByteArray("my shopping notes\n").repeated(200));
    } else {
        QByteArray noise(8192, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        writeFile(s.file(), noise);
    }
    const QByteArray before = fileBytes(s.file());

    // The error reaches the general error display with the engine's own text.
    runCommand([&] { s.dm->OpenConnection(); });
    QCOMPARE(s.messages.shown.size(), 1);
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Stop);
    QCOMPARE(s.messages.shown[0].text, kEngineRefusal + u"."_qs);
    QVERIFY(!s.dm->Connected());
    QCOMPARE(s.dm->ConnectionError(), kEngineRefusal);

    // The records dialog, opening its tables later, meets the same text.
    for (const std::function<void()> &use : std::initializer_list<std::function<void()>>{
             [&] { s.dm->ADOTbShop->open(); },
             [&] { s.dm->QueryFirstField(u"select count(*) from Vorn"_qs); },
             [&] { s.dm->ExecStatement(u"Delete from Vorn Where EShopID=1"_qs); }}) {
        try {
            use();
            QFAIL("used a connection that did not open");
        } catch (const TendroError &e) {
            QCOMPARE(e.text(), kEngineRefusal);
        }
    }
    QVERIFY_THROWS_EXCEPTION(TendroError, s.dm->OpenConnection());
    s.dm.reset();
    QCOMPARE(fileBytes(s.file()), before);
    QCOMPARE(QDir(s.home.path()).entryList(QDir::Files), QStringList{u"tq4m"_qs});
}

void TestDataModule::statisticsStatements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("expected");

    // Shop 1: four purchases, three received after 3, 2 and 0 days rated 5, 4, 4; shop 2: none;
    // shop 3: one received after 1 day rated 3, and one not received.
    const QString shop1 = u"1"_qs;
    const QString shop2 = u"2"_qs;
    QTest::newRow("a, count") << u"select count(*) from Vorn where EShopID="_qs + shop1 << false << u"4"_qs;
    QTest::newRow("b, received") << u"select count(*) from Vorn where EShopID="_qs + shop1 + u" And GetProduct=true"_qs
                                 << false << u"3"_qs;
    QTest::newRow("c, days") << u"select sum(GetDate-orderDate) from Vorn where EShopID="_qs + shop1 << false << u"5"_qs;
    QTest::newRow("d, rating") << u"select AVG(Evaluation) from Vorn where GetProduct=true and EShopID="_qs + shop1
                               << true << u"4.33333333333333"_qs;
    QTest::newRow("a, no purchases") << u"select count(*) from Vorn where EShopID="_qs + shop2 << false << u"0"_qs;
    QTest::newRow("c, sum over no rows") << u"select sum(GetDate-orderDate) from Vorn where EShopID="_qs + shop2
                                         << false << u"0"_qs;
    QTest::newRow("d, average over no rows")
        << u"select AVG(Evaluation) from Vorn where GetProduct=true and EShopID="_qs + shop2 << true << QString();
    QTest::newRow("e, all") << u"select count(*) from Vorn"_qs << true << u"6"_qs;
    QTest::newRow("f, all received") << u"select count(*) from Vorn where GetProduct=true"_qs << false << u"4"_qs;
    QTest::newRow("g, all days") << u"select sum(GetDate-orderDate) from Vorn where GetProduct=true"_qs << false
                                 << u"6"_qs;
    QTest::newRow("h, all ratings") << u"select AVG(Evaluation) from Vorn where GetProduct=true"_qs << true << u"4"_qs;
    QTest::newRow("days as text") << u"select sum(GetDate-orderDate) from Vorn where GetProduct=true"_qs << true
                                  << u"6"_qs;
}

void TestDataModule::statisticsStatements()
{
    QFETCH(QString, statement);
    QFETCH(bool, asText);
    QFETCH(QString, expected);
    Store s;
    s.open();
    const QDate day(2024, 3, 1);
    s.addShop(u"one"_qs);
    s.addPurchases({receivedPurchase(u"a"_qs, day, 3, 5), receivedPurchase(u"b"_qs, day, 2, 4),
                    {u"c"_qs, false, day, {}, {}}, receivedPurchase(u"d"_qs, day.addDays(9), 0, 4)});
    s.addShop(u"two"_qs);
    s.addShop(u"three"_qs);
    s.addPurchases({receivedPurchase(u"e"_qs, day, 1, 3), {u"f"_qs, QVariant(), day, {}, {}}});

    TField *field = s.dm->QueryFirstField(statement);
    QCOMPARE(asText ? field->asString() : QString::number(field->asInteger()), expected);
}

void TestDataModule::storeStatements()
{
    Store s;
    s.open();
    s.addShop(u"one"_qs);
    s.addPurchases({receivedPurchase(u"a"_qs, QDate(2024, 3, 1), 3, 5), receivedPurchase(u"b"_qs, QDate(2024, 3, 1), 1, 2)});
    const QString first = s.key(u"VornID"_qs);

    s.dm->ExecStatement(u"Update Vorn Set GetDate=NULL,EValuation=Null Where VornID="_qs + first);
    QCOMPARE(s.query(u"select count(*) from Vorn where GetDate is null and EValuation is null"_qs).toInt(), 1);

    s.dm->ExecStatement(u"Delete from Vorn Where EShopID="_qs + s.dm->ADOTbShop->fieldByName(u"EShopID"_qs)->asString());
    QCOMPARE(s.query(u"select count(*) from Vorn"_qs).toInt(), 0);
}

void TestDataModule::newPurchaseDefaults()
{
    Store s;
    s.open();
    s.addShop(u"one"_qs);
    s.addShop(u"two"_qs);
    s.dm->ADOTbVorn->insert();
    TDbTable *vorn = s.dm->ADOTbVorn;
    QCOMPARE(vorn->fieldByName(u"OrderDate"_qs)->asDate(), QDate::currentDate());
    QVERIFY(!vorn->fieldByName(u"GetProduct"_qs)->isNull());
    QVERIFY(!vorn->fieldByName(u"GetProduct"_qs)->asBoolean());
    QCOMPARE(vorn->fieldByName(u"EShopID"_qs)->asString(), s.dm->ADOTbShop->fieldByName(u"EShopID"_qs)->asString());
    QVERIFY(vorn->modified());

    // Leaving it without typing a product is a post, and refused.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, s.dm->ADOTbShop->prior());
    QCOMPARE(s.messages.texts(), QStringList{kBlankProduct});
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Information);
    QCOMPARE(s.messages.shown[0].owner, nullptr);
    QCOMPARE(vorn->state(), DataSetState::Insert);
    QCOMPARE(s.dm->ADOTbShop->currentRow(), 1);
}

void TestDataModule::postRules_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QVariant>("received");
    QTest::addColumn<QDate>("getDate");
    QTest::addColumn<QVariant>("evaluation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("keepsArrival");  // after the post: GetDate as given

    const QDate day(2024, 5, 6);
    const QVariant yes(true), no(false), null;
    struct Row {
        const char *name;
        QString product;
        QVariant received;
        QDate getDate;
        QVariant evaluation;
        QString message;
        bool keepsArrival;
    };
    const Row rows[] = {
        {"empty product", QString(), yes, day, 5, kBlankProduct, true},
        {"spaces only", u"   "_qs, no, {}, {}, kBlankProduct, true},
        {"blanks, tab and ideographic space", u" \t\u3000"_qs, no, {}, {}, kBlankProduct, true},
        {"received without day", u"p"_qs, yes, {}, 5, kIncomplete, true},
        {"received without rating", u"p"_qs, yes, day, null, kIncomplete, true},
        {"received complete", u" p "_qs, yes, day, 0, QString(), true},
        {"not received, day and rating cleared", u"p"_qs, no, day, 4, QString(), false},
        {"null received counts as not received", u"p"_qs, null, day, 3, QString(), false},
        {"not received, rating without day kept", u"p"_qs, no, {}, 4, QString(), true},
        {"received before the order day", u"p"_qs, yes, QDate(2024, 4, 30), 4, kEarlyArrival, true},
        {"received on the order day", u"p"_qs, yes, QDate(2024, 5, 1), 4, QString(), true},
        {"not received, early day cleared", u"p"_qs, no, QDate(2024, 4, 30), 4, QString(), false},
    };
    for (const bool stored : {false, true}) {
        for (const Row &row : rows) {
            QTest::addRow("%s, %s", stored ? "edited" : "new", row.name)
                << stored << row.product << row.received << row.getDate << row.evaluation << row.message
                << row.keepsArrival;
        }
    }
}

void TestDataModule::postRules()
{
    QFETCH(bool, stored);
    QFETCH(QString, product);
    QFETCH(QVariant, received);
    QFETCH(QDate, getDate);
    QFETCH(QVariant, evaluation);
    QFETCH(QString, message);
    QFETCH(bool, keepsArrival);
    Store s;
    s.open();
    s.addShop(u"one"_qs);
    TDbTable *vorn = s.dm->ADOTbVorn;
    if (stored) {
        s.addPurchases({receivedPurchase(u"seed"_qs, QDate(2024, 5, 1), 1, 2)});
        vorn->edit();
    } else {
        vorn->insert();
    }
    const QString before = s.query(u"select group_concat(Product || GetDate || EValuation) from Vorn"_qs).toString();
    s.setPurchase({product, received, QDate(2024, 5, 1), getDate, evaluation});

    if (!message.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(SilentAbort, vorn->post());
        QCOMPARE(s.messages.texts(), QStringList{message});
        QCOMPARE(vorn->state(), stored ? DataSetState::Edit : DataSetState::Insert);
        QCOMPARE(vorn->fieldByName(u"Product"_qs)->asString(), product);
        QCOMPARE(vorn->fieldByName(u"GetDate"_qs)->asDate(), getDate);
        QCOMPARE(s.query(u"select group_concat(Product || GetDate || EValuation) from Vorn"_qs).toString(), before);
        return;
    }
    vorn->post();
    QVERIFY(s.messages.shown.isEmpty());
    QCOMPARE(vorn->state(), DataSetState::Browse);
    const QString key = s.key(u"VornID"_qs);
    const QVariant storedDay = s.query(u"select GetDate from Vorn where VornID="_qs + key);
    const QVariant storedRating = s.query(u"select EValuation from Vorn where VornID="_qs + key);
    QCOMPARE(FieldValue::dateOf(storedDay), keepsArrival ? getDate : QDate());
    QCOMPARE(storedRating.isNull(), keepsArrival ? evaluation.isNull() : true);
    if (keepsArrival && !evaluation.isNull())
        QCOMPARE(storedRating.toLongLong(), evaluation.toLongLong());
    // What the table shows is what was stored.
    QCOMPARE(vorn->fieldByName(u"GetDate"_qs)->value(), storedDay);
    QCOMPARE(vorn->fieldByName(u"EValuation"_qs)->value(), storedRating);
    QCOMPARE(vorn->fieldByName(u"Product"_qs)->asString(), product);
}

void TestDataModule::storedUnreceivedRowIsCleared()
{
    Store s;
    s.open();
    s.addShop(u"one"_qs);
    // A row as an earlier version could leave it: not received, yet with a day and a rating.
    s.dm->ExecStatement(u"insert into Vorn (EShopID, Product, GetProduct, OrderDate, GetDate, EValuation) "
                        "values (1, 'old', false, 2460400.5, 2460409.5, 4)"_qs);
    s.dm->ADOTbVorn->refresh();
    s.dm->ADOTbVorn->edit();
    s.dm->ADOTbVorn->fieldByName(u"Paid"_qs)->setAsString(u"12.5"_qs);
    s.dm->ADOTbVorn->post();
    QCOMPARE(s.query(u"select count(*) from Vorn where GetDate is null and EValuation is null and Paid=12.5"_qs).toInt(), 1);
    QVERIFY(s.dm->ADOTbVorn->fieldByName(u"GetDate"_qs)->isNull());
    QCOMPARE(s.query(u"select sum(GetDate-orderDate) from Vorn where EShopID=1"_qs), QVariant());
}

void TestDataModule::deleteQuestion()
{
    Store s;
    s.open();
    s.addShop(u"one"_qs);
    s.addPurchases({receivedPurchase(u"a"_qs, QDate(2024, 1, 1), 1, 1), receivedPurchase(u"b"_qs, QDate(2024, 1, 1), 1, 1)});

    QVERIFY_THROWS_EXCEPTION(SilentAbort, s.dm->ADOTbVorn->deleteRecord());
    QCOMPARE(s.messages.shown.size(), 1);
    QCOMPARE(s.messages.shown[0].text, kDeleteQuestion);
    QCOMPARE(s.messages.shown[0].icon, Messages::Icon::Question);
    QCOMPARE(s.messages.shown[0].buttons, Messages::Buttons::YesNo);
    QCOMPARE(s.messages.shown[0].owner, nullptr);
    QCOMPARE(s.query(u"select count(*) from Vorn"_qs).toInt(), 2);
    QCOMPARE(s.dm->ADOTbVorn->recordCount(), 2);

    s.messages.answerYes = true;
    s.dm->ADOTbVorn->deleteRecord();
    QCOMPARE(s.query(u"select count(*) from Vorn"_qs).toInt(), 1);
    QCOMPARE(s.dm->ADOTbVorn->recordCount(), 1);

    // A purchase being inserted is only cancelled, without the question.
    s.dm->ADOTbVorn->insert();
    s.dm->ADOTbVorn->deleteRecord();
    QCOMPARE(s.messages.shown.size(), 2);
    QCOMPARE(s.dm->ADOTbVorn->recordCount(), 1);
}

void TestDataModule::dateEditMaskFromOpen()
{
    Store s;
    TDbTable *vorn = s.dm->ADOTbVorn;
    auto masks = [vorn] {
        return QStringList{vorn->fieldByName(u"OrderDate"_qs)->editMask(), vorn->fieldByName(u"GetDate"_qs)->editMask(),
                           vorn->fieldByName(u"Product"_qs)->editMask()};
    };
    const QString mask = u"!9999\\-!99\\-!99;1; "_qs;
    QCOMPARE(mask.size(), 19);

    // From the open on, before any purchase was edited: a new purchase is typed the same way.
    s.open();
    QCOMPARE(masks(), (QStringList{mask, mask, QString()}));
    s.addShop(u"one"_qs);
    vorn->insert();
    QCOMPARE(masks(), (QStringList{mask, mask, QString()}));
    vorn->cancel();
    s.addPurchases({receivedPurchase(u"a"_qs, QDate(2024, 1, 1), 1, 1)});
    vorn->edit();
    QCOMPARE(masks(), (QStringList{mask, mask, QString()}));
    vorn->cancel();

    // The mask takes the typed text with its dashes; blank positions give an empty date.
    vorn->edit();
    vorn->fieldByName(u"GetDate"_qs)->setAsString(u"2024-01-09"_qs);
    QCOMPARE(vorn->fieldByName(u"GetDate"_qs)->asDate(), QDate(2024, 1, 9));
    vorn->fieldByName(u"GetDate"_qs)->setAsString(u"    -  -  "_qs);
    QVERIFY(vorn->fieldByName(u"GetDate"_qs)->isNull());
    vorn->cancel();

    // And again after the connection was opened anew.
    s.dm->OpenConnection();
    s.dm->ADOTbShop->open();
    s.dm->ADOTbVorn->open();
    QCOMPARE(masks(), (QStringList{mask, mask, QString()}));
}

void TestDataModule::afterScrollAppliesReceivedRule()
{
    Store s;
    s.open();
    s.addShop(u"one"_qs);
    s.addPurchases({receivedPurchase(u"yes"_qs, QDate(2024, 1, 1), 1, 1), {u"no"_qs, false, {}, {}, {}},
                    {u"null"_qs, QVariant(), {}, {}, {}}});
    QSignalSpy rule(s.dm.get(), &TDM::ReceivedFieldsRule);
    TDbTable *vorn = s.dm->ADOTbVorn;
    vorn->first();
    QCOMPARE(rule.count(), 0);  // not before the records dialog has been shown

    s.dm->RecordsDialogShown = true;
    for (vorn->first(); !vorn->eof(); vorn->next()) {
    }
    vorn->insert();
    QList<bool> seen;
    for (const QList<QVariant> &call : rule)
        seen.append(call[0].toBool());
    QCOMPARE(seen, (QList<bool>{true, false, false, false}));
}

void TestDataModule::purchasesFollowShop()
{
    Store s;
    s.open();
    s.addShop(u"one"_qs);
    s.addPurchases({receivedPurchase(u"1a"_qs, QDate(2024, 1, 1), 1, 1), receivedPurchase(u"1b"_qs, QDate(2024, 1, 1), 1, 1)});
    s.addShop(u"two"_qs);
    s.addPurchases({receivedPurchase(u"2a"_qs, QDate(2024, 1, 1), 1, 1)});
    TDbTable *shop = s.dm->ADOTbShop;
    TDbTable *vorn = s.dm->ADOTbVorn;
    auto products = [vorn] {
        QStringList list;
        for (int row = 0; row < vorn->recordCount(); ++row)
            list.append(vorn->rowText(row, vorn->fieldByName(u"Product"_qs)->index()));
        return list;
    };
    shop->first();
    QCOMPARE(products(), (QStringList{u"1a"_qs, u"1b"_qs}));
    shop->next();
    QCOMPARE(products(), QStringList{u"2a"_qs});

    // A changed purchase is stored through the rules when the shop moves; a refused one keeps
    // the shop where it is.
    vorn->edit();
    vorn->fieldByName(u"Product"_qs)->setAsString(u"2a changed"_qs);
    shop->first();
    QCOMPARE(s.query(u"select count(*) from Vorn where Product='2a changed'"_qs).toInt(), 1);
    vorn->edit();
    vorn->fieldByName(u"Product"_qs)->setAsString(u" "_qs);
    QVERIFY_THROWS_EXCEPTION(SilentAbort, shop->next());
    QCOMPARE(s.messages.texts(), QStringList{kBlankProduct});
    QCOMPARE(shop->fieldByName(u"EShopName"_qs)->asString(), u"one"_qs);
    vorn->cancel();
    shop->next();
    QCOMPARE(products(), QStringList{u"2a changed"_qs});

    // A new shop has no purchases yet.
    shop->insert();
    QVERIFY(vorn->isEmpty());
}

void TestDataModule::shopFilterWithQuote()
{
    Store s;
    s.open();
    for (const QString &name : {u"O"_qs, u"O'Brien"_qs, u"Brien"_qs}) {
        s.addShop(name);
        s.addPurchases({{name + u" bought"_qs, false, {}, {}, {}}});
    }
    // As the records dialog selects a shop: close, filter on the name, open.
    TDbTable *shop = s.dm->ADOTbShop;
    shop->close();
    shop->setFiltered(true);
    shop->setFilter(RowFilter::equals(u"EShopName"_qs, u"O'Brien"_qs));
    QCOMPARE(shop->filter(), u"EShopName='O''Brien'"_qs);
    shop->open();
    QCOMPARE(shop->recordCount(), 1);
    QCOMPARE(shop->fieldByName(u"EShopName"_qs)->asString(), u"O'Brien"_qs);
    QCOMPARE(s.dm->ADOTbVorn->recordCount(), 1);
    QCOMPARE(s.dm->ADOTbVorn->fieldByName(u"Product"_qs)->asString(), u"O'Brien bought"_qs);
}

void TestDataModule::postSurvivesKill()
{
    Store s;
    s.open();
    s.addShop(u"before"_qs);
    s.addPurchases({receivedPurchase(u"doomed"_qs, QDate(2024, 1, 1), 1, 1)});
    s.dm->CloseConnection();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TENDRO_HOME"_qs, s.home.path());
    environment.insert(u"TENDRO_DB_TEST_CHILD"_qs, u"1"_qs);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray output;
    while (!output.contains("posted") && child.waitForReadyRead(30000))
        output += child.readAllStandardOutput();
    QVERIFY2(output.contains("posted"), output.constData());
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    s.open();
    QCOMPARE(s.query(u"select group_concat(EShopName, ',') from EShop"_qs).toString(), u"before,after"_qs);
    QCOMPARE(s.query(u"select group_concat(Product, ',') from Vorn"_qs).toString(), u"kept"_qs);
}

// The child of postSurvivesKill: deletes a purchase, stores a shop and a purchase, says so,
// and waits to be killed.
static int childMain()
{
    MessageLog messages;
    messages.answerYes = true;
    TDM dm;
    dm.OpenConnection();
    dm.ADOTbShop->open();
    dm.ADOTbVorn->open();
    dm.ADOTbVorn->deleteRecord();
    dm.ADOTbShop->insert();
    dm.ADOTbShop->fieldByName(u"EShopName"_qs)->setAsString(u"after"_qs);
    dm.ADOTbShop->post();
    dm.ADOTbVorn->insert();
    dm.ADOTbVorn->fieldByName(u"Product"_qs)->setAsString(u"kept"_qs);
    dm.ADOTbVorn->post();
    std::fputs("posted\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TENDRO_DB_TEST_CHILD"))
        return childMain();
    TestDataModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datamodule.moc"
