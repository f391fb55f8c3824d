#include "ledger/purchasetablemodel.h"

#include "platform/db/sqltext.h"

#include <QBrush>
#include <QColor>

namespace {

QString dayText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QVariant daySortKey(const QDate &date)
{
    return date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::min();
}

} // namespace

PurchaseTableModel::PurchaseTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void PurchaseTableModel::setPurchases(const QList<LedgerPurchase> &purchases, const QDate &today, int overdueDays)
{
    beginResetModel();
    m_purchases = purchases;
    m_today = today;
    m_overdueDays = overdueDays;
    endResetModel();
}

void PurchaseTableModel::setOverdueDays(int days)
{
    m_overdueDays = days;
    if (!m_purchases.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::BackgroundRole, OverdueRole});
}

bool PurchaseTableModel::overdue(int row) const
{
    return PurchaseBook::isOverdue(m_purchases.at(row), m_today, m_overdueDays);
}

int PurchaseTableModel::overdueCount() const
{
    int count = 0;
    for (int row = 0; row < m_purchases.size(); ++row)
        count += overdue(row) ? 1 : 0;
    return count;
}

int PurchaseTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_purchases.size());
}

int PurchaseTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PurchaseTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_purchases.size())
        return {};
    const LedgerPurchase &p = m_purchases.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Shop: return p.shop;
        case Product: return p.product;
        case Ordered: return dayText(p.ordered);
        case Paid: return p.paid.isNull() ? QString() : SqlText::formatNumber(p.paid.toDouble());
        case Arrived: return dayText(p.arrived);
        case Rating: return p.rating.isNull() ? QString() : QString::number(p.rating.toLongLong());
        case Received: return p.received ? QStringLiteral("是") : QStringLiteral("否");
        }
        break;
    case SortRole:
        switch (index.column()) {
        case Shop: return p.shop;
        case Product: return p.product;
        case Ordered: return daySortKey(p.ordered);
        case Paid: return p.paid.isNull() ? -std::numeric_limits<double>::infinity() : p.paid.toDouble();
        case Arrived: return daySortKey(p.arrived);
        case Rating: return p.rating.isNull() ? qint64(-1) : p.rating.toLongLong();
        case Received: return p.received ? 1 : 0;
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Paid || index.column() == Rating)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::ForegroundRole:
        if (!p.received)
            return QBrush(QColor(0, 0, 255));
        break;
    case Qt::BackgroundRole:
        if (overdue(index.row()))
            return QBrush(QColor(255, 214, 214));
        break;
    case OverdueRole:
        return overdue(index.row());
    case Qt::ToolTipRole:
        if (overdue(index.row()))
            return QStringLiteral("超过 %1 天仍未收到").arg(m_overdueDays);
        break;
    }
    return {};
}

QVariant PurchaseTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titles = {QStringLiteral("网店"),     QStringLiteral("购物纪录"), QStringLiteral("定购日期"),
                                       QStringLiteral("付款"),     QStringLiteral("收货日期"), QStringLiteral("服务评价"),
                                       QStringLiteral("已收到")};
    return titles.value(section);
}

PurchaseFilterModel::PurchaseFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(PurchaseTableModel::SortRole);
    setSortLocaleAware(true);
}

// Each setter re-filters only on a real change: re-filtering drops the item a press has just
// taken, so a double-click that follows a focus change would be lost.
void PurchaseFilterModel::setText(const QString &text)
{
    if (m_text == text.trimmed())
        return;
    m_text = text.trimmed();
    invalidateRowsFilter();
}

void PurchaseFilterModel::setDateRange(const QDate &from, const QDate &to)
{
    if (m_from == from && m_to == to)
        return;
    m_from = from;
    m_to = to;
    invalidateRowsFilter();
}

void PurchaseFilterModel::setOnlyNotReceived(bool on)
{
    if (m_onlyNotReceived == on)
        return;
    m_onlyNotReceived = on;
    invalidateRowsFilter();
}

bool PurchaseFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = static_cast<const PurchaseTableModel *>(sourceModel());
    const LedgerPurchase &p = model->purchase(sourceRow);
    if (m_onlyNotReceived && p.received)
        return false;
    if ((m_from.isValid() || m_to.isValid()) && !p.ordered.isValid())
        return false;
    if (m_from.isValid() && p.ordered < m_from)
        return false;
    if (m_to.isValid() && p.ordered > m_to)
        return false;
    if (!m_text.isEmpty() && !p.shop.contains(m_text, Qt::CaseInsensitive)
        && !p.product.contains(m_text, Qt::CaseInsensitive))
        return false;
    return true;
}
