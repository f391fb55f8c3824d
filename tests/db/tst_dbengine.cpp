#include "dbtestutil.h"

#include "platform/db/connectionstring.h"
#include "platform/db/datasource.h"
#include "platform/db/dbconnection.h"
#include "platform/db/dbquery.h"
#include "platform/db/dbtable.h"
#include "platform/db/rowfilter.h"
#include "platform/db/sqltext.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

const QStringList kSchema = {
    QStringLiteral("CREATE TABLE Master (MasterID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT)"),
    QStringLiteral("CREATE TABLE Detail (DetailID INTEGER PRIMARY KEY AUTOINCREMENT, MasterID INTEGER, "
                   "Title TEXT, Day DATE, Done BOOLEAN, Amount REAL, Score INTEGER)"),
};

// A database with the two test tables in a temporary directory, and a second connection to the
// same file standing for another program.
struct Fixture {
    QTemporaryDir dir;
    TDbConnection connection;
    TDbConnection other;
    TDbTable master{&connection, QStringLiteral("Master")};
    TDbTable detail{&connection, QStringLiteral("Detail")};
    TDataSource masterSource{&master};

    Fixture()
    {
        const QString text = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/t;"
                                            "Jet OLEDB:Database Password=pw")
                                 .arg(dir.path());
        connection.setConnectionString(text);
        connection.setSchema(kSchema);
        connection.open();
        other.setConnectionString(text);
        other.open();
    }

    void sql(const QString &statement) { other.execute(statement); }

    QVariant stored(const QString &statement)
    {
        TDbQuery query(&other);
        query.setSql(statement);
        query.open();
        return query.field(0)->value();
    }

    void addMasters(const QStringList &names)
    {
        for (const QString &name : names)
            sql(QStringLiteral("INSERT INTO Master (Name) VALUES (%1)").arg(SqlText::quoted(name)));
    }

    // Names of the rows the table shows, in order.
    static QStringList column(TDbTable &table, const QString &field)
    {
        QStringList values;
        const int index = table.fieldByName(field)->index();
        for (int row = 0; row < table.recordCount(); ++row)
            values.append(table.rowText(row, index));
        return values;
    }
};

} // namespace

class TestDbEngine : public QObject {
    Q_OBJECT

private slots:
    void connectionString_data();
    void connectionString();
    void booleanLiterals_data();
    void booleanLiterals();
    void numberText_data();
    void numberText();
    void fieldText_data();
    void fieldText();
    void navigationVisitsEveryRow();
    void editingStatesAndEvents();
    void postWritesOnlyChangedFieldsByKey();
    void vanishedRow();
    void filterMatchesWholeName_data();
    void filterMatchesWholeName();
    void filterSwitchesAndRefusesMalformedText();
    void masterDetailFollowsMaster();
    void detailRefusalStopsMaster();
    void query();
    void closingConnectionDropsPendingEdits();
    void openAheadGivesWhatOpenGives();
    void nonRegularFileRefused();
};

void TestDbEngine::connectionString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");

    const QString jet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;");
    QTest::newRow("as the store builds it")
        << jet + u"Data Source=/home/u/tq4m;Jet OLEDB:Database Password=mtqorevaxb;Persist Security Info=False"_qs
        << u"/home/u/tq4m"_qs << u"mtqorevaxb"_qs << QString();
    QTest::newRow("names in any case, blanks around")
        << u" provider = microsoft.jet.oledb.4.0 ; DATA SOURCE = /a b/x ; jet oledb:database password=p;"_qs
        << u"/a b/x"_qs << u"p"_qs << QString();
    QTest::newRow("quoted value holding ; and a quote")
        << jet + u"Data Source=\"/a;b/\"\"q\"\"/tq4m\";Jet OLEDB:Database Password='it''s'"_qs
        << u"/a;b/\"q\"/tq4m"_qs << u"it's"_qs << QString();
    QTest::newRow("no password") << jet + u"Data Source=/x"_qs << u"/x"_qs << QString() << QString();
    QTest::newRow("other provider") << u"Provider=SQLOLEDB;Data Source=/x"_qs << QString() << QString()
                                    << u"Provider cannot be found"_qs;
    QTest::newRow("no provider") << u"Data Source=/x"_qs << QString() << QString() << u"Provider cannot be found"_qs;
    QTest::newRow("part without =") << jet + u"Data Source=/x;garbage"_qs << QString() << QString()
                                    << u"malformed"_qs;
    QTest::newRow("unterminated quote") << jet + u"Data Source=\"/x"_qs << QString() << QString() << u"malformed"_qs;
    QTest::newRow("text after quote") << jet + u"Data Source=\"/x\"y"_qs << QString() << QString() << u"malformed"_qs;
    QTest::newRow("no data source") << jet + u"Persist Security Info=False"_qs << QString() << QString()
                                    << u"no Data Source"_qs;
}

