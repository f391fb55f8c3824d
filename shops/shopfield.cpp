#include "app/mainwindow.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shopdialog.h"
#include "usershops/shopdirectory.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QString ShopLabel = QStringLiteral("网店：");
const QString MusicLabel = QStringLiteral("音乐：");

QString chosenShopNames(const ShopDirectory &shops)
{
    QString names;
    for (const qint32 row : std::as_const(SelectedShops)) {
        if (shops.exists(row))
            names += shops.name(row) + QLatin1Char(' ');
    }
    return names;
}

QString chosenEngineNames()
{
    QString names;
    for (const TMusicEngine &engine : std::as_const(MusicEngines)) {
        if (engine.Selected)
            names += engine.Name + QLatin1Char(' ');
    }
    return names;
}

void showChoice()
{
    if (frmShop)
        frmShop->exec();
}

} // namespace

void TfrmMain::RefillShopField()
{
    EdtShop->clear();
    if (MusicMode) {
        Label1->setText(MusicLabel);
        EdtShop->setText(chosenEngineNames());
    } else {
        EdtShop->setText(chosenShopNames(*Shops));
        if (Label1->text() == MusicLabel)
            Label1->setText(ShopLabel);
    }
    BtnIE->setVisible(!MusicMode);
}

void TfrmMain::SpeedButton1Click()
{
    // However the dialog was closed, the field shows the choice that stands now.
    showChoice();
    RefillShopField();
}

void TfrmMain::EdtShopKeyDown()
{
    // The field is refilled here too: otherwise it would go on naming the earlier shops while
    // a search already goes to the newly confirmed ones.
    showChoice();
    RefillShopField();
}
