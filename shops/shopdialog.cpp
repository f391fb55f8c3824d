#include "shops/shopdialog.h"

TfrmShop *frmShop = nullptr;

TfrmShop::TfrmShop(QWidget *parent)
    : QDialog(parent)
{
}

void TfrmShop::ApplyChoice(const QList<int> &, bool) {}
