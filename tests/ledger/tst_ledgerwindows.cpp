// The ledger's windows driven through their controls: the "账本" menu of the records dialog,
// the all-purchases window, import with its preview, backup and restore, the password of the
// user's own, the charts, and the main window's count of purchases still awaited.
#include "app/mainwindow.h"
#include "ledger/allpurchaseswindow.h"
#include "ledger/chartswindow.h"
#include "ledger/importdialog.h"
#include "ledger/ledgercommands.h"
#include "ledger/ledgerfile.h"
#include "ledger/passworddialog.h"
#include "ledger/purchasetablemodel.h"
#include "platform/db/dbfield.h"
#include "platform/db/sqltext.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"
#include "uitest.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <memory>

using TestSupport::MessageRecorder;
using TestSupport::TestHome;

namespace {

QString day(const QDate &date)
{
    return date.isValid() ? QString::number(FieldValue::julianDayOf(date), 'f', 1) : u"NULL"_qs;
}

// Runs `step` on the modal window of type W as soon as it is the active modal window, and
// closes it afterwards unless the step did.
template <typename W>
void whenShown(std::function<void(W *)> step, int triesLeft = 100)
{
    QTimer::singleShot(triesLeft == 100 ? 0 : 20, [step, triesLeft] {
        W *window = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!window) {
            if (triesLeft > 0)
                whenShown<W>(step, triesLeft - 1);
            else
                QFAIL("the window did not open");
            return;
        }
        step(window);
        if (window->isVisible())
            window->reject();
    });
}

// Focuses the field as a click does and types: Latin letters as keys, Chinese as an input
// method commits it.
void typeInto(QWidget *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    QWidget *focus = QApplication::focusWidget();
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(focus, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(focus, &commit);
        }
    }
}

// The record store over a fresh home, a few purchases in two shops, and the records dialog.
class Ledger {
public:
    Ledger()
    {
        DM = new TDM;
        DM->OpenConnection();
    }
    ~Ledger()
    {
        frmShopping = nullptr;
        dialog.reset();
        delete DM;
        DM = nullptr;
    }

    qint64 shop(const QString &name)
    {
        DM->ExecStatement(u"insert into EShop (EShopName, EShopURL) values (%1, '')"_qs.arg(SqlText::quoted(name)));
        return count(u"select max(EShopID) from EShop"_qs);
    }
    void purchase(qint64 shop, const QString &product, const QDate &ordered, const QString &paid, bool received = false,
                  const QDate &arrived = {}, const QString &rating = u"NULL"_qs)
    {
        DM->ExecStatement(u"insert into Vorn (EShopID, Product, OrderDate, Paid, GetProduct, GetDate, EValuation) "
                          "values (%1, %2, %3, %4, %5, %6, %7)"_qs.arg(shop)
                              .arg(SqlText::quoted(product), day(ordered), paid, received ? u"1"_qs : u"0"_qs, day(arrived), rating));
    }
    qint64 count(const QString &sql) { return DM->QueryFirstField(sql)->asInteger(); }

    // The usual fixture: 京东 with an overdue and a received purchase, 当当 with a fresh one.
    void fill()
    {
        const QDate today = QDate::currentDate();
        const qint64 jd = shop(u"京东"_qs);
        const qint64 dd = shop(u"当当"_qs);
        purchase(jd, u"显示器"_qs, today.addDays(-20), u"1200"_qs);
        purchase(jd, u"键盘"_qs, today.addDays(-30), u"300"_qs, true, today.addDays(-27), u"5"_qs);
        purchase(dd, u"红楼梦"_qs, today.addDays(-2), u"45.5"_qs);
    }

    TfrmShopping *show()
    {
        dialog = std::make_unique<TfrmShopping>();
        frmShopping = dialog.get();
        dialog->show();
        QCoreApplication::processEvents();
        commands = dialog->findChild<LedgerCommands *>();
        return dialog.get();
    }

    void answerFiles(const QString &path)
    {
        commands->setFileChooser([path](QWidget *, bool, const QString &, const QString &, const QString &) { return path; });
    }

    std::unique_ptr<TfrmShopping> dialog;
    LedgerCommands *commands = nullptr;
};

QString currentProduct()
{
    return DM->ADOTbVorn->fieldByName(u"Product"_qs)->asString();
}

} // namespace

