#include "records/recordsdialog.h"

#include "app/mainwindow.h"
#include "app/settingsfile.h"
#include "ledger/ledgercommands.h"
#include "platform/db/rowfilter.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/texttrim.h"
#include "records/datamodule.h"
#include "records/dbcontrols/calendarpopup.h"
#include "records/dbcontrols/dbcheckbox.h"
#include "records/dbcontrols/dbcombobox.h"
#include "records/dbcontrols/dbedit.h"
#include "records/dbcontrols/dbgrid.h"
#include "records/dbcontrols/dbnavigator.h"
#include "records/statistics.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QToolButton>

TfrmShopping *frmShopping = nullptr;

namespace {

const QString ApplicationTitle = QStringLiteral("Tendro");
constexpr int StatisticsTab = 1;
constexpr QSize DesignSize(438, 386);
// The grid's column widths, kept in the settings file beside its own sections.
const QString GridSection = QStringLiteral("RecordsGrid");
const QStringList RatingEntries = {QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"),
                                   QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")};

QLabel *label(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *created = new QLabel(text, parent);
    created->setGeometry(geometry);
    return created;
}

QPushButton *actionButton(QAction *action, QWidget *parent, const QRect &geometry)
{
    auto *button = new QPushButton(action->text(), parent);
    button->setGeometry(geometry);
    // Enter in an edit must not press a button of the dialog.
    button->setAutoDefault(false);
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

} // namespace

TfrmShopping::TfrmShopping(QWidget *parent)
    : QDialog(parent)
{
    CreateLayout();
    BindControls();
    ConnectCommands();
    new LedgerCommands(this);
    runCommand([this] { FormCreate(); });
    runCommand([this] { RestoreGridWidths(); });
}

// --- layout

void TfrmShopping::CreateLayout()
{
    setObjectName(QStringLiteral("frmShopping"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The layout's size is where the dialog starts and the least it takes; what it grows by
    // goes to the purchase grid.
    setMinimumSize(DesignSize);
    resize(DesignSize);
    setSizeGripEnabled(true);

    CreateShopGroup();

    Notebook1 = new QStackedWidget(this);
    Notebook1->setGeometry(0, 81, 438, 284);
    CreatePurchasePage();
    CreateStatisticsPage();

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setDrawBase(false);
    TabSet1->setExpanding(false);
    TabSet1->addTab(QStringLiteral("  网购信息  "));
    TabSet1->addTab(QStringLiteral("  网店评价  "));
    TabSet1->setGeometry(0, 365, 438, 21);
    TabSet1->setCurrentIndex(0);
}

void TfrmShopping::CreateShopGroup()
{
    GroupBox1 = new QGroupBox(QStringLiteral("商店"), this);
    GroupBox1->setGeometry(0, 0, 438, 81);

    ActNew = new QAction(QStringLiteral("新增"), this);
    ActPost = new QAction(QStringLiteral("保存"), this);
    ActDelete = new QAction(QStringLiteral("删除"), this);

    CmbShopName = new QComboBox(GroupBox1);
    CmbShopName->setObjectName(QStringLiteral("CmbShopName"));
    CmbShopName->setEditable(false);
    CmbShopName->setGeometry(8, 19, 205, 22);

    // The name edit lies over the text part of the combo, leaving its arrow uncovered, so the
    // current shop's name shows in the combo and is edited in place.
    DBEdtName = new TDBEdit(GroupBox1);
    DBEdtName->setObjectName(QStringLiteral("DBEdtName"));
    DBEdtName->setFrame(false);
    QStyleOptionComboBox option;
    option.initFrom(CmbShopName);
    option.rect = QRect(QPoint(0, 0), CmbShopName->size());
    const QRect textPart = CmbShopName->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                QStyle::SC_ComboBoxEditField, CmbShopName);
    DBEdtName->setGeometry(textPart.translated(CmbShopName->pos()));
    DBEdtName->raise();

    BtnNewMain = actionButton(ActNew, GroupBox1, QRect(225, 18, 64, 24));
    BtnSaveMain = actionButton(ActPost, GroupBox1, QRect(294, 18, 64, 24));
    BtnDelete = actionButton(ActDelete, GroupBox1, QRect(363, 18, 64, 24));

    Label1 = label(QStringLiteral("网址："), GroupBox1, QRect(8, 50, 40, 21));
    DBEdtURL = new TDBEdit(GroupBox1);
    DBEdtURL->setObjectName(QStringLiteral("DBEdtURL"));
    DBEdtURL->setGeometry(48, 49, 379, 22);

    DBNavigator1 = new TDBNavigator(GroupBox1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->hide();
}

void TfrmShopping::CreatePurchasePage()
{
    auto *page = new QWidget;
    Notebook1->addWidget(page);

    Label2 = label(QStringLiteral("购物纪录："), page, QRect(8, 8, 66, 21));
    DBEdtProduct = new TDBEdit(page);
    DBEdtProduct->setObjectName(QStringLiteral("DBEdtProduct"));
    DBEdtProduct->setGeometry(76, 7, 354, 22);

    Label3 = label(QStringLiteral("购买日期："), page, QRect(8, 36, 66, 21));
    DBEdtOrderDate = new TDBEdit(page);
    DBEdtOrderDate->setObjectName(QStringLiteral("DBEdtOrderDate"));
    DBEdtOrderDate->setGeometry(76, 35, 96, 22);
    CalendarPopup::attach(DBEdtOrderDate);
    Label4 = label(QStringLiteral("付款金额元：￥"), page, QRect(214, 36, 96, 21));
    DBEdtPaid = new TDBEdit(page);
    DBEdtPaid->setObjectName(QStringLiteral("DBEdtPaid"));
    DBEdtPaid->setGeometry(312, 35, 118, 22);

    DBChkBoxGetProduct = new TDBCheckBox(QStringLiteral("货物已收到"), page);
    DBChkBoxGetProduct->setObjectName(QStringLiteral("DBChkBoxGetProduct"));
    DBChkBoxGetProduct->setGeometry(8, 63, 100, 22);
    DBChkBoxGetProduct->setValueChecked(QStringLiteral("true"));
    DBChkBoxGetProduct->setValueUnchecked(QStringLiteral("false"));
    lblGetProductDate = label(QStringLiteral("到货日期："), page, QRect(116, 64, 66, 21));
    DBEdtGetDate = new TDBEdit(page);
    DBEdtGetDate->setObjectName(QStringLiteral("DBEdtGetDate"));
    DBEdtGetDate->setGeometry(182, 63, 96, 22);
    CalendarPopup::attach(DBEdtGetDate);
    lblEvaluation = label(QStringLiteral("服务评分："), page, QRect(296, 64, 66, 21));
    DBCmbBoxEvaluation = new TDBComboBox(page);
    DBCmbBoxEvaluation->setObjectName(QStringLiteral("DBCmbBoxEvaluation"));
    DBCmbBoxEvaluation->setGeometry(362, 63, 68, 22);
    DBCmbBoxEvaluation->addItems(RatingEntries);

    DBNavigator2 = new TDBNavigator(page);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setGeometry(0, 92, 438, 25);
    DBNavigator2->setFlat(true);
    DBNavigator2->setHints({QStringLiteral("第一项 购物纪录"), QStringLiteral("前一项 购物纪录"),
                            QStringLiteral("下一项 购物纪录"), QStringLiteral("最后项 购物纪录"),
                            QStringLiteral("新  增 购物纪录"), QStringLiteral("删  除 购物纪录"),
                            QStringLiteral("修  改 购物纪录"), QStringLiteral("保  存 购物纪录"),
                            QStringLiteral("取消编辑 购物纪录"), QStringLiteral("刷  新 购物纪录")});

    DBGrid1 = new TDBGrid(page);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 117, 438, 167);
    // 60 pixels held a whole date in the font the layout was drawn with; in a wider font the
    // date columns grow as far as a date needs, so that no date is cut short.
    const int dateWidth = std::max(60, DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 8);
    DBGrid1->setColumns({{QStringLiteral("Product"), QStringLiteral("购物纪录"), 250},
                         {QStringLiteral("OrderDate"), QStringLiteral("定购日期"), dateWidth},
                         {QStringLiteral("Paid"), QStringLiteral("付款"), 50},
                         {QStringLiteral("GetDate"), QStringLiteral("收货日期"), dateWidth},
                         // Rated in the grid as in the rating list: one of its entries or nothing.
                         {QStringLiteral("EValuation"), QStringLiteral("服务评价"), 50, RatingEntries}});

    // No purchase is shown yet: nothing has arrived.
    ApplyReceivedFieldsRule(false);
}

void TfrmShopping::CreateStatisticsPage()
{
    auto *page = new QWidget;
    Notebook1->addWidget(page);

    // Four rows of a caption and the value Evaluate fills, and beside the two short ones at
    // the top the money spent.
    const auto rows = [](QGroupBox *group, const QStringList &captions, const QList<QLabel **> &labels) {
        for (int i = 0; i < captions.size(); ++i) {
            const int y = 26 + 24 * i;
            *labels[2 * i] = label(captions[i], group, QRect(40, y, 120, 20));
            *labels[2 * i + 1] = label(QString(), group, QRect(166, y, i < 3 ? 62 : 230, 20));
        }
    };
    const auto money = [](QGroupBox *group, const QList<QLabel **> &labels) {
        const QStringList captions = {QStringLiteral("消费总额："), QStringLiteral("平均每次消费：")};
        for (int i = 0; i < captions.size(); ++i) {
            const int y = 26 + 24 * i;
            *labels[2 * i] = label(captions[i], group, QRect(230, y, 96, 20));
            *labels[2 * i + 1] = label(QString(), group, QRect(326, y, 92, 20));
        }
    };
    GBEvaluate = new QGroupBox(page);
    GBEvaluate->setObjectName(QStringLiteral("GBEvaluate"));
    GBEvaluate->setGeometry(8, 8, 422, 128);
    rows(GBEvaluate,
         {QStringLiteral("本网店购物总计："), QStringLiteral("已收到商品："), QStringLiteral("平均到货天数："),
          QStringLiteral("平均服务评价：")},
         {&lblTotal, &lblTotalValue, &lblTotalGet, &lblTotalGetValue, &lblAVGGetDays, &lblAVGGetDaysValue,
          &lblServiceScore, &lblServiceScoreValue});
    money(GBEvaluate, {&lblPaid, &lblPaidValue, &lblPaidAverage, &lblPaidAverageValue});

    GroupBox2 = new QGroupBox(page);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 146, 422, 128);
    rows(GroupBox2,
         {QStringLiteral("网上购物总计："), QStringLiteral("已收到商品："), QStringLiteral("平均到货天数："),
          QStringLiteral("平均服务评价：")},
         {&lblTotalSum, &lblTotalSumValue, &lblGetSum, &lblGetSumValue, &lblAVGGetDaysSum, &lblAVGGetDaysSumValue,
          &lblScore, &lblScoreValue});
    money(GroupBox2, {&lblPaidSum, &lblPaidSumValue, &lblPaidAverageSum, &lblPaidAverageSumValue});
}

void TfrmShopping::BindControls()
{
    if (!DM)
        return;
    const auto bind = [](auto *control, TDataSource *source, const QString &field) {
        control->setDataSource(source);
        control->setDataField(field);
    };
    bind(DBEdtName, DM->DSShop, QStringLiteral("EShopName"));
    bind(DBEdtURL, DM->DSShop, QStringLiteral("EShopURL"));
    DBNavigator1->setDataSource(DM->DSShop);
    bind(DBEdtProduct, DM->DSVorn, QStringLiteral("Product"));
    bind(DBEdtOrderDate, DM->DSVorn, QStringLiteral("OrderDate"));
    bind(DBEdtPaid, DM->DSVorn, QStringLiteral("Paid"));
    bind(DBChkBoxGetProduct, DM->DSVorn, QStringLiteral("GetProduct"));
    bind(DBEdtGetDate, DM->DSVorn, QStringLiteral("GetDate"));
    bind(DBCmbBoxEvaluation, DM->DSVorn, QStringLiteral("EValuation"));
    DBNavigator2->setDataSource(DM->DSVorn);
    DBGrid1->setDataSource(DM->DSVorn);
    connect(DM, &TDM::ReceivedFieldsRule, this, &TfrmShopping::ApplyReceivedFieldsRule);
}

void TfrmShopping::ConnectCommands()
{
    const auto command = [this](auto handler) { return [this, handler] { runCommand([this, handler] { (this->*handler)(); }); }; };
    connect(ActNew, &QAction::triggered, this, command(&TfrmShopping::ActNewExecute));
    connect(ActPost, &QAction::triggered, this, command(&TfrmShopping::ActPostExecute));
    connect(ActDelete, &QAction::triggered, this, command(&TfrmShopping::ActDeleteExecute));
    connect(CmbShopName, &QComboBox::activated, this, command(&TfrmShopping::CmbShopNameSelect));
    connect(TabSet1, &QTabBar::currentChanged, this, [this](int tab) { runCommand([this, tab] { TabSet1Change(tab); }); });
    connect(DBChkBoxGetProduct, &QCheckBox::stateChanged, this, &TfrmShopping::DBChkBoxGetProductClick);
    DBGrid1->setOnDrawColumnCell([this](int row, const TDBGridColumn &column, QColor &textColor) {
        DBGrid1DrawColumnCell(row, column, textColor);
    });
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TfrmShopping::ActionList1Update);
}

void TfrmShopping::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int grow = width() - DesignSize.width();
    GroupBox1->resize(width(), GroupBox1->height());
    DBEdtURL->resize(379 + grow, DBEdtURL->height());
    Notebook1->setGeometry(0, 81, width(), height() - 81 - 21);
    TabSet1->setGeometry(0, height() - 21, width(), 21);
    DBEdtProduct->resize(354 + grow, DBEdtProduct->height());
    DBNavigator2->resize(width(), DBNavigator2->height());
    DBGrid1->setGeometry(0, 117, width(), Notebook1->height() - 117);
}

