#include "prices/overviewpanel.h"

#include "prices/offermodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

OverviewPanel::OverviewPanel(OfferFilterModel *offers, QWidget *parent)
    : QWidget(parent)
    , m_offers(offers)
{
    setObjectName(QStringLiteral("PriceOverviewPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    EdtFilter = new QLineEdit(this);
    EdtFilter->setObjectName(QStringLiteral("EdtFilter"));
    EdtFilter->setPlaceholderText(QStringLiteral("筛选：商品名须含所有词，以空格分开"));
    EdtFilter->setClearButtonEnabled(true);
    layout->addWidget(EdtFilter);

    GridOffers = new QTableView(this);
    GridOffers->setObjectName(QStringLiteral("GridOffers"));
    GridOffers->setModel(offers);
    GridOffers->setSortingEnabled(true);
    GridOffers->sortByColumn(OfferTableModel::PriceColumn, Qt::AscendingOrder);
    GridOffers->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridOffers->setSelectionMode(QAbstractItemView::SingleSelection);
    GridOffers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridOffers->setWordWrap(false);
    GridOffers->verticalHeader()->hide();
    GridOffers->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    GridOffers->horizontalHeader()->setSectionResizeMode(OfferTableModel::Title, QHeaderView::Stretch);
    GridOffers->setColumnWidth(OfferTableModel::Shop, 80);
    GridOffers->setColumnWidth(OfferTableModel::PriceColumn, 90);
    GridOffers->setColumnWidth(OfferTableModel::Seen, 110);
    GridOffers->setColumnWidth(OfferTableModel::Earlier, 140);
    GridOffers->setColumnWidth(OfferTableModel::Movement, 70);
    GridOffers->installEventFilter(this);
    layout->addWidget(GridOffers, 1);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BtnShowOffer = button("BtnShowOffer", QStringLiteral("转到所在页"));
    BtnOpenLink = button("BtnOpenLink", QStringLiteral("在新标签中打开"));
    BtnRecordPurchase = button("BtnRecordPurchase", QStringLiteral("记入我的网购"));
    buttons->addStretch(1);
    BtnCopy = button("BtnCopy", QStringLiteral("复制"));
    BtnSaveCsv = button("BtnSaveCsv", QStringLiteral("另存为CSV..."));
    layout->addLayout(buttons);

    connect(EdtFilter, &QLineEdit::textChanged, offers, &OfferFilterModel::setFilterWords);
    connect(GridOffers, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        emit showOfferRequested(index.row());
    });
    connect(BtnShowOffer, &QPushButton::clicked, this, [this] {
        if (currentRow() >= 0)
            emit showOfferRequested(currentRow());
    });
    connect(BtnOpenLink, &QPushButton::clicked, this, [this] {
        if (currentRow() >= 0)
            emit openLinkRequested(currentRow());
    });
    connect(BtnRecordPurchase, &QPushButton::clicked, this, [this] {
        if (currentRow() >= 0)
            emit recordPurchaseRequested(currentRow());
    });
    connect(BtnCopy, &QPushButton::clicked, this, &OverviewPanel::copyRequested);
    connect(BtnSaveCsv, &QPushButton::clicked, this, &OverviewPanel::saveCsvRequested);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(offers, signal, this, &OverviewPanel::updateButtons);
    connect(offers, &QAbstractItemModel::modelReset, this, &OverviewPanel::updateButtons);
    connect(offers, &QAbstractItemModel::layoutChanged, this, &OverviewPanel::updateButtons);
    connect(GridOffers->selectionModel(), &QItemSelectionModel::selectionChanged, this, &OverviewPanel::updateButtons);
    updateButtons();
}

int OverviewPanel::currentRow() const
{
    const QModelIndex current = GridOffers->currentIndex();
    return current.isValid() && GridOffers->selectionModel()->isRowSelected(current.row(), {}) ? current.row() : -1;
}

void OverviewPanel::updateButtons()
{
    const bool chosen = currentRow() >= 0;
    BtnShowOffer->setEnabled(chosen);
    BtnOpenLink->setEnabled(chosen && !m_offers->index(currentRow(), 0).data(OfferTableModel::LinkRole).toString().isEmpty());
    BtnRecordPurchase->setEnabled(chosen);
    BtnCopy->setEnabled(m_offers->rowCount() > 0);
    BtnSaveCsv->setEnabled(m_offers->rowCount() > 0);
}

bool OverviewPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+C in the table copies the table as the copy button does.
    if (watched == GridOffers && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        emit copyRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