class TestLedgerWindows : public QObject {
    Q_OBJECT

private slots:
    void ledgerButtonSitsBesideTheTabs();
    void allPurchasesSortFilterAndGoTo();
    void exportThenImportWithPreview();
    void backupAndRestoreThroughTheMenu();
    void chartsShowTheFiguresAndSaveAPicture();
    void ownPasswordAskedWhenRecordsAreFirstNeeded();
    void statusBarCountsOverduePurchasesAtStart();
};

void TestLedgerWindows::ledgerButtonSitsBesideTheTabs()
{
    TestHome home;
    Ledger ledger;
    TfrmShopping *dialog = ledger.show();
    QVERIFY(ledger.commands);
    // The dialog keeps its own size and controls; the button lies right of the two tabs.
    QCOMPARE(dialog->size(), QSize(438, 386));
    const QRect tabs = dialog->TabSet1->tabRect(1).translated(dialog->TabSet1->pos());
    QVERIFY(ledger.commands->BtnLedger->isVisible());
    QVERIFY(ledger.commands->BtnLedger->geometry().left() > tabs.right());
    QVERIFY(dialog->rect().contains(ledger.commands->BtnLedger->geometry()));
    QVERIFY(!ledger.commands->BtnCharts->isVisible());
    QTest::mouseClick(dialog->TabSet1, Qt::LeftButton, {}, dialog->TabSet1->tabRect(1).center());
    QVERIFY(ledger.commands->BtnCharts->isVisible());
    QVERIFY(ledger.commands->BtnCharts->geometry().left() > tabs.right());
    // Grown, the dialog keeps the buttons in the tab row at its right end.
    dialog->resize(700, 520);
    QCoreApplication::processEvents();
    QCOMPARE(ledger.commands->BtnLedger->geometry().top(), dialog->TabSet1->geometry().top());
    QVERIFY(ledger.commands->BtnLedger->geometry().right() > 680);
    QVERIFY(dialog->rect().contains(ledger.commands->BtnLedger->geometry()));
}

void TestLedgerWindows::allPurchasesSortFilterAndGoTo()
{
    TestHome home;
    Ledger ledger;
    ledger.fill();
    TfrmShopping *dialog = ledger.show();
    QCOMPARE(dialog->CmbShopName->currentText(), u"京东"_qs);
    MessageRecorder messages;

    bool ran = false;
    whenShown<AllPurchasesWindow>([&](AllPurchasesWindow *window) {
        ran = true;
        QTableView *grid = window->Grid;
        const auto column = [grid](int row, int column) { return grid->model()->index(row, column).data().toString(); };
        QCOMPARE(grid->model()->rowCount(), 3);
        // Newest order first at the start; a click on "付款" sorts by amount as a number.
        QCOMPARE(column(0, PurchaseTableModel::Product), u"红楼梦"_qs);
        QHeaderView *header = grid->horizontalHeader();
        const auto clickTitle = [header](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 5));
        };
        clickTitle(PurchaseTableModel::Paid);
        const QStringList ascending = {column(0, PurchaseTableModel::Paid), column(1, PurchaseTableModel::Paid),
                                       column(2, PurchaseTableModel::Paid)};
        clickTitle(PurchaseTableModel::Paid);
        const QStringList descending = {column(0, PurchaseTableModel::Paid), column(1, PurchaseTableModel::Paid),
                                        column(2, PurchaseTableModel::Paid)};
        QCOMPARE(ascending, (QStringList{u"45.5"_qs, u"300"_qs, u"1200"_qs}));
        QCOMPARE(descending, (QStringList{u"1200"_qs, u"300"_qs, u"45.5"_qs}));
        // By shop: the two purchases of 京东 side by side.
        clickTitle(PurchaseTableModel::Shop);
        QCOMPARE(column(1, PurchaseTableModel::Shop), u"京东"_qs);
        QVERIFY(column(0, PurchaseTableModel::Shop) != column(2, PurchaseTableModel::Shop));

        // Overdue after 7 days: only the display not received for 20 days stands out.
        int highlighted = 0;
        for (int row = 0; row < 3; ++row)
            highlighted += grid->model()->index(row, 0).data(PurchaseTableModel::OverdueRole).toBool() ? 1 : 0;
        QCOMPARE(highlighted, 1);
        QVERIFY(window->lblCount->text().contains(u"1 项超过 7 天仍未收到"_qs));

        QTest::mouseClick(window->ChkNotReceived, Qt::LeftButton);
        QCOMPARE(grid->model()->rowCount(), 2);
        typeInto(window->EdtFind, u"京"_qs);
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(column(0, PurchaseTableModel::Product), u"显示器"_qs);
        QTest::mouseClick(window->ChkNotReceived, Qt::LeftButton);
        QCOMPARE(grid->model()->rowCount(), 2);
        window->EdtFind->clear();

        // A range of days typed into the day fields: from ten days ago, then up to three days ago.
        typeInto(window->DateFrom, QDate::currentDate().addDays(-10).toString(u"yyyy-MM-dd"_qs));
        QCOMPARE(grid->model()->rowCount(), 1);
        typeInto(window->DateTo, QDate::currentDate().addDays(-3).toString(u"yyyy-MM-dd"_qs));
        QCOMPARE(grid->model()->rowCount(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        // An unfinished day leaves that end open and shows in red.
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(window->DateTo->palette().color(QPalette::Text), QColor(200, 0, 0));
        window->DateTo->clear();
        QCOMPARE(column(0, PurchaseTableModel::Product), u"红楼梦"_qs);

        // A double-click on it shows it in the records dialog.
        const QRect cell = grid->visualRect(grid->model()->index(0, PurchaseTableModel::Product));
        // A double-click arrives as a click and a double click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!window->isVisible());
    });
    ledger.commands->ActAllPurchases->trigger();
    QVERIFY(ran);
    QCOMPARE(dialog->CmbShopName->currentText(), u"当当"_qs);
    QCOMPARE(currentProduct(), u"红楼梦"_qs);
    QCOMPARE(dialog->TabSet1->currentIndex(), 0);
    QCOMPARE(messages.texts(), QStringList());
}

