#pragma once

#include "prices/offer.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

// The offers of all result tabs, one row each. A tab's rows are replaced as a whole each time
// its page is read again, and go with the tab.
class OfferTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Shop, Title, PriceColumn, Seen, Earlier, Movement, ColumnCount };
    // The value a column sorts by: the amount for the price, the time for the times.
    static constexpr int SortRole = Qt::UserRole;
    // The product address of the row's offer.
    static constexpr int LinkRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setTabOffers(int tabTag, const QList<Offer> &offers);
    void removeTab(int tabTag);
    void clear();
    const Offer &offer(int row) const { return m_offers.at(row); }
    const QList<Offer> &offers() const { return m_offers; }

    // How the price moved since it was last seen: "↓ ¥2.50", "↑ ¥2.50", "持平"; empty when
    // it was not seen before or in another currency.
    static QString movement(const Offer &offer);

private:
    QList<Offer> m_offers; // the rows of one tab stand together
};

// The offers whose title holds every word of the filter (so accessories can be left out),
// cheapest first unless the user sorts otherwise. Prices in another currency than yuan sort
// after all prices in yuan: they cannot be compared without a rate.
class OfferFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit OfferFilterModel(QObject *parent = nullptr);

    void setFilterWords(const QString &text);
    const QStringList &filterWords() const { return m_words; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QStringList m_words;
};

namespace OfferTable {

// The rows of `model` as the view shows them, with a header line: fields separated by tabs
// (for the clipboard) or as CSV (quoted where needed). A field that a spreadsheet would take
// for a formula (=, +, -, @ first) is written with a leading apostrophe, so a hostile title
// cannot run anything when the file is opened.
QString toText(const QAbstractItemModel *model, bool csv);

} // namespace OfferTable
