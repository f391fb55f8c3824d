// The data-bound controls over a real table: what they show, when they write, and the
// navigator's enabled states.
#include "platform/db/datasource.h"
#include "platform/db/dbconnection.h"
#include "platform/db/dbquery.h"
#include "platform/db/dbtable.h"
#include "records/dbcontrols/dbcheckbox.h"
#include "records/dbcontrols/dbcombobox.h"
#include "records/dbcontrols/dbedit.h"
#include "records/dbcontrols/dbgrid.h"
#include "records/dbcontrols/dbnavigator.h"
#include "uitest.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

using TestSupport::MessageRecorder;

namespace {

// One table of three items in a fresh database, a data source over it, and a second
// connection that reads what was stored.
struct Items {
    QTemporaryDir dir;
    TDbConnection connection;
    TDbConnection reader;
    TDbTable table{&connection, QStringLiteral("Item")};
    TDataSource source{&table};

    explicit Items(int count = 3)
    {
        const QString text = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/t;"
                                            "Jet OLEDB:Database Password=pw").arg(dir.path());
        connection.setConnectionString(text);
        connection.setSchema({QStringLiteral("CREATE TABLE Item (ItemID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                             "Name TEXT, Day DATE, Done BOOLEAN, Score INTEGER)")});
        connection.open();
        reader.setConnectionString(text);
        reader.open();
        const QStringList values = {u"'one', 2460000.5, 1, 5"_qs, u"'two', NULL, 0, NULL"_qs, u"'three', NULL, NULL, 3"_qs};
        for (int i = 0; i < count; ++i)
            reader.execute(u"INSERT INTO Item (Name, Day, Done, Score) VALUES (%1)"_qs.arg(values[i]));
        table.open();
    }

    QString stored(const QString &column, int id = 1)
    {
        TDbQuery query(&reader);
        query.setSql(u"SELECT %1 FROM Item WHERE ItemID=%2"_qs.arg(column).arg(id));
        query.open();
        return query.field(0)->asString();
    }
};

template <typename Control>
void bind(Control &control, Items &items, const QString &field)
{
    control.setDataSource(&items.source);
    control.setDataField(field);
}

} // namespace

class TestDbControls : public QObject {
    Q_OBJECT

private slots:
    void navigatorStates_data()
    {
        // One letter a button when enabled: First Prior Next Last Insert Delete Edit pOst Cancel Refresh.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("closed") << 3 << u"closed"_qs << u"----------"_qs;
        QTest::newRow("empty") << 0 << u"open"_qs << u"----I-E--R"_qs;
        QTest::newRow("first of three") << 3 << u"open"_qs << u"--NLIDE--R"_qs;
        QTest::newRow("middle") << 3 << u"next"_qs << u"FPNLIDE--R"_qs;
        QTest::newRow("last") << 3 << u"last"_qs << u"FP--IDE--R"_qs;
        QTest::newRow("editing") << 3 << u"edit"_qs << u"--NLID-OCR"_qs;
        QTest::newRow("inserting into empty") << 0 << u"insert"_qs << u"FPNLID-OCR"_qs;
    }

    void navigatorStates()
    {
        QFETCH(int, rows);
        QFETCH(QString, situation);
        QFETCH(QString, enabled);
        Items items(rows);
        TDBNavigator navigator;
        navigator.setDataSource(&items.source);
        if (situation == u"closed"_qs)
            items.table.close();
        else if (situation == u"next"_qs)
            navigator.BtnClick(TDBNavigator::nbNext);
        else if (situation == u"last"_qs)
            navigator.BtnClick(TDBNavigator::nbLast);
        else if (situation == u"edit"_qs)
            navigator.BtnClick(TDBNavigator::nbEdit);
        else if (situation == u"insert"_qs)
            navigator.BtnClick(TDBNavigator::nbInsert);
        const QString letters = u"FPNLIDEOCR"_qs;
        QString actual;
        for (int i = 0; i < TDBNavigator::ButtonCount; ++i)
            actual += navigator.button(TDBNavigator::NavigateBtn(i))->isEnabled() ? letters[i] : u'-';
        QCOMPARE(actual, enabled);
    }

    // Typing edits the record; the text reaches the field when the table posts.
    void editWritesBeforePost()
    {
        Items items;
        MessageRecorder messages;
        TDBEdit edit;
        bind(edit, items, u"Name"_qs);
        TDBNavigator navigator;
        navigator.setDataSource(&items.source);
        QCOMPARE(edit.text(), u"one"_qs);

        edit.setCursorPosition(3);
        QTest::keyClicks(&edit, u"ly"_qs);
        QCOMPARE(items.table.state(), DataSetState::Edit);
        QVERIFY(edit.modified());
        QCOMPARE(edit.text(), u"onely"_qs);
        navigator.button(TDBNavigator::nbPost)->click();
        QCOMPARE(items.table.state(), DataSetState::Browse);
        QCOMPARE(items.stored(u"Name"_qs), u"onely"_qs);

        // Escape drops what was typed.
        QTest::keyClicks(&edit, u"xx"_qs);
        QTest::keyClick(&edit, Qt::Key_Escape);
        QCOMPARE(edit.text(), u"onely"_qs);
        navigator.button(TDBNavigator::nbPost)->click();
        QCOMPARE(items.stored(u"Name"_qs), u"onely"_qs);

        // An input method's text edits as typing does; moving on stores it.
        QInputMethodEvent composed;
        composed.setCommitString(u"二"_qs);
        navigator.button(TDBNavigator::nbNext)->click();
        edit.setCursorPosition(0);
        QApplication::sendEvent(&edit, &composed);
        QCOMPARE(items.table.state(), DataSetState::Edit);
        navigator.button(TDBNavigator::nbFirst)->click();
        QCOMPARE(items.stored(u"Name"_qs, 2), u"二two"_qs);
        QVERIFY(messages.shown.isEmpty());
    }