void TestLedgerWindows::exportThenImportWithPreview()
{
    TestHome home;
    Ledger ledger;
    ledger.fill();
    ledger.show();
    MessageRecorder messages;

    const QString exported = home.path(u"导出.csv"_qs);
    ledger.answerFiles(exported);
    ledger.commands->ActExportAll->trigger();
    const QByteArray csv = home.read(u"导出.csv"_qs);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF网店,购物纪录,购买日期,付款金额,货物已收到,到货日期,服务评分\r\n"));
    QCOMPARE(csv.count("\r\n"), 4);
    QCOMPARE(messages.texts().last(), u"已导出 3 项购物到 %1。"_qs.arg(exported));

    // One shop: only 当当's purchase.
    QTest::mouseClick(ledger.dialog->CmbShopName, Qt::LeftButton);
    ledger.dialog->CmbShopName->setCurrentIndex(1);
    emit ledger.dialog->CmbShopName->activated(1);
    ledger.commands->ActExportShop->trigger();
    QCOMPARE(home.read(u"导出.csv"_qs).count("\r\n"), 2);

    // A file with one refused row: the preview names it, "导入" stays off, nothing is stored.
    home.write(u"导入.csv"_qs, QByteArray("\xEF\xBB\xBF") + csv.mid(3) + "新店,\"带\"\"引号\"\"的,书\",2026-01-01,5,是,,\r\n");
    ledger.answerFiles(home.path(u"导入.csv"_qs));
    bool refusedShown = false;
    whenShown<ImportDialog>([&](ImportDialog *preview) {
        refusedShown = true;
        QCOMPARE(preview->Preview->rowCount(), 4);
        QVERIFY(!preview->BtnImport->isEnabled());
        QVERIFY(preview->lblSummary->text().contains(u"第 5 行：请输入收货日期及服务评价！"_qs));
        QCOMPARE(preview->Preview->item(3, 2)->text(), u"带\"引号\"的,书"_qs);
        QTest::mouseClick(preview->BtnCancel, Qt::LeftButton);
    });
    ledger.commands->ActImport->trigger();
    QVERIFY(refusedShown);
    QCOMPARE(ledger.count(u"select count(*) from Vorn"_qs), 3);

    // Mended, the same file goes in whole; the dialog lists the new shop.
    home.write(u"导入.csv"_qs, QByteArray("\xEF\xBB\xBF") + csv.mid(3) + "新店,\"带\"\"引号\"\"的,书\",2026-01-01,5,是,2026-01-03,4\r\n");
    bool imported = false;
    whenShown<ImportDialog>([&](ImportDialog *preview) {
        imported = true;
        QVERIFY(preview->BtnImport->isEnabled());
        QTest::mouseClick(preview->BtnImport, Qt::LeftButton);
    });
    ledger.commands->ActImport->trigger();
    QVERIFY(imported);
    QCOMPARE(ledger.count(u"select count(*) from Vorn"_qs), 7);
    QCOMPARE(ledger.count(u"select count(*) from Vorn where Product='带\"引号\"的,书' and EValuation=4"_qs), 1);
    QCOMPARE(messages.texts().last(), u"已导入 4 项购物。"_qs);
    QVERIFY(ledger.dialog->CmbShopName->findText(u"新店"_qs) >= 0);
}

