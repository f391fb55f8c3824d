#include "records/recordsdialog.h"

TfrmShopping *frmShopping = nullptr;

TfrmShopping::TfrmShopping(QWidget *parent)
    : QDialog(parent)
{
}
