#include "ledger/allpurchaseswindow.h"

#include "ledger/datepicker.h"
#include "ledger/ledgersettings.h"
#include "ledger/purchasetablemodel.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

AllPurchasesWindow::AllPurchasesWindow(TDbConnection &connection, const LedgerSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("frmAllPurchases"));
    setWindowTitle(QStringLiteral("Tendro - 全部购物"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(760, 480);

    auto *findLabel = new QLabel(QStringLiteral("查找："), this);
    EdtFind = new QLineEdit(this);
    EdtFind->setObjectName(QStringLiteral("EdtFind"));
    EdtFind->setPlaceholderText(QStringLiteral("网店或购物纪录中的文字"));
    EdtFind->setClearButtonEnabled(true);
    findLabel->setBuddy(EdtFind);

    auto *fromLabel = new QLabel(QStringLiteral("定购日期从"), this);
    DateFrom = DatePicker::create(this, QStringLiteral("最早"));
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    fromLabel->setBuddy(DateFrom);
    auto *toLabel = new QLabel(QStringLiteral("到"), this);
    DateTo = DatePicker::create(this, QStringLiteral("最晚"));
    DateTo->setObjectName(QStringLiteral("DateTo"));
    ChkNotReceived = new QCheckBox(QStringLiteral("只看未收到"), this);
    ChkNotReceived->setObjectName(QStringLiteral("ChkNotReceived"));

    auto *overdueLabel = new QLabel(QStringLiteral("未收到超过"), this);
    SpnOverdueDays = new QSpinBox(this);
    SpnOverdueDays->setObjectName(QStringLiteral("SpnOverdueDays"));
    SpnOverdueDays->setRange(1, 365);
    SpnOverdueDays->setSuffix(QStringLiteral(" 天"));
    SpnOverdueDays->setValue(settings.overdueDays());
    auto *overdueTail = new QLabel(QStringLiteral("的突出显示"), this);

    m_model = new PurchaseTableModel(this);
    m_filter = new PurchaseFilterModel(this);
    m_filter->setSourceModel(m_model);

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(m_filter);
    Grid->setSortingEnabled(true);
    Grid->sortByColumn(PurchaseTableModel::Ordered, Qt::DescendingOrder);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Grid->horizontalHeader()->setStretchLastSection(false);
    const int dateWidth = Grid->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-000")) + 16;
    const QList<int> widths = {130, 250, dateWidth, 70, dateWidth, 64, 56};
    for (int column = 0; column < widths.size(); ++column)
        Grid->setColumnWidth(column, widths[column]);
    Grid->horizontalHeader()->setSectionResizeMode(PurchaseTableModel::Product, QHeaderView::Stretch);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(findLabel);
    filters->addWidget(EdtFind, 1);
    filters->addSpacing(8);
    filters->addWidget(fromLabel);
    filters->addWidget(DateFrom);
    filters->addWidget(toLabel);
    filters->addWidget(DateTo);
    filters->addSpacing(8);
    filters->addWidget(ChkNotReceived);
    auto *footer = new QHBoxLayout;
    footer->addWidget(lblCount, 1);
    footer->addWidget(overdueLabel);
    footer->addWidget(SpnOverdueDays);
    footer->addWidget(overdueTail);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Grid, 1);
    layout->addLayout(footer);

    connect(EdtFind, &QLineEdit::textChanged, this, &AllPurchasesWindow::applyFilter);
    connect(DateFrom, &QLineEdit::textChanged, this, &AllPurchasesWindow::applyFilter);
    connect(DateTo, &QLineEdit::textChanged, this, &AllPurchasesWindow::applyFilter);
    connect(ChkNotReceived, &QCheckBox::toggled, this, &AllPurchasesWindow::applyFilter);
    connect(SpnOverdueDays, &QSpinBox::valueChanged, this, [this](int days) {
        m_model->setOverdueDays(days);
        showCount();
        runCommand([this, days] { m_settings.setOverdueDays(days); });
    });
    connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        const LedgerPurchase &p = m_model->purchase(m_filter->mapToSource(index).row());
        emit purchaseChosen(p.shopId, p.vornId);
    });
}

void AllPurchasesWindow::reload(const QDate &today)
{
    m_model->setPurchases(PurchaseBook::read(m_connection), today, SpnOverdueDays->value());
    applyFilter();
}

void AllPurchasesWindow::applyFilter()
{
    m_filter->setText(EdtFind->text());
    m_filter->setDateRange(DatePicker::dateOf(DateFrom), DatePicker::dateOf(DateTo));
    m_filter->setOnlyNotReceived(ChkNotReceived->isChecked());
    showCount();
}

void AllPurchasesWindow::showCount()
{
    QString text = QStringLiteral("共 %1 项购物，列出 %2 项").arg(m_model->rowCount()).arg(m_filter->rowCount());
    const int overdue = m_model->overdueCount();
    if (overdue > 0)
        text += QStringLiteral("；%1 项超过 %2 天仍未收到（红底）").arg(overdue).arg(SpnOverdueDays->value());
    lblCount->setText(text);
}
