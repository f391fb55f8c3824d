#include "app/mainwindow.h"
#include "ledger/ledgersettings.h"
#include "ledger/purchasebook.h"
#include "records/datamodule.h"

#include <QDate>
#include <QLabel>

void TfrmMain::ShowOverduePurchases()
{
    if (!DM || !DM->Connected()) {
        StatusPanel1->clear();
        return;
    }
    const int days = LedgerSettings::inHome().overdueDays();
    const int overdue = PurchaseBook::countOverdue(*DM->ADOConnection1, QDate::currentDate(), days);
    StatusPanel1->setText(overdue > 0 ? QStringLiteral("有 %1 项网购超过 %2 天仍未收到货").arg(overdue).arg(days) : QString());
}
