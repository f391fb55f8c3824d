#include "prices/offermodel.h"

#include <QRegularExpression>

namespace {

QString seenText(const QDateTime &seen)
{
    return seen.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString earlierText(const Offer &offer)
{
    if (!offer.earlier)
        return {};
    return PriceText::format({offer.earlier->lowest, offer.price.currency, false}) + QStringLiteral("（")
        + offer.earlier->lowestSeen.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("）");
}

double priceSortKey(const Price &price)
{
    return price.currency == QStringLiteral("CNY") ? price.value : 1e12 + price.value;
}

} // namespace

int OfferTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_offers.size());
}

int OfferTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString OfferTableModel::movement(const Offer &offer)
{
    if (!offer.earlier)
        return {};
    const double change = offer.price.value - offer.earlier->latest;
    if (qAbs(change) < 0.005)
        return QStringLiteral("持平");
    const QString amount = PriceText::format({qAbs(change), offer.price.currency, false});
    return (change < 0 ? QStringLiteral("↓ ") : QStringLiteral("↑ ")) + amount;
}

QVariant OfferTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_offers.size())
        return {};
    const Offer &offer = m_offers.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Shop: return offer.shop;
        case Title: return offer.title;
        case PriceColumn: return PriceText::format(offer.price);
        case Seen: return seenText(offer.seen);
        case Earlier: return earlierText(offer);
        case Movement: return movement(offer);
        }
    } else if (role == SortRole) {
        switch (index.column()) {
        case Shop: return offer.shop;
        case Title: return offer.title;
        case PriceColumn: return priceSortKey(offer.price);
        case Seen: return offer.seen;
        case Earlier: return offer.earlier ? offer.earlier->lowest : 1e13;
        case Movement: return offer.earlier ? offer.price.value - offer.earlier->latest : 1e13;
        }
    } else if (role == LinkRole) {
        return offer.link;
    } else if (role == Qt::ToolTipRole) {
        return index.column() == Title ? offer.title + QLatin1Char('\n') + offer.link : QVariant();
    } else if (role == Qt::TextAlignmentRole) {
        if (index.column() == PriceColumn || index.column() == Earlier)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant OfferTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList names = {QStringLiteral("商店"), QStringLiteral("商品"), QStringLiteral("价格"),
                                      QStringLiteral("看到时间"), QStringLiteral("以前最低"), QStringLiteral("变化")};
    return names.value(section);
}

void OfferTableModel::setTabOffers(int tabTag, const QList<Offer> &offers)
{
    removeTab(tabTag);
    if (offers.isEmpty())
        return;
    const int first = int(m_offers.size());
    beginInsertRows({}, first, first + int(offers.size()) - 1);
    for (Offer offer : offers) {
        offer.tabTag = tabTag;
        m_offers << offer;
    }
    endInsertRows();
}

void OfferTableModel::removeTab(int tabTag)
{
    int first = -1, last = -1;
    for (int row = 0; row < m_offers.size(); ++row) {
        if (m_offers.at(row).tabTag == tabTag) {
            if (first < 0)
                first = row;
            last = row;
        }
    }
    if (first < 0)
        return;
    beginRemoveRows({}, first, last);
    m_offers.remove(first, last - first + 1);
    endRemoveRows();
}

void OfferTableModel::clear()
{
    beginResetModel();
    m_offers.clear();
    endResetModel();
}

OfferFilterModel::OfferFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(OfferTableModel::SortRole);
    setSortLocaleAware(true);
    sort(OfferTableModel::PriceColumn, Qt::AscendingOrder);
}

void OfferFilterModel::setFilterWords(const QString &text)
{
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words == m_words)
        return;
    m_words = words;
    invalidateFilter();
}

bool OfferFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QString title =
        sourceModel()->index(sourceRow, OfferTableModel::Title, sourceParent).data(Qt::DisplayRole).toString();
    for (const QString &word : m_words) {
        if (!title.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

namespace OfferTable {

namespace {

QString field(QString text, bool csv)
{
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    if (!csv)
        return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r')))
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

} // namespace

QString toText(const QAbstractItemModel *model, bool csv)
{
    const QString separator = csv ? QStringLiteral(",") : QStringLiteral("\t");
    const QString end = csv ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells << field(model->headerData(column, Qt::Horizontal).toString(), csv);
    cells << field(QStringLiteral("链接"), csv);
    QString text = cells.join(separator) + end;
    for (int row = 0; row < model->rowCount(); ++row) {
        cells.clear();
        for (int column = 0; column < model->columnCount(); ++column)
            cells << field(model->index(row, column).data().toString(), csv);
        cells << field(model->index(row, OfferTableModel::Title).data(OfferTableModel::LinkRole).toString(), csv);
        text += cells.join(separator) + end;
    }
    return text;
}

} // namespace OfferTable