void TestDbEngine::connectionString()
{
    QFETCH(QString, text);
    QFETCH(QString, dataSource);
    QFETCH(QString, password);
    QFETCH(QString, error);
    try {
        const ConnectionString parsed = ConnectionString::parse(text);
        QVERIFY2(error.isEmpty(), "accepted a faulty string");
        QCOMPARE(parsed.dataSource, dataSource);
        QCOMPARE(parsed.password, password);
    } catch (const TendroError &e) {
        QVERIFY2(!error.isEmpty() && e.text().contains(error), qPrintable(e.text()));
    }
}

void TestDbEngine::booleanLiterals_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("translated");

    QTest::newRow("comparison") << u"select count(*) from Vorn where GetProduct=true"_qs
                                << u"select count(*) from Vorn where GetProduct=1"_qs;
    QTest::newRow("any case, both") << u"x=TRUE or y=False"_qs << u"x=1 or y=0"_qs;
    QTest::newRow("quoted text stays") << u"Name='true' and N='it''s false'"_qs << u"Name='true' and N='it''s false'"_qs;
    QTest::newRow("quoted names stay") << u"select \"true\", [false], `true` from t"_qs
                                       << u"select \"true\", [false], `true` from t"_qs;
    QTest::newRow("parts of words stay") << u"istrue=true_x or falsey"_qs << u"istrue=true_x or falsey"_qs;
    QTest::newRow("comments stay") << u"a=true -- true\n/* false */ b=false"_qs << u"a=1 -- true\n/* false */ b=0"_qs;
    QTest::newRow("only ascii letters make the words") << u"fal\u017Fe=true"_qs << u"fal\u017Fe=1"_qs;
    QTest::newRow("chinese text beside") << u"x='是true' and y=true"_qs << u"x='是true' and y=1"_qs;
}

void TestDbEngine::booleanLiterals()
{
    QFETCH(QString, sql);
    QFETCH(QString, translated);
    QCOMPARE(SqlText::translateBooleanLiterals(sql), translated);
}

void TestDbEngine::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("half") << 4.5 << u"4.5"_qs;
    QTest::newRow("thirteen thirds") << 13.0 / 3 << u"4.33333333333333"_qs;
    QTest::newRow("whole") << 4.0 << u"4"_qs;
    QTest::newRow("binary fraction noise") << 0.1 + 0.2 << u"0.3"_qs;
    QTest::newRow("negative zero") << -0.0 << u"0"_qs;
    QTest::newRow("negative") << -2.25 << u"-2.25"_qs;
}

void TestDbEngine::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SqlText::formatNumber(value), text);
}