    // The field's edit mask is the edit's input mask; text the field cannot take stops the post
    // with the field's message and loses nothing.
    void maskedDateEdit()
    {
        Items items;
        MessageRecorder messages;
        TDBEdit edit;
        bind(edit, items, u"Day"_qs);
        TDBNavigator navigator;
        navigator.setDataSource(&items.source);
        items.table.fieldByName(u"Day"_qs)->setEditMask(u"!9999\\-!99\\-!99;1; "_qs);
        QCOMPARE(edit.inputMask(), u"0000-00-00"_qs);  // Qt leaves out its default blank
        QCOMPARE(edit.displayText(), u"2023-02-25"_qs);

        edit.setCursorPosition(5);
        QTest::keyClicks(&edit, u"13"_qs);
        QCOMPARE(edit.text(), u"2023-13-25"_qs);
        navigator.button(TDBNavigator::nbPost)->click();
        QCOMPARE(messages.texts(), QStringList{u"“2023-13-25”不是有效的日期，请按“年-月-日”的形式输入 (例如 2024-03-05)"_qs});
        QCOMPARE(items.table.state(), DataSetState::Edit);
        QCOMPARE(edit.text(), u"2023-13-25"_qs);
        QCOMPARE(items.stored(u"date(Day)"_qs), u"2023-02-25"_qs);

        edit.setCursorPosition(5);
        QTest::keyClicks(&edit, u"03"_qs);
        navigator.button(TDBNavigator::nbPost)->click();
        QCOMPARE(items.stored(u"date(Day)"_qs), u"2023-03-25"_qs);

        // An emptied mask stores no date.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        navigator.button(TDBNavigator::nbPost)->click();
        QCOMPARE(items.stored(u"date(Day)"_qs), QString());
        QCOMPARE(items.table.state(), DataSetState::Browse);
    }

    void checkBox_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<Qt::CheckState>("shown");
        QTest::addColumn<QString>("afterClick");
        QTest::addColumn<QString>("stored");
        QTest::newRow("true") << 1 << Qt::Checked << u"False"_qs << u"0"_qs;
        QTest::newRow("false") << 2 << Qt::Unchecked << u"True"_qs << u"1"_qs;
        QTest::newRow("NULL is greyed, a click checks") << 3 << Qt::PartiallyChecked << u"True"_qs << u"1"_qs;
    }

    void checkBox()
    {
        QFETCH(int, id);
        QFETCH(Qt::CheckState, shown);
        QFETCH(QString, afterClick);
        QFETCH(QString, stored);
        Items items;
        TDBCheckBox box(u"Done"_qs);
        bind(box, items, u"Done"_qs);
        items.table.setCurrentRow(id - 1);
        QCOMPARE(box.checkState(), shown);
        box.click();
        QCOMPARE(items.table.state(), DataSetState::Edit);
        QCOMPARE(items.table.fieldByName(u"Done"_qs)->asString(), afterClick);
        items.table.post();
        QCOMPARE(items.stored(u"Done"_qs, id), stored);
    }

    void dropDownList()
    {
        Items items;
        TDBComboBox list;
        list.addItems({u"5"_qs, u"4"_qs, u"3"_qs});
        bind(list, items, u"Score"_qs);
        QCOMPARE(list.currentText(), u"5"_qs);
        items.table.next();
        QCOMPARE(list.currentIndex(), -1);  // NULL
        emit list.activated(2);
        QCOMPARE(items.table.fieldByName(u"Score"_qs)->asString(), u"3"_qs);
        items.table.post();
        QCOMPARE(items.stored(u"Score"_qs, 2), u"3"_qs);
    }

    // In-place editing: the open editor's text is written before the table posts; a read-only
    // grid offers no editor.
    void gridEditsInPlace()
    {
        Items items;
        MessageRecorder messages;
        TDBGrid grid;
        grid.setDataSource(&items.source);
        grid.setColumns({{u"Name"_qs, u"Name"_qs, 80}, {u"ItemID"_qs, u"Key"_qs, 40}});
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.model()->data(grid.model()->index(1, 0)).toString(), u"two"_qs);
        QVERIFY(!(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable));  // the key

        items.table.next();
        QCOMPARE(grid.currentIndex().row(), 1);
        const QModelIndex cell = grid.model()->index(1, 0);
        grid.edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(cell));
        QVERIFY(editor);
        QCOMPARE(items.table.state(), DataSetState::Edit);
        editor->setText(u"deux"_qs);
        items.table.post();
        QCOMPARE(items.stored(u"Name"_qs, 2), u"deux"_qs);
        QVERIFY(messages.shown.isEmpty());

        grid.setReadOnly(true);
        QVERIFY(!(grid.model()->flags(cell) & Qt::ItemIsEditable));

        // Choosing another row moves the table.
        grid.setCurrentIndex(grid.model()->index(2, 0));
        QTRY_COMPARE(items.table.currentRow(), 2);
    }
};

QTEST_MAIN(TestDbControls)
#include "tst_dbcontrols.moc"