void TfrmShopping::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        runCommand([this] { StoreGridWidths(); });
}

void TfrmShopping::RestoreGridWidths()
{
    const SettingsFile settings(ExeDirectory() + QStringLiteral("tq4m.ini"));
    const QList<TDBGridColumn> &columns = DBGrid1->columns();
    for (int i = 0; i < columns.size(); ++i) {
        const int width = settings.ReadInteger(GridSection, columns[i].fieldName, 0);
        if (width >= 8 && width <= 4000)
            DBGrid1->setColumnWidth(i, width);
    }
}

void TfrmShopping::StoreGridWidths()
{
    SettingsFile settings(ExeDirectory() + QStringLiteral("tq4m.ini"));
    const QList<TDBGridColumn> &columns = DBGrid1->columns();
    for (int i = 0; i < columns.size(); ++i) {
        const int width = DBGrid1->columnWidth(i);
        const int stored = settings.ReadInteger(GridSection, columns[i].fieldName, -1);
        // Written only when changed: the file is not rewritten at every closing.
        if (width > 0 && width != stored && !(stored == -1 && width == columns[i].width))
            settings.WriteInteger(GridSection, columns[i].fieldName, width);
    }
}

void TfrmShopping::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        runCommand([this] { FormShow(); });
}

void TfrmShopping::keyPressEvent(QKeyEvent *event)
{
    // Without a button of its own to close it, the dialog closes with its close box only.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- handlers

void TfrmShopping::FormCreate()
{
    setWindowTitle(ApplicationTitle + QStringLiteral(" - 我的网购"));
}

void TfrmShopping::FormShow()
{
    DM->RecordsDialogShown = true;
    FillShopList();
}

void TfrmShopping::FillShopList()
{
    TDbTable *shops = DM->ADOTbShop;
    // A shop typed since the list was read last is part of the list: with no shop stored yet
    // the filter is already off and would settle nothing on its own.
    StorePendingShop();
    shops->setFiltered(false);
    shops->open();
    CmbShopName->clear();
    const int name = shops->fieldByName(QStringLiteral("EShopName"))->index();
    for (int row = 0; row < shops->recordCount(); ++row)
        CmbShopName->addItem(shops->rowText(row, name));
    // A selection by the program: no user's selection event.
    CmbShopName->setCurrentIndex(CmbShopName->count() > 0 ? 0 : -1);
    m_shownEntry = CmbShopName->currentIndex();
    CmbShopNameSelect();
}

void TfrmShopping::CmbShopNameSelect()
{
    if (CmbShopName->currentText().isEmpty())
        return;
    TDbTable *shops = DM->ADOTbShop;
    try {
        // A shop being typed is stored before another one is shown, as a move would store it;
        // closing the table alone would drop it.
        const DataSetState pending = shops->state();
        if (StorePendingShop()) {
            const QString stored = shops->fieldByName(QStringLiteral("EShopName"))->asString();
            if (pending == DataSetState::Insert)
                CmbShopName->addItem(stored);  // the newest row comes last in table order
            else if (m_shownEntry >= 0)
                CmbShopName->setItemText(m_shownEntry, stored);
        }
        shops->close();
    } catch (...) {
        // A pending shop or purchase was refused on the way: the shop shown stays, and so does
        // its entry in the combo.
        CmbShopName->setCurrentIndex(m_shownEntry);
        throw;
    }
    // The entry's text again: renaming the shop shown may have changed it.
    const QString chosen = CmbShopName->currentText();
    m_shownEntry = CmbShopName->currentIndex();
    shops->setFiltered(true);
    // Compared whole, a quote in the name included.
    shops->setFilter(RowFilter::equals(QStringLiteral("EShopName"), chosen));
    shops->open();
    DM->ADOTbVorn->open();
    Evaluate();
}

void TfrmShopping::ActNewExecute()
{
    DBNavigator1->BtnClick(TDBNavigator::nbInsert);
}

void TfrmShopping::ActPostExecute()
{
    if (!DBNavigator1->button(TDBNavigator::nbPost)->isEnabled())
        return;
    if (TrimBlanks(DBEdtName->text()).isEmpty()) {
        Messages::information(this, QStringLiteral("商店名不应为空！"));
        return;
    }
    DBNavigator1->BtnClick(TDBNavigator::nbPost);
    FillShopList();
    Evaluate();
}

void TfrmShopping::ActDeleteExecute()
{
    if (!DBNavigator1->button(TDBNavigator::nbDelete)->isEnabled())
        return;
    if (!Messages::askYesNo(this, QStringLiteral("确定要删除本网店及其相关信息吗？")))
        return;
    // The purchases go with the shop: a pending purchase edit is dropped rather than stored
    // (or refused) on the way out.
    DM->ADOTbVorn->cancel();
    // A shop that was never stored has no key and no purchases in the database.
    const QString key = CurrentShopKey();
    // The purchases and the shop go together or not at all.
    try {
        DM->InTransaction([this, &key] {
            if (!key.isEmpty())
                DM->ExecStatement(QStringLiteral("Delete from Vorn Where EShopID=") + key);
            DBNavigator1->BtnClick(TDBNavigator::nbDelete);
        });
    } catch (...) {
        // Nothing was deleted: show the shop again as the database holds it.
        runCommand([] {
            if (DM->ADOTbShop->active() && !DM->ADOTbShop->editing())
                DM->ADOTbShop->refresh();
        });
        throw;
    }
    FillShopList();
    Evaluate();
}

bool TfrmShopping::StorePendingShop()
{
    TDbTable *shops = DM->ADOTbShop;
    if (!shops->editing())
        return false;
    shops->updateRecord();
    if (!shops->modified()) {
        shops->cancel();
        return false;
    }
    if (TrimBlanks(shops->fieldByName(QStringLiteral("EShopName"))->asString()).isEmpty()) {
        Messages::information(this, QStringLiteral("商店名不应为空！"));
        throw SilentAbort();
    }
    shops->post();
    return true;
}

void TfrmShopping::StorePendingRecords()
{
    if (!DM)
        return;
    // Each through the rules; what they refuse has been explained by them and is dropped
    // with the connection.
    TDbTable *purchases = DM->ADOTbVorn;
    if (purchases->editing()) {
        runCommand([purchases] { purchases->checkBrowseMode(); });
        purchases->cancel();
    }
    runCommand([this] { StorePendingShop(); });
}

void TfrmShopping::ActionList1Update()
{
    const bool saving = DBNavigator1->button(TDBNavigator::nbPost)->isEnabled();
    ActPost->setEnabled(saving);
    ActDelete->setEnabled(DBNavigator1->button(TDBNavigator::nbDelete)->isEnabled());
    ActNew->setEnabled(DBNavigator1->button(TDBNavigator::nbInsert)->isEnabled() && !saving);
    for (QWidget *control : {static_cast<QWidget *>(DBNavigator2), static_cast<QWidget *>(DBEdtProduct),
                             static_cast<QWidget *>(DBChkBoxGetProduct), static_cast<QWidget *>(DBCmbBoxEvaluation),
                             static_cast<QWidget *>(DBEdtPaid)})
        control->setEnabled(!saving);
    DBGrid1->setReadOnly(saving);
    // The two date edits stay open while a shop is edited, but they must not start a purchase
    // that no other control could then complete: without a purchase to edit they take no typing.
    const bool noPurchase = !DM || !DM->ADOTbVorn->active() || DM->ADOTbVorn->isEmpty();
    DBEdtOrderDate->setReadOnly(saving && noPurchase);
    DBEdtGetDate->setReadOnly(saving && noPurchase);
}

void TfrmShopping::DBChkBoxGetProductClick()
{
    ApplyReceivedFieldsRule(DBChkBoxGetProduct->checkState() == Qt::Checked);
}

void TfrmShopping::ApplyReceivedFieldsRule(bool received)
{
    DBEdtGetDate->setVisible(received);
    DBCmbBoxEvaluation->setVisible(received);
    lblGetProductDate->setEnabled(received);
    lblEvaluation->setEnabled(received);
}

void TfrmShopping::DBGrid1DrawColumnCell(int row, const TDBGridColumn &, QColor &textColor)
{
    const TDbTable *purchases = DM->ADOTbVorn;
    const TField *received = purchases->findField(QStringLiteral("GetProduct"));
    if (!received)
        return;
    const QVariant value = purchases->rowValue(row, received->index());
    // Purchases still awaiting their goods stand out.
    if (value.isNull() || !FieldValue::booleanOf(value))
        textColor = QColor(0, 0, 255);
}

void TfrmShopping::TabSet1Change(int newTab)
{
    Notebook1->setCurrentIndex(newTab);
    if (newTab == StatisticsTab)
        Evaluate();
}

QString TfrmShopping::CurrentShopKey() const
{
    const TDbTable *shops = DM->ADOTbShop;
    const TField *key = shops->active() ? shops->findField(QStringLiteral("EShopID")) : nullptr;
    return key ? key->asString() : QString();
}

void TfrmShopping::Evaluate()
{
    const QString key = CurrentShopKey();
    GBEvaluate->setTitle(QStringLiteral("  ") + DBEdtName->text() + QStringLiteral("  网上商店"));
    const QList<QLabel *> values = {lblTotalValue,    lblTotalGetValue, lblAVGGetDaysValue,    lblServiceScoreValue,
                                    lblTotalSumValue, lblGetSumValue,   lblAVGGetDaysSumValue, lblScoreValue,
                                    lblPaidValue,     lblPaidAverageValue, lblPaidSumValue,    lblPaidAverageSumValue};
    if (key.trimmed().isEmpty()) {
        for (QLabel *value : values)
            value->clear();
        return;
    }
    const ShoppingStatistics figures = Statistics::evaluate(*DM, key);
    const QStringList texts = {figures.total,    figures.totalGet,    figures.avgGetDays,    figures.serviceScore,
                               figures.totalSum, figures.getSum,      figures.avgGetDaysSum, figures.score,
                               figures.paid,     figures.paidAverage, figures.paidSum,       figures.paidAverageSum};
    for (int i = 0; i < values.size(); ++i)
        values[i]->setText(texts[i]);
}

// --- the main window's command

void TfrmMain::ActVornExecute()
{
    if (!UnlockRecords(this))
        return;
    // A database that could not be opened at start-up (locked by another program, say) is
    // tried again now; if it still fails, the dialog reports the new reason when it opens its
    // tables.
    if (DM && !DM->Connected()) {
        try {
            DM->OpenConnection();
        } catch (const TendroError &) {
        }
    }
    if (frmShopping)
        frmShopping->exec();
}
