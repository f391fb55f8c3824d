#pragma once

#include "ledger/purchasebook.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSortFilterProxyModel>

// Every purchase of every shop as a table: shop, product, order day, amount, arrival day,
// rating, received. Purchases that still await their goods after more than the overdue days
// stand out; those not received are written in blue, as in the records dialog's grid.
class PurchaseTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Shop, Product, Ordered, Paid, Arrived, Rating, Received, ColumnCount };
    // The value a column sorts by: days and amounts as numbers, missing ones first.
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int OverdueRole = Qt::UserRole + 2;

    explicit PurchaseTableModel(QObject *parent = nullptr);

    void setPurchases(const QList<LedgerPurchase> &purchases, const QDate &today, int overdueDays);
    void setOverdueDays(int days);
    const LedgerPurchase &purchase(int row) const { return m_purchases.at(row); }
    int overdueCount() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool overdue(int row) const;

    QList<LedgerPurchase> m_purchases;
    QDate m_today;
    int m_overdueDays = 7;
};

// Which purchases are listed: a text found in the shop or the product (any case), an order
// day within a range (either end may be open), and only those not received.
class PurchaseFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit PurchaseFilterModel(QObject *parent = nullptr);

    void setText(const QString &text);
    // An invalid day leaves that end open.
    void setDateRange(const QDate &from, const QDate &to);
    void setOnlyNotReceived(bool on);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    QDate m_from;
    QDate m_to;
    bool m_onlyNotReceived = false;
};