void TestDbEngine::fieldText_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");

    QTest::newRow("date, J2000 midnight") << FieldType::Date << u"2000-01-01"_qs << true << QVariant(2451544.5) << u"2000-01-01"_qs;
    QTest::newRow("date without leading zeros") << FieldType::Date << u"2024-3-5"_qs
                                                << true << QVariant(2460374.5) << u"2024-03-05"_qs;
    QTest::newRow("date, empty mask") << FieldType::Date << u"    -  -  "_qs << true << QVariant() << QString();
    QTest::newRow("date, no such day") << FieldType::Date << u"2024-02-30"_qs << false << QVariant() << QString();
    QTest::newRow("date, half typed") << FieldType::Date << u"2024-  -  "_qs << false << QVariant() << QString();
    QTest::newRow("integer") << FieldType::Integer << u" 12 "_qs << true << QVariant(qint64(12)) << u"12"_qs;
    QTest::newRow("integer, fraction") << FieldType::Integer << u"1.5"_qs << false << QVariant() << QString();
    QTest::newRow("number") << FieldType::Float << u"4.50"_qs << true << QVariant(4.5) << u"4.5"_qs;
    QTest::newRow("number, letters") << FieldType::Float << u"4,5"_qs << false << QVariant() << QString();
    QTest::newRow("boolean") << FieldType::Boolean << u"true"_qs << true << QVariant(qint64(1)) << u"True"_qs;
    QTest::newRow("boolean, no") << FieldType::Boolean << u"False"_qs << true << QVariant(qint64(0)) << u"False"_qs;
    QTest::newRow("boolean, other") << FieldType::Boolean << u"maybe"_qs << false << QVariant() << QString();
    QTest::newRow("text keeps blanks") << FieldType::Text << u" a "_qs << true << QVariant(u" a "_qs) << u" a "_qs;
}

void TestDbEngine::fieldText()
{
    QFETCH(FieldType, type);
    QFETCH(QString, input);
    QFETCH(bool, valid);
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(TendroError, FieldValue::fromText(input, type));
        return;
    }
    const QVariant value = FieldValue::fromText(input, type);
    QCOMPARE(value, stored);
    QCOMPARE(FieldValue::textOf(value, type), text);
}

