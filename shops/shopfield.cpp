#include "app/mainwindow.h"
#include "shops/shopdialog.h"

void TfrmMain::SpeedButton1Click()
{
    if (frmShop)
        frmShop->exec();
}

void TfrmMain::EdtShopKeyDown()
{
    if (frmShop)
        frmShop->exec();
}
