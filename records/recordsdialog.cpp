#include "records/recordsdialog.h"

TfrmShopping *frmShopping = nullptr;

TfrmShopping::TfrmShopping(QWidget *parent)
    : QDialog(parent)
{
}

#include "app/mainwindow.h"

void TfrmMain::ActVornExecute()
{
    if (frmShopping)
        frmShopping->exec();
}
