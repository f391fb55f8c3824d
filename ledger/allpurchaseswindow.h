#pragma once

#include "ledger/ledgersettings.h"

#include <QDate>
#include <QDialog>

class PurchaseFilterModel;
class PurchaseTableModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class TDbConnection;

// Every purchase of every shop in one sortable list, filtered by a text, a range of order days
// and "not received". A double-click on a purchase asks for it to be shown in the records
// dialog (purchaseChosen). The overdue days are the user's setting and are kept at once.
class AllPurchasesWindow : public QDialog {
    Q_OBJECT

public:
    AllPurchasesWindow(TDbConnection &connection, const LedgerSettings &settings, QWidget *parent = nullptr);

    // Reads the purchases again. Throws TendroError with the engine's text.
    void reload(const QDate &today = QDate::currentDate());

    QLineEdit *EdtFind = nullptr;
    QLineEdit *DateFrom = nullptr;  // empty: no first day
    QLineEdit *DateTo = nullptr;    // empty: no last day
    QCheckBox *ChkNotReceived = nullptr;
    QSpinBox *SpnOverdueDays = nullptr;
    QTableView *Grid = nullptr;
    QLabel *lblCount = nullptr;

    PurchaseTableModel *model() const { return m_model; }
    PurchaseFilterModel *filter() const { return m_filter; }

signals:
    void purchaseChosen(qint64 shopId, qint64 vornId);

private:
    void applyFilter();
    void showCount();

    TDbConnection &m_connection;
    LedgerSettings m_settings;
    PurchaseTableModel *m_model = nullptr;
    PurchaseFilterModel *m_filter = nullptr;
};
