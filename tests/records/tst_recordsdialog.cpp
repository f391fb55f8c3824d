// The records dialog on real database files: the shop list, the shop buttons, the purchase
// controls and the statistics page.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "platform/db/dbfield.h"
#include "platform/db/sqltext.h"
#include "records/datamodule.h"
#include "records/dbcontrols/dbcheckbox.h"
#include "records/dbcontrols/dbcombobox.h"
#include "records/dbcontrols/dbedit.h"
#include "records/dbcontrols/dbgrid.h"
#include "records/dbcontrols/dbnavigator.h"
#include "records/recordsdialog.h"
#include "uitest.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <memory>

using TestSupport::MessageRecorder;
using TestSupport::TestHome;

namespace {

const QString kBlankShopName = u"商店名不应为空！"_qs;
const QString kDeleteShop = u"确定要删除本网店及其相关信息吗？"_qs;
const QString kBlankProduct = u"购物纪录不应为空！"_qs;

struct Purchase {
    QString product;
    QVariant received;  // true, false or null
    QDate ordered;
    QDate arrived;      // invalid: none
    QVariant rating;    // null: none
    QVariant paid = 9.5;
};

QStringList productsIn(const QAbstractItemModel *model)
{
    QStringList products;
    for (int row = 0; row < model->rowCount(); ++row)
        products << model->data(model->index(row, 0)).toString();
    return products;
}

QString sqlDate(const QDate &date)
{
    return date.isValid() ? QString::number(FieldValue::julianDayOf(date), 'f', 1) : u"NULL"_qs;
}

QString sqlValue(const QVariant &value)
{
    return value.isNull() ? u"NULL"_qs : value.typeId() == QMetaType::Bool ? (value.toBool() ? u"1"_qs : u"0"_qs)
                                                                         : value.toString();
}

// A purchase database in a fresh home directory, the record store over it, and the dialog.
class Records {
public:
    Records()
    {
        DM = new TDM;
        DM->OpenConnection();
    }
    ~Records()
    {
        frmShopping = nullptr;
        dialog.reset();
        delete DM;
        DM = nullptr;
    }

    // Stores a shop with its purchases and returns its key.
    qint64 addShop(const QString &name, const QList<Purchase> &purchases = {})
    {
        DM->ExecStatement(u"insert into EShop (EShopName, EShopURL) values (%1, 'http://%2.example')"_qs
                              .arg(SqlText::quoted(name)).arg(++m_shops));
        const qint64 key = DM->QueryFirstField(u"select max(EShopID) from EShop"_qs)->asInteger();
        for (const Purchase &p : purchases) {
            DM->ExecStatement(u"insert into Vorn (EShopID, Product, OrderDate, Paid, GetProduct, GetDate, EValuation) "
                              "values (%1, %2, %3, %7, %4, %5, %6)"_qs
                                  .arg(key).arg(SqlText::quoted(p.product), sqlDate(p.ordered), sqlValue(p.received), sqlDate(p.arrived),
                                       sqlValue(p.rating), sqlValue(p.paid)));
        }
        return key;
    }

    qint64 count(const QString &statement) { return DM->QueryFirstField(statement)->asInteger(); }

    TfrmShopping *show()
    {
        dialog = std::make_unique<TfrmShopping>();
        frmShopping = dialog.get();
        dialog->show();
        idle();
        return dialog.get();
    }

    // An idle moment of the event loop.
    void idle()
    {
        QCoreApplication::processEvents();
        dialog->ActionList1Update();
    }

    void choose(int entry)
    {
        dialog->CmbShopName->setCurrentIndex(entry);
        emit dialog->CmbShopName->activated(entry);
        idle();
    }

    void click(QPushButton *button)
    {
        idle();
        QVERIFY(button->isEnabled());
        button->click();
        idle();
    }

    void clickNavigator(TDBNavigator::NavigateBtn which)
    {
        QToolButton *button = dialog->DBNavigator2->button(which);
        QVERIFY(button->isEnabled());
        button->click();
        idle();
    }

    // Text as a Chinese input method commits it.
    static void type(QWidget *control, const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(control, &event);
    }

    // --- as a person does it: the mouse, and keys to the widget that has the focus.
    TfrmShopping *showActive()
    {
        TfrmShopping *shown = show();
        activate();
        return shown;
    }

    void activate()
    {
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    }

    void press(QAbstractButton *button)
    {
        idle();
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QTest::mouseClick(button, Qt::LeftButton);
        idle();
    }

    // A click at the end of an edit's text puts the focus there.
    static void clickInto(QWidget *control)
    {
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() - 3, control->height() / 2));
        QCOMPARE(QApplication::focusWidget(), control);
    }

    // Each key to the widget that has the focus when it is typed, as a keyboard sends them.
    static void keys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    static void commit(const QString &text) { type(QApplication::focusWidget(), text); }

    // Opens a drop-down list by a click on its arrow and picks one entry with the arrow keys
    // and Enter.
    void chooseByMouse(int entry, QComboBox *combo = nullptr)
    {
        combo = combo ? combo : dialog->CmbShopName;
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        const int from = std::max(list->currentIndex().row(), 0);
        for (int i = from; i < entry; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        for (int i = entry; i < from; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        idle();
    }

    void post() { press(dialog->DBNavigator2->button(TDBNavigator::nbPost)); }

    QStringList comboEntries() const
    {
        QStringList entries;
        for (int i = 0; i < dialog->CmbShopName->count(); ++i)
            entries << dialog->CmbShopName->itemText(i);
        return entries;
    }

    QStringList gridProducts() const { return productsIn(dialog->DBGrid1->model()); }

    QStringList statistics() const
    {
        const TfrmShopping *d = dialog.get();
        QStringList texts;
        for (const QLabel *value : {d->lblTotalValue, d->lblTotalGetValue, d->lblAVGGetDaysValue, d->lblServiceScoreValue,
                                    d->lblTotalSumValue, d->lblGetSumValue, d->lblAVGGetDaysSumValue, d->lblScoreValue})
            texts << value->text();
        return texts;
    }

    TestHome home;
    MessageRecorder messages;
    std::unique_ptr<TfrmShopping> dialog;

private:
    int m_shops = 0;
};

const QDate kDay(2024, 3, 1);

Purchase received(const QString &product, int days, int rating)
{
    return {product, true, kDay, kDay.addDays(days), rating};
}

Purchase awaited(const QString &product, const QVariant &flag = false)
{
    return {product, flag, kDay, {}, {}};
}

} // namespace