void TestDbEngine::navigationVisitsEveryRow()
{
    Fixture db;
    db.master.open();
    QVERIFY(db.master.bof() && db.master.eof());
    db.master.close();
    db.addMasters({u"a"_qs, u"b"_qs, u"c"_qs});
    db.master.open();

    QStringList visited;
    for (db.master.first(); !db.master.eof(); db.master.next())
        visited.append(db.master.fieldByName(u"name"_qs)->asString());
    QCOMPARE(visited, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    QCOMPARE(db.master.currentRow(), 2);

    db.master.prior();
    QVERIFY(!db.master.bof() && !db.master.eof());
    db.master.prior();
    QVERIFY(!db.master.bof());
    db.master.prior();  // on the first row: no move, only the flag
    QVERIFY(db.master.bof());
    QCOMPARE(db.master.currentRow(), 0);

    db.master.setCurrentRow(1);
    QCOMPARE(db.master.fieldByName(u"Name"_qs)->asString(), u"b"_qs);
    QVERIFY_THROWS_EXCEPTION(TendroError, db.master.fieldByName(u"Nope"_qs));
}

void TestDbEngine::editingStatesAndEvents()
{
    Fixture db;
    db.addMasters({u"a"_qs, u"b"_qs});
    QStringList events;
    db.master.events.afterInsert = [&](TDbTable &) { events << u"afterInsert"_qs; };
    db.master.events.afterScroll = [&](TDbTable &t) { events << u"afterScroll %1"_qs.arg(t.currentRow()); };
    db.master.events.beforeEdit = [&](TDbTable &) { events << u"beforeEdit"_qs; };
    db.master.events.beforePost = [&](TDbTable &) { events << u"beforePost"_qs; };
    bool refuseDelete = true;
    db.master.events.beforeDelete = [&](TDbTable &) {
        events << u"beforeDelete"_qs;
        if (refuseDelete)
            throw SilentAbort();
    };
    db.master.open();
    QSignalSpy states(&db.masterSource, &TDataSource::stateChanged);
    db.master.next();

    // A new row goes before the current one; cancelling it returns there.
    db.master.insert();
    QCOMPARE(db.master.state(), DataSetState::Insert);
    QCOMPARE(db.master.recordCount(), 3);
    QCOMPARE(db.master.currentRow(), 1);
    QVERIFY(db.master.isInsertedRow(1));
    QVERIFY(db.master.fieldByName(u"MasterID"_qs)->isNull());
    QVERIFY(!db.master.modified());
    db.master.deleteRecord();  // cancels, without the delete event
    QCOMPARE(db.master.state(), DataSetState::Browse);
    QCOMPARE(Fixture::column(db.master, u"Name"_qs), (QStringList{u"a"_qs, u"b"_qs}));
    QCOMPARE(db.master.fieldByName(u"Name"_qs)->asString(), u"b"_qs);

    // A key assigned by the database on post; the key field itself cannot be written.
    db.master.insert();
    QVERIFY_THROWS_EXCEPTION(TendroError, db.master.fieldByName(u"MasterID"_qs)->setAsInteger(7));
    db.master.fieldByName(u"Name"_qs)->setAsString(u"new"_qs);
    db.master.post();
    QCOMPARE(db.master.fieldByName(u"MasterID"_qs)->asInteger(), 3);
    QCOMPARE(db.stored(u"select Name from Master where MasterID=3"_qs).toString(), u"new"_qs);

    // Writing outside edit mode is refused; the data source's edit() enters it.
    QVERIFY_THROWS_EXCEPTION(TendroError, db.master.fieldByName(u"Name"_qs)->setAsString(u"x"_qs));
    QVERIFY(db.masterSource.edit());
    db.master.fieldByName(u"Name"_qs)->setAsString(u"changed"_qs);
    db.master.cancel();
    QCOMPARE(db.master.fieldByName(u"Name"_qs)->asString(), u"new"_qs);

    // A refused delete keeps the row; an accepted one removes it from file and view.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, db.master.deleteRecord());
    QCOMPARE(db.master.recordCount(), 3);
    refuseDelete = false;
    db.master.deleteRecord();
    QCOMPARE(db.stored(u"select count(*) from Master"_qs).toInt(), 2);
    QCOMPARE(Fixture::column(db.master, u"Name"_qs), (QStringList{u"a"_qs, u"b"_qs}));

    QCOMPARE(events, (QStringList{u"afterScroll 0"_qs, u"afterScroll 1"_qs, u"afterInsert"_qs, u"afterScroll 1"_qs, u"afterScroll 1"_qs,
                                  u"afterInsert"_qs, u"afterScroll 1"_qs, u"beforePost"_qs, u"beforeEdit"_qs,
                                  u"beforeDelete"_qs, u"beforeDelete"_qs, u"afterScroll 1"_qs}));
    QVERIFY(states.count() >= 6);

    // Edit on an empty table inserts, as typing into a bound control of an empty table does.
    db.sql(u"delete from Master"_qs);
    db.master.refresh();
    QVERIFY(db.master.isEmpty());
    db.master.edit();
    QCOMPARE(db.master.state(), DataSetState::Insert);
}

void TestDbEngine::postWritesOnlyChangedFieldsByKey()
{
    Fixture db;
    db.sql(u"insert into Detail (Title, Score) values ('mine', 1)"_qs);
    db.detail.open();
    db.detail.edit();
    db.detail.fieldByName(u"Score"_qs)->setAsInteger(5);
    // Meanwhile another program changes another column of the same row.
    db.sql(u"update Detail set Title='theirs' where DetailID=1"_qs);
    db.detail.post();
    QCOMPARE(db.stored(u"select Title || '/' || Score from Detail"_qs).toString(), u"theirs/5"_qs);
    // The post reads the stored row back.
    QCOMPARE(db.detail.fieldByName(u"Title"_qs)->asString(), u"theirs"_qs);
}

void TestDbEngine::vanishedRow()
{
    Fixture db;
    db.addMasters({u"a"_qs, u"b"_qs});
    db.master.open();
    db.sql(u"delete from Master"_qs);

    db.master.edit();
    db.master.fieldByName(u"Name"_qs)->setAsString(u"x"_qs);
    try {
        db.master.post();
        QFAIL("a post to a deleted row succeeded");
    } catch (const TendroError &e) {
        QVERIFY2(e.text().contains(u"Row cannot be located for updating"_qs), qPrintable(e.text()));
    }
    QCOMPARE(db.master.state(), DataSetState::Edit);
    QCOMPARE(db.master.fieldByName(u"Name"_qs)->asString(), u"x"_qs);
    QCOMPARE(db.stored(u"select count(*) from Master"_qs).toInt(), 0);

    // Deleting a row that is already gone just takes it off the screen.
    db.master.deleteRecord();
    QCOMPARE(db.master.recordCount(), 1);
}

void TestDbEngine::filterMatchesWholeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");

    QTest::newRow("quote inside") << u"O'Brien"_qs << 2;
    QTest::newRow("part before the quote") << u"O"_qs << 1;
    QTest::newRow("quote at the end") << u"Brien'"_qs << 1;
    QTest::newRow("two quotes") << u"''"_qs << 1;
    QTest::newRow("case differs") << u"o'brien"_qs << 1;
    QTest::newRow("chinese") << u"淘宝"_qs << 1;
    QTest::newRow("absent") << u"x' or '1'='1"_qs << 0;
}

