// The same search in the system's own web browser, one browser process per chosen shop.
#include "app/mainwindow.h"
#include "search/addresses.h"
#include "search/selection.h"
#include "usershops/shopdirectory.h"

#include <QComboBox>
#include <QProcess>

void TfrmMain::BtnIEClick()
{
    // The system browser serves shops only: the shop texts whatever the mode.
    if (!CheckSearchFields(false))
        return;
    AddGoodsToHistory();
    DestroyAllResultTabs();
    ApplyResultVisibility();
    for (const qint32 shop : std::as_const(SelectedShops)) {
        // The address is one argument, never split by a shell, whatever spaces it holds; a
        // browser that cannot be started is not reported.
        if (Shops->exists(shop))
            QProcess::startDetached(QStringLiteral("xdg-open"), {Shops->externalAddress(shop, EdtGoods->currentText())});
    }
}
