// The main window's commands for the user's own shops.
#include "app/mainwindow.h"
#include "platform/messages.h"
#include "platform/webbrowser.h"
#include "search/selection.h"
#include "usershops/shopdirectory.h"
#include "usershops/shopmanager.h"

#include <QTabWidget>

void TfrmMain::LoadUserShops()
{
    if (!Shops) {
        m_ownShops = std::make_unique<ShopDirectory>(UserShopFilePath());
        m_ownShops->load();
        Shops = m_ownShops.get();
    }
    // A shop that is removed or hidden leaves the choice at once, so the shop field never
    // names a shop the search would not go to.
    connect(Shops, &ShopDirectory::changed, this, [this] {
        if (SelectedShops.removeIf([this](qint32 shop) { return !Shops->isPickable(shop); }) > 0)
            RefillShopField();
    });
    if (const QString problem = Shops->takeLoadProblem(); !problem.isEmpty())
        Messages::information(this, problem);
}

void TfrmMain::mnuShopManagerClick(QWidget *owner)
{
    ShopManager manager(Shops, owner ? owner : this);
    connect(&manager, &ShopManager::tryRequested, this, [this](const QString &caption, const QString &address) {
        Panel3->hide();
        PageControl1->show();
        OpenResultTab(caption)->Navigate(address);
    });
    manager.exec();
}