class TestRecordsDialog : public QObject {
    Q_OBJECT

private slots:
    void emptyDatabase()
    {
        Records records;
        TfrmShopping *dialog = records.show();
        QCOMPARE(dialog->windowTitle(), u"Tendro - 我的网购"_qs);
        QCOMPARE(dialog->size(), QSize(438, 386));
        QCOMPARE(dialog->CmbShopName->count(), 0);
        QVERIFY(dialog->DBEdtName->text().isEmpty());
        QVERIFY(dialog->DBEdtURL->text().isEmpty());
        QCOMPARE(dialog->DBGrid1->model()->rowCount(), 0);
        QCOMPARE(records.statistics(), QStringList(8, QString()));
        QVERIFY(dialog->BtnNewMain->isEnabled());
        QVERIFY(!dialog->BtnSaveMain->isEnabled());
        QVERIFY(!dialog->BtnDelete->isEnabled());
        QVERIFY(DM->RecordsDialogShown);
        QVERIFY(records.messages.shown.isEmpty());
    }

    void savingRefillsShopList_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("first shop") << QStringList() << QStringList{u"当当"_qs};
        QTest::newRow("after others: the first is selected")
            << QStringList{u"卓越"_qs, u"淘宝"_qs} << QStringList{u"卓越"_qs, u"淘宝"_qs, u"当当"_qs};
    }

    void savingRefillsShopList()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, entries);
        Records records;
        for (const QString &name : stored)
            records.addShop(name);
        TfrmShopping *dialog = records.show();

        records.click(dialog->BtnNewMain);
        QCOMPARE(DM->ADOTbShop->state(), DataSetState::Insert);
        QVERIFY(dialog->DBEdtName->text().isEmpty());
        QCOMPARE(dialog->DBGrid1->model()->rowCount(), 0);
        QVERIFY(!dialog->BtnNewMain->isEnabled());
        QVERIFY(dialog->BtnSaveMain->isEnabled());
        Records::type(dialog->DBEdtName, u"当当"_qs);
        QTest::keyClicks(dialog->DBEdtURL, u"http://dangdang.example"_qs);
        records.click(dialog->BtnSaveMain);

        QCOMPARE(records.comboEntries(), entries);
        QCOMPARE(dialog->CmbShopName->currentIndex(), 0);
        QCOMPARE(dialog->DBEdtName->text(), entries.first());
        QCOMPARE(DM->ADOTbShop->state(), DataSetState::Browse);
        QCOMPARE(records.count(u"select count(*) from EShop where EShopName='当当' and EShopURL='http://dangdang.example'"_qs), 1);
        QVERIFY(dialog->BtnNewMain->isEnabled());
        QVERIFY(!dialog->BtnSaveMain->isEnabled());
        QVERIFY(records.messages.shown.isEmpty());
    }

    void blankShopNameRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing typed") << QString();
        QTest::newRow("blanks") << u"   "_qs;
        QTest::newRow("tab and ideographic space") << u"\t\u3000"_qs;
    }

    void blankShopNameRefused()
    {
        QFETCH(QString, name);
        Records records;
        TfrmShopping *dialog = records.show();
        records.click(dialog->BtnNewMain);
        QTest::keyClicks(dialog->DBEdtURL, u"http://x.example"_qs);
        if (!name.isEmpty())
            Records::type(dialog->DBEdtName, name);
        records.click(dialog->BtnSaveMain);

        QCOMPARE(records.messages.texts(), QStringList{kBlankShopName});
        QCOMPARE(records.messages.shown[0].owner, dialog);
        QCOMPARE(records.messages.shown[0].icon, Messages::Icon::Information);
        QCOMPARE(DM->ADOTbShop->state(), DataSetState::Insert);
        QCOMPARE(records.count(u"select count(*) from EShop"_qs), 0);
    }

    // Shops of the same name cannot be told apart: either entry selects the first of them.
    void shopsOfTheSameName()
    {
        Records records;
        const qint64 first = records.addShop(u"京东"_qs, {awaited(u"first's"_qs)});
        records.addShop(u"淘宝"_qs);
        records.addShop(u"京东"_qs, {awaited(u"second's"_qs)});
        TfrmShopping *dialog = records.show();
        QCOMPARE(records.comboEntries(), (QStringList{u"京东"_qs, u"淘宝"_qs, u"京东"_qs}));

        records.choose(1);
        QCOMPARE(dialog->DBEdtName->text(), u"淘宝"_qs);
        QCOMPARE(records.gridProducts(), QStringList());
        records.choose(2);
        QCOMPARE(dialog->DBEdtName->text(), u"京东"_qs);
        QCOMPARE(DM->ADOTbShop->fieldByName(u"EShopID"_qs)->asInteger(), first);
        QCOMPARE(records.gridProducts(), QStringList{u"first's"_qs});
    }

    // A name holding a quote selects that shop and no other.
    void nameWithQuote()
    {
        Records records;
        records.addShop(u"A"_qs);
        records.addShop(u"O'Brien"_qs, {awaited(u"tea"_qs)});
        TfrmShopping *dialog = records.show();
        records.choose(1);
        QCOMPARE(dialog->DBEdtName->text(), u"O'Brien"_qs);
        QCOMPARE(records.gridProducts(), QStringList{u"tea"_qs});
        QVERIFY(records.messages.shown.isEmpty());
    }

    void deletingShop_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<Messages::Answer>("answer");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("purchases");
        QTest::newRow("Yes removes the shop and its purchases")
            << false << Messages::Answer::Yes << QStringList{u"淘宝"_qs} << 1;
        QTest::newRow("No deletes nothing") << false << Messages::Answer::No << QStringList{u"京东"_qs, u"淘宝"_qs} << 3;
        QTest::newRow("a shop never stored is dropped")
            << true << Messages::Answer::Yes << QStringList{u"京东"_qs, u"淘宝"_qs} << 3;
    }

    void deletingShop()
    {
        QFETCH(bool, unsaved);
        QFETCH(Messages::Answer, answer);
        QFETCH(QStringList, entries);
        QFETCH(int, purchases);
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"a"_qs), received(u"b"_qs, 2, 4)});
        records.addShop(u"淘宝"_qs, {awaited(u"c"_qs)});
        // The database itself refuses to drop a shop that still has purchases.
        DM->ExecStatement(u"create trigger PurchasesFirst before delete on EShop when exists "
                          "(select 1 from Vorn where Vorn.EShopID=old.EShopID) "
                          "begin select raise(abort, 'purchases left'); end"_qs);
        TfrmShopping *dialog = records.show();
        if (unsaved) {
            records.click(dialog->BtnNewMain);
            Records::type(dialog->DBEdtName, u"新店"_qs);
        }
        records.messages.answers = {answer};
        records.click(dialog->BtnDelete);

        QCOMPARE(records.messages.texts(), QStringList{kDeleteShop});
        QCOMPARE(records.messages.shown[0].owner, dialog);
        QCOMPARE(records.messages.shown[0].buttons, Messages::Buttons::YesNo);
        QCOMPARE(records.count(u"select count(*) from EShop"_qs), 2 - (entries.size() == 1 ? 1 : 0));
        QCOMPARE(records.count(u"select count(*) from Vorn"_qs), purchases);
        QCOMPARE(DM->ADOTbShop->state(), unsaved && answer == Messages::Answer::No ? DataSetState::Insert : DataSetState::Browse);
        QCOMPARE(records.comboEntries(), entries);
        QCOMPARE(dialog->DBEdtName->text(), entries.first());
    }

    // While a shop is edited its purchases cannot be changed, except their two dates; the
    // dates of a purchase that does not exist yet cannot be typed either.
    void shopEditLocksPurchases()
    {
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"book"_qs), received(u"pen"_qs, 3, 5)});
        TfrmShopping *dialog = records.show();
        QTest::keyClicks(dialog->DBEdtName, u"X"_qs);
        records.idle();

        QCOMPARE(DM->ADOTbShop->state(), DataSetState::Edit);
        QVERIFY(dialog->BtnSaveMain->isEnabled());
        QVERIFY(!dialog->BtnNewMain->isEnabled());
        QVERIFY(dialog->BtnDelete->isEnabled());
        for (QWidget *control : {static_cast<QWidget *>(dialog->DBNavigator2), static_cast<QWidget *>(dialog->DBEdtProduct),
                                 static_cast<QWidget *>(dialog->DBChkBoxGetProduct),
                                 static_cast<QWidget *>(dialog->DBCmbBoxEvaluation), static_cast<QWidget *>(dialog->DBEdtPaid)})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(dialog->DBGrid1->isReadOnly());
        const QAbstractItemModel *grid = dialog->DBGrid1->model();
        QVERIFY(!(grid->flags(grid->index(0, 0)) & Qt::ItemIsEditable));

        QVERIFY(dialog->DBEdtOrderDate->isEnabled());
        QVERIFY(!dialog->DBEdtOrderDate->isReadOnly());
        dialog->DBEdtOrderDate->setCursorPosition(0);
        QTest::keyClicks(dialog->DBEdtOrderDate, u"20240615"_qs);
        QCOMPARE(DM->ADOTbVorn->state(), DataSetState::Edit);
        QCOMPARE(dialog->DBEdtOrderDate->inputMask(), u"0000-00-00"_qs);
        QCOMPARE(dialog->DBEdtOrderDate->text(), u"2024-06-15"_qs);
        QVERIFY(dialog->DBEdtGetDate->isEnabled());
        QVERIFY(!dialog->DBEdtGetDate->isReadOnly());

        records.click(dialog->BtnSaveMain);
        QCOMPARE(records.count(u"select count(*) from Vorn where Product='book' and date(OrderDate)='2024-06-15'"_qs), 1);
        QCOMPARE(records.count(u"select count(*) from EShop where EShopName='京东X'"_qs), 1);
        for (QWidget *control : {static_cast<QWidget *>(dialog->DBNavigator2), static_cast<QWidget *>(dialog->DBEdtProduct)})
            QVERIFY(control->isEnabled());
        QVERIFY(!dialog->DBGrid1->isReadOnly());

        // A new shop has no purchases: typing a date would start one that nothing could finish.
        records.click(dialog->BtnNewMain);
        QVERIFY(dialog->DBEdtOrderDate->isReadOnly());
        QTest::keyClicks(dialog->DBEdtOrderDate, u"2024"_qs);
        QVERIFY(DM->ADOTbVorn->isEmpty());
        Records::type(dialog->DBEdtName, u"当当"_qs);
        records.click(dialog->BtnSaveMain);
        QCOMPARE(records.comboEntries(), (QStringList{u"京东X"_qs, u"当当"_qs}));
        QVERIFY(records.messages.shown.isEmpty());
    }

    void receivedFieldsFollowPurchase_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("shown");
        QTest::newRow("received") << 0 << true;
        QTest::newRow("not received") << 1 << false;
        QTest::newRow("NULL counts as not received") << 2 << false;
        QTest::newRow("received again") << 3 << true;
    }

    void receivedFieldsFollowPurchase()
    {
        QFETCH(int, row);
        QFETCH(bool, shown);
        Records records;
        records.addShop(u"京东"_qs, {received(u"a"_qs, 1, 5), awaited(u"b"_qs), awaited(u"c"_qs, QVariant()), received(u"d"_qs, 2, 3)});
        TfrmShopping *dialog = records.show();
        for (int i = 0; i < row; ++i)
            records.clickNavigator(TDBNavigator::nbNext);
        QCOMPARE(dialog->DBEdtProduct->text(), QString(QChar(u'a' + row)));
        QCOMPARE(!dialog->DBEdtGetDate->isHidden(), shown);
        QCOMPARE(!dialog->DBCmbBoxEvaluation->isHidden(), shown);
        QCOMPARE(dialog->lblGetProductDate->isEnabled(), shown);
        QCOMPARE(dialog->lblEvaluation->isEnabled(), shown);
        // Moving back from another purchase applies it again.
        records.clickNavigator(row == 0 ? TDBNavigator::nbLast : TDBNavigator::nbFirst);
        records.clickNavigator(row == 0 ? TDBNavigator::nbFirst : TDBNavigator::nbNext);
        for (int i = 1; i < row; ++i)
            records.clickNavigator(TDBNavigator::nbNext);
        QCOMPARE(!dialog->DBEdtGetDate->isHidden(), shown);
        QCOMPARE(dialog->lblEvaluation->isEnabled(), shown);
    }

    void tickShowsArrivalFieldsAtOnce()
    {
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"b"_qs, QVariant())});
        TfrmShopping *dialog = records.show();
        QCOMPARE(dialog->DBChkBoxGetProduct->checkState(), Qt::PartiallyChecked);
        QVERIFY(dialog->DBEdtGetDate->isHidden());
        dialog->DBChkBoxGetProduct->click();
        QCOMPARE(dialog->DBChkBoxGetProduct->checkState(), Qt::Checked);
        QVERIFY(!dialog->DBEdtGetDate->isHidden());
        QVERIFY(!dialog->DBCmbBoxEvaluation->isHidden());
        QVERIFY(dialog->lblGetProductDate->isEnabled());
        dialog->DBChkBoxGetProduct->click();
        QVERIFY(dialog->DBEdtGetDate->isHidden());
        QVERIFY(dialog->DBCmbBoxEvaluation->isHidden());
        QVERIFY(!dialog->lblEvaluation->isEnabled());
        QCOMPARE(DM->ADOTbVorn->fieldByName(u"GetProduct"_qs)->asString(), u"False"_qs);
    }

    // Purchases still awaiting their goods are drawn in blue, on the normal background.
    void awaitedPurchasesInBlue()
    {
        Records records;
        records.addShop(u"京东"_qs, {received(u"aaaa"_qs, 1, 5), awaited(u"bbbb"_qs), awaited(u"cccc"_qs, QVariant())});
        TfrmShopping *dialog = records.show();
        const QColor blue(0, 0, 255);
        const QList<bool> inBlue = {false, true, true};
        const QAbstractItemModel *model = dialog->DBGrid1->model();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 5; ++column) {
                const QVariant brush = model->data(model->index(row, column), Qt::ForegroundRole);
                QCOMPARE(brush.isValid() && brush.value<QBrush>().color() == blue, inBlue[row]);
            }
        }
        // And so they are painted: blue text in the rows of the awaited ones only.
        const QImage picture = dialog->DBGrid1->viewport()->grab().toImage();
        for (int row = 0; row < 3; ++row) {
            const QRect cell = dialog->DBGrid1->visualRect(model->index(row, 0));
            int bluePixels = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QColor pixel = picture.pixelColor(x * picture.width() / dialog->DBGrid1->viewport()->width(),
                                                            y * picture.height() / dialog->DBGrid1->viewport()->height());
                    bluePixels += pixel.blue() > 180 && pixel.red() < 90 && pixel.green() < 90;
                }
            }
            QCOMPARE(bluePixels > 0, inBlue[row]);
        }
    }

    // Figures worked out by hand from the purchases below.
    void statistics_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("shop");
        QTest::newRow("counts, 5 days over 3 received, 13 points over 3")
            << 0 << QStringList{u"5 次"_qs, u"3 次"_qs, u"1 天"_qs, u"4.33333333333333 分"_qs};
        QTest::newRow("a shop without purchases") << 1 << QStringList{u"0 次"_qs, u"0 次"_qs, QString(), u" 分"_qs};
        QTest::newRow("arrivals on the order day") << 2 << QStringList{u"2 次"_qs, u"1 次"_qs, QString(), u"2 分"_qs};
        QTest::newRow("days without a received purchase")
            << 3 << QStringList{u"1 次"_qs, u"0 次"_qs, QString(), u" 分"_qs};
    }

    void statistics()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, shop);
        Records records;
        records.addShop(u"甲"_qs, {received(u"p1"_qs, 2, 5), received(u"p2"_qs, 2, 4), received(u"p3"_qs, 1, 4),
                                   awaited(u"p4"_qs), awaited(u"p5"_qs, QVariant())});
        records.addShop(u"乙"_qs);
        records.addShop(u"丙"_qs, {received(u"q1"_qs, 0, 2), awaited(u"q2"_qs)});
        // Written by another tool: not received, yet holding an arrival day.
        records.addShop(u"丁"_qs, {{u"r1"_qs, false, kDay, kDay.addDays(6), 1}});
        TfrmShopping *dialog = records.show();
        records.choose(entry);
        dialog->TabSet1->setCurrentIndex(1);
        QCOMPARE(dialog->Notebook1->currentIndex(), 1);
        // Overall: 8 purchases, 4 received, 5 days over 4, (5+4+4+2)/4 points.
        const QStringList overall = {u"8 次"_qs, u"4 次"_qs, u"1 天"_qs, u"3.75 分"_qs};
        QCOMPARE(records.statistics(), shop + overall);
        QCOMPARE(dialog->GBEvaluate->title(), u"  "_qs + records.comboEntries()[entry] + u"  网上商店"_qs);
        QVERIFY(records.messages.shown.isEmpty());
    }

    // The figures are asked again whenever the tab is chosen, and a new shop has none.
    void statisticsFollowEdits()
    {
        Records records;
        records.addShop(u"甲"_qs, {received(u"p1"_qs, 2, 5)});
        TfrmShopping *dialog = records.show();
        dialog->TabSet1->setCurrentIndex(1);
        QCOMPARE(dialog->lblTotalValue->text(), u"1 次"_qs);
        DM->ExecStatement(u"insert into Vorn (EShopID, Product, GetProduct) values (1, 'p2', 0)"_qs);
        QCOMPARE(dialog->lblTotalValue->text(), u"1 次"_qs);
        dialog->TabSet1->setCurrentIndex(0);
        dialog->TabSet1->setCurrentIndex(1);
        QCOMPARE(dialog->lblTotalValue->text(), u"2 次"_qs);

        records.click(dialog->BtnNewMain);
        dialog->Evaluate();
        QCOMPARE(records.statistics(), QStringList(8, QString()));
        QCOMPARE(dialog->GBEvaluate->title(), u"    网上商店"_qs);
    }

    // A purchase refused on the way to another shop keeps the dialog on its shop.
    void refusedPurchaseKeepsShop()
    {
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"a"_qs)});
        records.addShop(u"淘宝"_qs);
        TfrmShopping *dialog = records.show();
        records.clickNavigator(TDBNavigator::nbInsert);
        records.choose(1);

        QCOMPARE(records.messages.texts(), QStringList{kBlankProduct});
        QCOMPARE(dialog->CmbShopName->currentIndex(), 0);
        QCOMPARE(dialog->DBEdtName->text(), u"京东"_qs);
        QCOMPARE(DM->ADOTbVorn->state(), DataSetState::Insert);

        Records::type(dialog->DBEdtProduct, u"书"_qs);
        records.choose(1);
        QCOMPARE(dialog->DBEdtName->text(), u"淘宝"_qs);
        QCOMPARE(records.count(u"select count(*) from Vorn where Product='书'"_qs), 1);
    }

    // With no shop stored yet, a shop typed and left pending is stored when the dialog is
    // shown again, wherever the focus was left.
    void firstShopKeptOverShowings_data()
    {
        QTest::addColumn<bool>("nameLast");
        QTest::newRow("focus moved on to the address") << false;
        QTest::newRow("focus left in the name") << true;
    }

    void firstShopKeptOverShowings()
    {
        QFETCH(bool, nameLast);
        Records records;
        TfrmShopping *dialog = records.showActive();
        records.press(dialog->BtnNewMain);
        const auto typeName = [dialog] {
            Records::clickInto(dialog->DBEdtName);
            Records::commit(u"当当"_qs);
        };
        if (!nameLast)
            typeName();
        Records::clickInto(dialog->DBEdtURL);
        Records::keys(u"http://dangdang.example"_qs);
        if (nameLast)
            typeName();
        dialog->close();
        QCOMPARE(records.count(u"select count(*) from EShop"_qs), 0);

        dialog->show();
        records.idle();
        QCOMPARE(records.count(u"select count(*) from EShop where EShopName='当当' and EShopURL='http://dangdang.example'"_qs), 1);
        QCOMPARE(records.comboEntries(), QStringList{u"当当"_qs});
        QCOMPARE(dialog->DBEdtName->text(), u"当当"_qs);
        QCOMPARE(DM->ADOTbShop->state(), DataSetState::Browse);
        QVERIFY(records.messages.shown.isEmpty());
    }

    // Choosing another shop while one is being typed stores the typed one first, through the
    // rule the save button applies.
    void choosingAnotherShopStoresTypedOne_data()
    {
        QTest::addColumn<QString>("typing");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a new shop") << u"new"_qs << QStringList{u"京东"_qs, u"淘宝"_qs, u"当当"_qs} << u"淘宝"_qs
                                    << QStringList() << u"京东,淘宝,当当"_qs;
        QTest::newRow("the shop shown renamed") << u"rename"_qs << QStringList{u"京东X"_qs, u"淘宝"_qs} << u"淘宝"_qs
                                                << QStringList() << u"京东X,淘宝"_qs;
        QTest::newRow("a new shop without a name: the choice is refused")
            << u"blank"_qs << QStringList{u"京东"_qs, u"淘宝"_qs} << QString() << QStringList{kBlankShopName}
            << u"京东,淘宝"_qs;
    }

    void choosingAnotherShopStoresTypedOne()
    {
        QFETCH(QString, typing);
        QFETCH(QStringList, entries);
        QFETCH(QString, shown);
        QFETCH(QStringList, messages);
        QFETCH(QString, stored);
        Records records;
        records.addShop(u"京东"_qs);
        records.addShop(u"淘宝"_qs);
        TfrmShopping *dialog = records.showActive();
        if (typing == u"rename"_qs) {
            Records::clickInto(dialog->DBEdtName);
            Records::keys(u"X"_qs);
        } else {
            records.press(dialog->BtnNewMain);
            Records::clickInto(dialog->DBEdtURL);
            Records::keys(u"http://new.example"_qs);
            if (typing == u"new"_qs) {
                Records::clickInto(dialog->DBEdtName);
                Records::commit(u"当当"_qs);
            }
        }
        records.chooseByMouse(1);

        QCOMPARE(records.messages.texts(), messages);
        QCOMPARE(records.comboEntries(), entries);
        QCOMPARE(dialog->DBEdtName->text(), shown);
        QCOMPARE(dialog->CmbShopName->currentIndex(), messages.isEmpty() ? 1 : 0);
        QCOMPARE(DM->ADOTbShop->state(), messages.isEmpty() ? DataSetState::Browse : DataSetState::Insert);
        QCOMPARE(DM->QueryFirstField(u"select group_concat(EShopName) from (select EShopName from EShop order by EShopID)"_qs)
                     ->asString(),
                 stored);
    }

    // At the end of the program a shop or a purchase still being typed is stored.
    void pendingRecordsStoredAtProgramEnd_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::newRow("a purchase being typed") << true;
        QTest::newRow("a shop being typed") << false;
    }

    void pendingRecordsStoredAtProgramEnd()
    {
        QFETCH(bool, purchase);
        TestHome home;
        MessageRecorder messages;
        CreateProgramObjects();
        DM->ExecStatement(u"insert into EShop (EShopName) values ('京东')"_qs);
        const qsizetype atStart = messages.shown.size();
        QTimer::singleShot(0, frmShopping, [purchase] {
            frmShopping->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frmShopping));
            if (purchase) {
                QTest::mouseClick(frmShopping->DBNavigator2->button(TDBNavigator::nbInsert), Qt::LeftButton);
                Records::clickInto(frmShopping->DBEdtProduct);
            } else {
                QTest::mouseClick(frmShopping->BtnNewMain, Qt::LeftButton);
                Records::clickInto(frmShopping->DBEdtName);
            }
            Records::commit(u"书"_qs);
            frmShopping->close();
        });
        frmMain->ActVorn->trigger();
        QVERIFY(!frmShopping->isVisible());
        frmMain->close();
        QVERIFY(!DM->Connected());

        DM->OpenConnection();
        QCOMPARE(DM->QueryFirstField(u"select count(*) from Vorn where Product='书'"_qs)->asInteger(), purchase ? 1 : 0);
        QCOMPARE(DM->QueryFirstField(u"select count(*) from EShop where EShopName='书'"_qs)->asInteger(), purchase ? 0 : 1);
        QCOMPARE(messages.shown.size(), atStart);
        ReleaseProgramObjects();
    }

    // A shop the database refuses to delete keeps its purchases too.
    void failedShopDeleteKeepsPurchases()
    {
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"a"_qs), received(u"b"_qs, 2, 4)});
        DM->ExecStatement(u"create trigger KeepShops before delete on EShop begin select raise(abort, 'shop kept'); end"_qs);
        TfrmShopping *dialog = records.showActive();
        records.messages.answers = {Messages::Answer::Yes};
        records.press(dialog->BtnDelete);

        QCOMPARE(records.messages.texts(), (QStringList{kDeleteShop, u"shop kept."_qs}));
        QCOMPARE(records.count(u"select count(*) from EShop"_qs), 1);
        QCOMPARE(records.count(u"select count(*) from Vorn"_qs), 2);
        QCOMPARE(records.gridProducts(), (QStringList{u"a"_qs, u"b"_qs}));
        QCOMPARE(dialog->DBEdtName->text(), u"京东"_qs);
        QCOMPARE(records.comboEntries(), QStringList{u"京东"_qs});
    }

    // Typing over a selection replaces it, also in the first edit after the purchases open.
    void typingReplacesSelection_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("product") << u"DBEdtProduct"_qs << 1 << 1 << u"X"_qs << u"aXc"_qs;
        QTest::newRow("amount") << u"DBEdtPaid"_qs << 0 << 1 << u"7"_qs << u"7.5"_qs;
        // The arrow keys step over the dashes of the date mask: six steps reach the day.
        QTest::newRow("order date") << u"DBEdtOrderDate"_qs << 6 << 2 << u"02"_qs << u"2024-03-02"_qs;
        QTest::newRow("arrival date") << u"DBEdtGetDate"_qs << 6 << 2 << u"05"_qs << u"2024-03-05"_qs;
    }

    void typingReplacesSelection()
    {
        QFETCH(QString, edit);
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Records records;
        records.addShop(u"京东"_qs, {received(u"abc"_qs, 2, 4)});
        TfrmShopping *dialog = records.showActive();
        auto *control = dialog->findChild<TDBEdit *>(edit);
        Records::clickInto(control);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        for (int i = 0; i < from; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        for (int i = 0; i < length; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
        Records::keys(typed);
        QCOMPARE(control->text(), shown);
        QCOMPARE(DM->ADOTbVorn->state(), DataSetState::Edit);
        records.post();
        QVERIFY(records.messages.shown.isEmpty());
        QCOMPARE(DM->ADOTbVorn->fieldByName(control->field()->fieldName())->asString(), shown);
    }

    // Dates are typed the same way from the first key: into a new purchase, and into an empty
    // arrival-day edit wherever the click left the caret.
    void datesTypedFromFirstKey_data()
    {
        QTest::addColumn<bool>("newPurchase");
        QTest::newRow("order day of a new purchase") << true;
        QTest::newRow("an empty arrival day") << false;
    }

    void datesTypedFromFirstKey()
    {
        QFETCH(bool, newPurchase);
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"book"_qs)});
        TfrmShopping *dialog = records.showActive();
        if (newPurchase) {
            records.press(dialog->DBNavigator2->button(TDBNavigator::nbInsert));
            Records::clickInto(dialog->DBEdtProduct);
            Records::commit(u"笔"_qs);
            QTest::mouseClick(dialog->DBEdtOrderDate, Qt::LeftButton, {}, QPoint(3, dialog->DBEdtOrderDate->height() / 2));
            Records::keys(u"20240615"_qs);
            QCOMPARE(dialog->DBEdtOrderDate->text(), u"2024-06-15"_qs);
        } else {
            records.press(dialog->DBChkBoxGetProduct);
            Records::clickInto(dialog->DBEdtGetDate);
            Records::keys(u"20240306"_qs);
            QCOMPARE(dialog->DBEdtGetDate->text(), u"2024-03-06"_qs);
            records.chooseByMouse(1, dialog->DBCmbBoxEvaluation);
        }
        records.post();
        QCOMPARE(records.messages.texts(), QStringList());
        QCOMPARE(records.count(newPurchase ? u"select count(*) from Vorn where Product='笔' and date(OrderDate)='2024-06-15'"_qs
                                           : u"select count(*) from Vorn where date(GetDate)='2024-03-06' and EValuation=4"_qs),
                 1);
    }

    // A date cell of the grid takes a date typed over it, dashes given by the mask.
    void gridDateTyped()
    {
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"book"_qs)});
        TfrmShopping *dialog = records.showActive();
        QTableView *grid = dialog->DBGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        records.idle();
        Records::keys(u"20240615"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        records.idle();
        records.post();
        QVERIFY(records.messages.shown.isEmpty());
        QCOMPARE(records.count(u"select count(*) from Vorn where date(OrderDate)='2024-06-15'"_qs), 1);
    }

    // A date the field cannot take is explained in Chinese with the form expected, and the
    // typed text stays for correcting.
    void mistypedDateExplained()
    {
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"book"_qs)});
        TfrmShopping *dialog = records.showActive();
        Records::clickInto(dialog->DBEdtOrderDate);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        Records::keys(u"20241345"_qs);
        Records::clickInto(dialog->DBEdtProduct);
        QCOMPARE(records.messages.texts(), QStringList{u"“2024-13-45”不是有效的日期，请按“年-月-日”的形式输入 (例如 2024-03-05)"_qs});
        QCOMPARE(dialog->DBEdtOrderDate->text(), u"2024-13-45"_qs);
        QCOMPARE(records.count(u"select count(*) from Vorn where date(OrderDate)='2024-03-01'"_qs), 1);
    }

    // A rating typed into the grid is one the rating list holds, or nothing changes.
    void gridRatingFromTheList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("a rating the list holds") << u"3"_qs << 3;
        QTest::newRow("one it does not hold") << u"9"_qs << 4;
    }

    void gridRatingFromTheList()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        Records records;
        records.addShop(u"京东"_qs, {received(u"pen"_qs, 2, 4)});
        TfrmShopping *dialog = records.showActive();
        // Wide enough to show the rating column.
        dialog->resize(700, 386);
        QTableView *grid = dialog->DBGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 4)).center());
        records.idle();
        Records::keys(typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        records.idle();
        records.post();
        QVERIFY(records.messages.shown.isEmpty());
        QCOMPARE(records.count(u"select EValuation from Vorn"_qs), stored);
    }

    // An arrival before the order day would make the day averages negative.
    void arrivalBeforeOrderRefused()
    {
        Records records;
        records.addShop(u"京东"_qs, {received(u"pen"_qs, 2, 4)});
        TfrmShopping *dialog = records.showActive();
        Records::clickInto(dialog->DBEdtGetDate);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        Records::keys(u"20240229"_qs);
        records.post();
        QCOMPARE(records.messages.texts(), QStringList{u"到货日期不应早于购买日期！"_qs});
        QCOMPARE(records.messages.shown[0].icon, Messages::Icon::Information);
        QCOMPARE(DM->ADOTbVorn->state(), DataSetState::Edit);
        QCOMPARE(records.count(u"select count(*) from Vorn where date(GetDate)='2024-03-03'"_qs), 1);
    }

    // Money worked out by hand: 甲 10 + 20.5 and one purchase without an amount, 乙 nothing,
    // 丙 99.99; all shops 130.49 over three amounts.
    void moneySpent_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("shop");
        QTest::newRow("amounts, one purchase without one") << 0 << QStringList{u"30.50 元"_qs, u"15.25 元"_qs};
        QTest::newRow("a shop without purchases") << 1 << QStringList{u"0.00 元"_qs, QString()};
        QTest::newRow("one purchase") << 2 << QStringList{u"99.99 元"_qs, u"99.99 元"_qs};
    }

    void moneySpent()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, shop);
        Records records;
        records.addShop(u"甲"_qs, {{u"p1"_qs, true, kDay, kDay.addDays(1), 5, 10}, {u"p2"_qs, false, kDay, {}, {}, 20.5},
                                   {u"p3"_qs, false, kDay, {}, {}, QVariant()}});
        records.addShop(u"乙"_qs);
        records.addShop(u"丙"_qs, {{u"q1"_qs, false, kDay, {}, {}, 99.99}});
        TfrmShopping *dialog = records.showActive();
        if (entry > 0)
            records.chooseByMouse(entry);
        QTest::mouseClick(dialog->TabSet1, Qt::LeftButton, {}, dialog->TabSet1->tabRect(1).center());
        QCOMPARE(dialog->Notebook1->currentIndex(), 1);

        const QStringList money = {dialog->lblPaidValue->text(), dialog->lblPaidAverageValue->text(),
                                   dialog->lblPaidSumValue->text(), dialog->lblPaidAverageSumValue->text()};
        QCOMPARE(money, shop + (QStringList{u"130.49 元"_qs, u"43.50 元"_qs}));
        QCOMPARE(dialog->lblPaid->text(), u"消费总额："_qs);
        QCOMPARE(dialog->lblPaidAverageSum->text(), u"平均每次消费："_qs);
        QVERIFY(dialog->lblPaidValue->parent() == dialog->GBEvaluate && dialog->lblPaidSumValue->parent() == dialog->GroupBox2);
        // The counts keep their figures beside the new lines.
        QCOMPARE(dialog->lblTotalSumValue->text(), u"4 次"_qs);
    }

    // The dialog grows from its layout's size, the grid takes the room, a click on a title
    // sorts, and the widths the user dragged come back at the next start.
    void dialogGrowsGridRemembersWidths()
    {
        TestHome home;
        MessageRecorder messages;
        CreateProgramObjects();
        DM->ExecStatement(u"insert into EShop (EShopName) values ('京东')"_qs);
        for (const QString &values : {u"'b', 20"_qs, u"'c', 5"_qs, u"'a', 12"_qs})
            DM->ExecStatement(u"insert into Vorn (EShopID, Product, Paid, GetProduct) values (1, %1, 0)"_qs.arg(values));
        QSize first, least;
        QRect grid;
        int widened = 0;
        QStringList byPaid, byPaidDown;
        QTimer::singleShot(0, frmShopping, [&] {
            TfrmShopping *dialog = frmShopping;
            first = dialog->size();
            least = dialog->minimumSize();
            dialog->resize(640, 520);
            grid = dialog->DBGrid1->geometry();
            QHeaderView *header = dialog->DBGrid1->horizontalHeader();
            const int y = header->height() / 2;
            const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
            QTest::mouseMove(header->viewport(), QPoint(edge + 60, y));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
            widened = header->sectionSize(0);
            const int paid = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(paid, y));
            byPaid = productsIn(dialog->DBGrid1->model());
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(paid, y));
            byPaidDown = productsIn(dialog->DBGrid1->model());
            dialog->close();
        });
        frmMain->ActVorn->trigger();
        QCOMPARE(first, QSize(438, 386));
        QCOMPARE(least, QSize(438, 386));
        QCOMPARE(grid, QRect(0, 117, 640, 520 - 81 - 21 - 117));
        QCOMPARE(widened, 250 + 60);
        QCOMPARE(byPaid, (QStringList{u"c"_qs, u"a"_qs, u"b"_qs}));
        QCOMPARE(byPaidDown, (QStringList{u"b"_qs, u"a"_qs, u"c"_qs}));
        frmMain->close();
        ReleaseProgramObjects();
        // Beside the settings file's own sections, which stay as they are.
        const QByteArray settings = home.read(u"tq4m.ini"_qs);
        QVERIFY(settings.startsWith("[AD]\r\nAD=0\r\n"));
        QVERIFY(settings.contains("[RecordsGrid]"));

        CreateProgramObjects();
        QCOMPARE(frmShopping->DBGrid1->columnWidth(0), 310);
        QCOMPARE(frmShopping->size(), QSize(438, 386));
        ReleaseProgramObjects();
        QCOMPARE(messages.texts(), QStringList());
    }

    // A click on a title settles a pending purchase first; refused, the rows and the title
    // keep the order they had.
    void refusedSortKeepsOrder()
    {
        Records records;
        records.addShop(u"京东"_qs, {awaited(u"b"_qs), awaited(u"a"_qs)});
        TfrmShopping *dialog = records.showActive();
        records.press(dialog->DBNavigator2->button(TDBNavigator::nbInsert));
        QHeaderView *header = dialog->DBGrid1->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) / 2, header->height() / 2));
        records.idle();
        QCOMPARE(records.messages.texts(), QStringList{kBlankProduct});
        QCOMPARE(records.gridProducts(), (QStringList{QString(), u"b"_qs, u"a"_qs}));
        QCOMPARE(header->sortIndicatorSection(), -1);

        Records::clickInto(dialog->DBEdtProduct);
        Records::commit(u"c"_qs);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) / 2, header->height() / 2));
        records.idle();
        QCOMPARE(records.gridProducts(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
        QCOMPARE(header->sortIndicatorSection(), 0);
    }

    // A day chosen in the calendar beside a date edit is typed into it.
    void calendarBesideDates_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("stored");
        QTest::newRow("order day") << u"DBEdtOrderDate"_qs << u"select count(*) from Vorn where date(OrderDate)='2024-03-02'"_qs;
        QTest::newRow("arrival day") << u"DBEdtGetDate"_qs << u"select count(*) from Vorn where date(GetDate)='2024-03-04'"_qs;
    }

    void calendarBesideDates()
    {
        QFETCH(QString, edit);
        QFETCH(QString, stored);
        Records records;
        records.addShop(u"京东"_qs, {received(u"pen"_qs, 2, 4)});
        TfrmShopping *dialog = records.showActive();
        auto *control = dialog->findChild<TDBEdit *>(edit);
        auto *button = control->findChild<QToolButton *>();
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto *calendar = QApplication::activePopupWidget()->findChild<QCalendarWidget *>();
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), control == dialog->DBEdtOrderDate ? kDay : kDay.addDays(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(control->text(), control == dialog->DBEdtOrderDate ? u"2024-03-02"_qs : u"2024-03-04"_qs);
        records.post();
        QVERIFY(records.messages.shown.isEmpty());
        QCOMPARE(records.count(stored), 1);
    }

    // A database that cannot be opened: the dialog says why when it opens, the program goes
    // on, and the file is left as it was.
    void unreadableDatabase()
    {
        TestHome home;
        const QByteArray damaged(4096, 'x');
        home.write(u"tq4m"_qs, damaged);
        MessageRecorder messages;
        CreateProgramObjects();
        const qsizetype atStart = messages.shown.size();
        bool modal = false;
        QTimer::singleShot(0, frmShopping, [&modal] {
            modal = frmShopping->isModal() && frmShopping->isVisible();
            frmShopping->close();
        });
        frmMain->ActVorn->trigger();
        QVERIFY(modal);
        QCOMPARE(messages.shown.size(), atStart + 1);
        QCOMPARE(messages.shown.last().text, u"file is encrypted or is not a database."_qs);
        QCOMPARE(messages.shown.last().icon, Messages::Icon::Stop);
        QCOMPARE(frmShopping->CmbShopName->count(), 0);
        frmShopping->ActionList1Update();
        QVERIFY(!frmShopping->BtnNewMain->isEnabled());
        ReleaseProgramObjects();
        QCOMPARE(home.read(u"tq4m"_qs), damaged);
    }
};

TENDRO_UI_TEST_MAIN(TestRecordsDialog)
#include "tst_recordsdialog.moc"
