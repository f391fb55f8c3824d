#pragma once

#include "ledger/purchasecsv.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TDbConnection;

// The rows of an import file as they would be stored, each with what the checks said of it.
// "导入" stores them all in one transaction; it stays disabled while any row is refused, and the
// first refused row is named above the list.
class ImportDialog : public QDialog {
    Q_OBJECT

public:
    ImportDialog(TDbConnection &connection, const PurchaseCsv::ImportPlan &plan, const QString &fileName,
                 QWidget *parent = nullptr);

    QLabel *lblSummary = nullptr;
    QTableWidget *Preview = nullptr;
    QPushButton *BtnImport = nullptr;
    QPushButton *BtnCancel = nullptr;

    int stored() const { return m_stored; }

private:
    void BtnImportClick();

    TDbConnection &m_connection;
    PurchaseCsv::ImportPlan m_plan;
    int m_stored = 0;
};