void TestLedgerWindows::backupAndRestoreThroughTheMenu()
{
    TestHome home;
    Ledger ledger;
    ledger.fill();
    ledger.show();
    MessageRecorder messages;

    // Never over the database itself, also not through a link to it.
    QVERIFY(QFile::link(home.path(u"tq4m"_qs), home.path(u"link"_qs)));
    ledger.answerFiles(home.path(u"link"_qs));
    ledger.commands->ActBackup->trigger();
    QCOMPARE(messages.texts().last(), u"备份不能写到数据库自己的文件上。"_qs);

    const QString copy = home.path(u"备份 1"_qs);
    ledger.answerFiles(copy);
    ledger.commands->ActBackup->trigger();
    QCOMPARE(messages.texts().last(), u"购物纪录已备份到 %1。"_qs.arg(copy));
    LedgerFile::verify(copy, LedgerFile::defaultPassword());

    ledger.purchase(1, u"备份之后"_qs, QDate::currentDate(), u"1"_qs);
    QCOMPARE(ledger.count(u"select count(*) from Vorn"_qs), 4);

    // A file that is no database is refused before anything is replaced.
    home.write(u"别的文件"_qs, "不是数据库");
    ledger.answerFiles(home.path(u"别的文件"_qs));
    ledger.commands->ActRestore->trigger();
    QCOMPARE(messages.shown.last().icon, Messages::Icon::Stop);
    QCOMPARE(messages.texts().last(), u"file is encrypted or is not a database."_qs);
    QCOMPARE(ledger.count(u"select count(*) from Vorn"_qs), 4);

    // Answered No, nothing changes; answered Yes, the copy comes back and the old file stays.
    ledger.answerFiles(copy);
    ledger.commands->ActRestore->trigger();
    QCOMPARE(ledger.count(u"select count(*) from Vorn"_qs), 4);
    messages.answers << Messages::Answer::Yes;
    ledger.commands->ActRestore->trigger();
    QVERIFY(messages.texts().last().startsWith(u"购物纪录已从备份恢复。原来的数据库保留为 %1.replaced-"_qs.arg(home.path(u"tq4m"_qs))));
    QCOMPARE(ledger.count(u"select count(*) from Vorn"_qs), 3);
    QCOMPARE(ledger.dialog->CmbShopName->count(), 2);
    QCOMPARE(QDir(home.dir()).entryList({u"tq4m.replaced-*"_qs}).size(), 1);
}

void TestLedgerWindows::chartsShowTheFiguresAndSaveAPicture()
{
    TestHome home;
    Ledger ledger;
    ledger.fill();
    TfrmShopping *dialog = ledger.show();
    MessageRecorder messages;
    const QString picture = home.path(u"图.png"_qs);
    ledger.answerFiles(picture);

    bool ran = false;
    whenShown<ChartsWindow>([&](ChartsWindow *window) {
        ran = true;
        const auto sets = [](QChartView *view) {
            return static_cast<QAbstractBarSeries *>(view->chart()->series().first())->barSets();
        };
        // Not stacked: one set, this month's and the earlier months' sums (1200 + 300 + 45.5).
        QCOMPARE(sets(window->MonthlyView).size(), 1);
        QCOMPARE(sets(window->MonthlyView).first()->sum(), 1545.5);
        QTest::mouseClick(window->ChkByShop, Qt::LeftButton);
        QCOMPARE(sets(window->MonthlyView).size(), 2);
        QCOMPARE(window->MonthlyView->chart()->series().first()->type(), QAbstractSeries::SeriesTypeStackedBar);
        // Only 京东 has a received purchase: 3 days, rated 5.
        QCOMPARE(sets(window->DaysView).first()->at(0), 3.0);
        QCOMPARE(sets(window->RatingView).first()->at(0), 5.0);
        QTest::mouseClick(window->BtnSavePng, Qt::LeftButton);
    });
    QTest::mouseClick(dialog->TabSet1, Qt::LeftButton, {}, dialog->TabSet1->tabRect(1).center());
    QTest::mouseClick(ledger.commands->BtnCharts, Qt::LeftButton);
    QVERIFY(ran);
    QImage saved(picture);
    QVERIFY(!saved.isNull());
    QVERIFY(saved.width() > 300);
    QCOMPARE(messages.texts(), QStringList());
}