void TestDbEngine::filterMatchesWholeName()
{
    QFETCH(QString, name);
    QFETCH(int, rows);
    Fixture db;
    db.addMasters({u"O'Brien"_qs, u"O"_qs, u"Brien'"_qs, u"O'Brien"_qs, u"''"_qs, u"o'brien"_qs, u"淘宝"_qs});
    db.master.setFiltered(true);
    db.master.setFilter(u"Name='"_qs + QString(name).replace(u"'"_qs, u"''"_qs) + u"'"_qs);
    QCOMPARE(db.master.filter(), RowFilter::equals(u"Name"_qs, name));
    db.master.open();
    QCOMPARE(Fixture::column(db.master, u"Name"_qs), QStringList(rows, name));
}

void TestDbEngine::filterSwitchesAndRefusesMalformedText()
{
    Fixture db;
    db.addMasters({u"a"_qs, u"b"_qs, u"b"_qs});
    db.master.setFilter(RowFilter::equals(u"Name"_qs, u"b"_qs));
    db.master.setFiltered(true);
    db.master.open();
    db.master.last();
    QCOMPARE(db.master.recordCount(), 2);

    // A quote that is not doubled ends the value early: refused, the filter stays.
    QVERIFY_THROWS_EXCEPTION(TendroError, db.master.setFilter(u"Name='O'Brien'"_qs));
    QVERIFY_THROWS_EXCEPTION(TendroError, db.master.setFilter(u"Name like 'b'"_qs));
    QCOMPARE(db.master.filter(), u"Name='b'"_qs);
    QCOMPARE(db.master.recordCount(), 2);

    // Switching it off settles a pending edit and stands on the first row.
    db.master.edit();
    db.master.fieldByName(u"Name"_qs)->setAsString(u"c"_qs);
    db.master.setFiltered(false);
    QCOMPARE(db.master.state(), DataSetState::Browse);
    QCOMPARE(db.master.currentRow(), 0);
    QCOMPARE(Fixture::column(db.master, u"Name"_qs), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    QCOMPARE(db.stored(u"select Name from Master where MasterID=3"_qs).toString(), u"c"_qs);

    // A filter on a field the table lacks fails when it is applied, and is not kept.
    db.master.setFilter(u"Nope='x'"_qs);
    QVERIFY_THROWS_EXCEPTION(TendroError, db.master.setFiltered(true));
    QVERIFY(!db.master.filtered());
    QCOMPARE(db.master.recordCount(), 3);
}

void TestDbEngine::masterDetailFollowsMaster()
{
    Fixture db;
    db.addMasters({u"m1"_qs, u"m2"_qs, u"m3"_qs});
    db.sql(u"insert into Detail (MasterID, Title) values (1, 'a'), (2, 'b1'), (2, 'b2'), (1, 'a2')"_qs);
    QVariant linkSeenByHandler;
    db.detail.events.afterInsert = [&](TDbTable &t) { linkSeenByHandler = t.fieldByName(u"MasterID"_qs)->value(); };
    db.detail.setMasterSource(&db.masterSource);
    db.detail.setMasterFields(u"MasterID"_qs);
    db.master.open();
    db.detail.open();
    QCOMPARE(Fixture::column(db.detail, u"Title"_qs), (QStringList{u"a"_qs, u"a2"_qs}));

    db.master.next();
    QCOMPARE(Fixture::column(db.detail, u"Title"_qs), (QStringList{u"b1"_qs, u"b2"_qs}));
    QCOMPARE(db.detail.currentRow(), 0);

    // A new detail row gets the master's key before its handler runs; a changed one is posted
    // when the master moves, an untouched one is dropped.
    db.detail.insert();
    QCOMPARE(linkSeenByHandler, QVariant(qint64(2)));
    db.detail.fieldByName(u"Title"_qs)->setAsString(u"b3"_qs);
    db.master.next();
    QCOMPARE(db.stored(u"select count(*) from Detail where MasterID=2 and Title='b3'"_qs).toInt(), 1);
    QVERIFY(db.detail.isEmpty());
    db.detail.insert();
    db.master.prior();
    QCOMPARE(db.stored(u"select count(*) from Detail where MasterID=3"_qs).toInt(), 0);
    QCOMPARE(Fixture::column(db.detail, u"Title"_qs), (QStringList{u"b1"_qs, u"b2"_qs, u"b3"_qs}));

    // A master row being inserted, or a closed master, shows no detail rows.
    db.master.insert();
    QVERIFY(db.detail.isEmpty());
    db.master.cancel();
    QCOMPARE(db.detail.recordCount(), 3);
    db.master.close();
    QVERIFY(db.detail.isEmpty());
    db.master.setFilter(u"Name='m1'"_qs);
    db.master.setFiltered(true);
    db.master.open();
    QCOMPARE(Fixture::column(db.detail, u"Title"_qs), (QStringList{u"a"_qs, u"a2"_qs}));
}

void TestDbEngine::detailRefusalStopsMaster()
{
    Fixture db;
    db.addMasters({u"m1"_qs, u"m2"_qs});
    db.detail.setMasterSource(&db.masterSource);
    db.detail.setMasterFields(u"MasterID"_qs);
    db.detail.events.beforePost = [](TDbTable &t) {
        if (t.fieldByName(u"Title"_qs)->asString().isEmpty())
            throw SilentAbort();
    };
    db.master.open();
    db.detail.open();
    db.detail.insert();
    db.detail.fieldByName(u"Score"_qs)->setAsInteger(3);

    QVERIFY_THROWS_EXCEPTION(SilentAbort, db.master.next());
    QCOMPARE(db.master.currentRow(), 0);
    QVERIFY_THROWS_EXCEPTION(SilentAbort, db.master.close());
    QVERIFY(db.master.active());
    QCOMPARE(db.detail.state(), DataSetState::Insert);
    QCOMPARE(db.detail.fieldByName(u"Score"_qs)->asInteger(), 3);
}

void TestDbEngine::query()
{
    Fixture db;
    TDbQuery query(&db.connection);
    query.setSql(u"insert into Detail (Title, Done, Amount) values ('x', true, 4.5)"_qs);
    query.execSql();
    query.clearSql();
    query.addSql(u"select Amount, Title from Detail"_qs);
    query.addSql(u"where Done=true"_qs);
    query.open();
    QCOMPARE(query.field(0)->asString(), u"4.5"_qs);
    QCOMPARE(query.field(0)->asInteger(), 5);  // rounded
    QCOMPARE(query.field(1)->asString(), u"x"_qs);
    TField *kept = query.field(0);
    QCOMPARE(kept->asFloat(), 4.5);

    query.setSql(u"select sum(Score) from Detail where Done=false"_qs);
    QVERIFY(!query.active());
    query.open();
    QVERIFY(query.field(0)->isNull());
    QCOMPARE(query.field(0)->asInteger(), 0);
    QCOMPARE(query.field(0)->asString(), QString());

    query.setSql(u"select Title from Detail where 0"_qs);
    query.open();
    QVERIFY(query.eof());
    QVERIFY(query.field(0)->isNull());

    query.setSql(u"selec 1"_qs);
    try {
        query.open();
        QFAIL("a malformed statement ran");
    } catch (const TendroError &e) {
        QVERIFY2(e.text().contains(u"syntax error"_qs), qPrintable(e.text()));
    }
}

void TestDbEngine::closingConnectionDropsPendingEdits()
{
    Fixture db;
    db.addMasters({u"a"_qs});
    db.master.open();
    db.master.edit();
    db.master.fieldByName(u"Name"_qs)->setAsString(u"changed"_qs);
    TDbQuery query(&db.connection);
    query.setSql(u"select 1"_qs);
    query.open();

    db.connection.close();
    QVERIFY(!db.master.active());
    QVERIFY(!query.active());
    QVERIFY(db.master.fieldByName(u"Name"_qs)->isNull());
    QCOMPARE(db.stored(u"select Name from Master"_qs).toString(), u"a"_qs);
    try {
        db.master.open();
        QFAIL("opened a table on a closed connection");
    } catch (const TendroError &e) {
        QCOMPARE(e.text(), u"The database connection is not open"_qs);
    }
}

// Opening on a worker thread ahead of time changes when the work is done, never its outcome:
// the new file is laid out, a wrong key is refused at open() with the engine's own text, and a
// connection string changed in between is the one opened.
void TestDbEngine::openAheadGivesWhatOpenGives()
{
    QTemporaryDir dir;
    const auto text = [&dir](const QString &file, const QString &password) {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/%2;"
                              "Jet OLEDB:Database Password=%3").arg(dir.path(), file, password);
    };

    TDbConnection fresh;
    fresh.setConnectionString(text(u"t"_qs, u"pw"_qs));
    fresh.setSchema(kSchema);
    fresh.openInBackground();
    QSignalSpy connected(&fresh, &TDbConnection::connectedChanged);
    fresh.open();
    QCOMPARE(connected.count(), 1);
    fresh.execute(u"INSERT INTO Master (Name) VALUES ('a')"_qs);
    fresh.close();

    TDbConnection wrongKey;
    wrongKey.setConnectionString(text(u"t"_qs, u"other"_qs));
    wrongKey.openInBackground();
    QVERIFY(!wrongKey.connected());
    QVERIFY(wrongKey.openError().isEmpty());
    try {
        wrongKey.open();
        QFAIL("opened with a wrong key");
    } catch (const TendroError &e) {
        QCOMPARE(e.text(), u"file is encrypted or is not a database"_qs);
    }
    QCOMPARE(wrongKey.openError(), u"file is encrypted or is not a database"_qs);
    // The next open tries again rather than keeping the old answer.
    wrongKey.setConnectionString(text(u"t"_qs, u"pw"_qs));
    wrongKey.open();
    QVERIFY(wrongKey.openError().isEmpty());

    TDbConnection changed;
    changed.setConnectionString(text(u"t"_qs, u"other"_qs));
    changed.openInBackground();
    changed.setConnectionString(text(u"t"_qs, u"pw"_qs));
    changed.open();
    TDbQuery query(&changed);
    query.setSql(u"select Name from Master"_qs);
    query.open();
    QCOMPARE(query.field(0)->value().toString(), u"a"_qs);

    // Never taken: the worker's handle is closed with the connection.
    TDbConnection unused;
    unused.setConnectionString(text(u"t"_qs, u"pw"_qs));
    unused.openInBackground();
}

// A named pipe or a directory where the database belongs is refused at once, never waited on.
void TestDbEngine::nonRegularFileRefused()
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(u"pipe"_qs);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_qs));
    for (const QString &path : {pipe, dir.filePath(u"folder"_qs)}) {
        TDbConnection connection;
        connection.setConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Jet OLEDB:Database Password=pw").arg(path));
        connection.openInBackground();
        try {
            connection.open();
            QFAIL("opened something that is not a file");
        } catch (const TendroError &e) {
            QCOMPARE(e.text(), path + u" 不是普通文件"_qs);
        }
    }
}

QTEST_GUILESS_MAIN(TestDbEngine)
#include "tst_dbengine.moc"