void TestLedgerWindows::ownPasswordAskedWhenRecordsAreFirstNeeded()
{
    TestHome home;
    {
        Ledger ledger;
        ledger.fill();
        ledger.show();
        MessageRecorder messages;
        // The warning comes first; Cancel changes nothing.
        ledger.commands->ActPassword->trigger();
        QVERIFY(messages.texts().last().contains(u"密码一旦忘记，购物纪录就无法恢复"_qs));
        messages.answers << Messages::Answer::Ok;
        whenShown<PasswordDialog>([&messages](PasswordDialog *ask) {
            // Typed differently twice: said so, and asked again.
            typeInto(ask->EdtPassword, u"芝麻开门"_qs);
            typeInto(ask->EdtRepeat, u"芝麻开窗"_qs);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(ask->isVisible());
            QCOMPARE(messages.texts().last(), u"两次输入的密码不一样，请重新输入。"_qs);
            typeInto(ask->EdtRepeat, u"芝麻开门"_qs);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        ledger.commands->ActPassword->trigger();
        QCOMPARE(messages.texts().last(), u"密码已设置。以后打开购物纪录时要输入这个密码。"_qs);
        QVERIFY(home.read(u"tq4m.ini"_qs).contains("OwnPassword=1"));
    }

    // The program starts without asking; "我的网购" asks; a wrong password gets the engine's
    // text and no dialog; the right one opens the records.
    CreateProgramObjects();
    MessageRecorder messages;
    QCoreApplication::processEvents();
    QVERIFY(!DM->Connected());
    QCOMPARE(messages.texts(), QStringList());
    const QByteArray locked = home.read(u"tq4m"_qs);
    whenShown<PasswordDialog>([](PasswordDialog *ask) {
        typeInto(ask->EdtPassword, u"芝麻"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    frmMain->ActVorn->trigger();
    QCOMPARE(messages.texts(), QStringList{u"file is encrypted or is not a database."_qs});
    QVERIFY(!frmShopping->isVisible());
    QCOMPARE(home.read(u"tq4m"_qs), locked);

    bool shown = false;
    whenShown<PasswordDialog>([&](PasswordDialog *ask) {
        typeInto(ask->EdtPassword, u"芝麻开门"_qs);
        whenShown<TfrmShopping>([&](TfrmShopping *dialog) {
            shown = true;
            QCOMPARE(dialog->CmbShopName->count(), 2);
            // Cleared: back to the key every installation shares.
            auto *commands = dialog->findChild<LedgerCommands *>();
            messages.answers << Messages::Answer::Ok;
            whenShown<PasswordDialog>([](PasswordDialog *choose) {
                QTest::mouseClick(choose->BtnOk, Qt::LeftButton);
            });
            commands->ActPassword->trigger();
            dialog->close();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    frmMain->ActVorn->trigger();
    QVERIFY(shown);
    // Unlocked, the status bar gives the count it could not give at start.
    QCOMPARE(frmMain->StatusPanel1->text(), u"有 1 项网购超过 7 天仍未收到货"_qs);
    QCOMPARE(messages.texts().last(), u"已恢复为默认密码，打开购物纪录不再需要输入密码。"_qs);
    QVERIFY(home.read(u"tq4m.ini"_qs).contains("OwnPassword=0"));
    ReleaseProgramObjects();

    TDM fresh;
    fresh.OpenConnection();
    QCOMPARE(fresh.QueryFirstField(u"select count(*) from Vorn"_qs)->asInteger(), 3);
}

void TestLedgerWindows::statusBarCountsOverduePurchasesAtStart()
{
    TestHome home;
    {
        Ledger ledger;
        ledger.fill();
    }
    CreateProgramObjects();
    QCOMPARE(frmMain->StatusPanel1->text(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(frmMain->StatusPanel1->text(), u"有 1 项网购超过 7 天仍未收到货"_qs);
    ReleaseProgramObjects();

    home.write(u"tq4m.ini"_qs, "[AD]\r\nAD=0\r\n[Ledger]\r\nOverdueDays=30\r\n");
    CreateProgramObjects();
    QCoreApplication::processEvents();
    QCOMPARE(frmMain->StatusPanel1->text(), QString());
    ReleaseProgramObjects();
}

TENDRO_UI_TEST_MAIN(TestLedgerWindows)
#include "tst_ledgerwindows.moc"
