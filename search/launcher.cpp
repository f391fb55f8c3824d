// The compare button: one result tab per chosen shop or music engine.
#include "app/mainwindow.h"
#include "platform/messages.h"
#include "platform/texttrim.h"
#include "platform/webbrowser.h"
#include "search/addresses.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "search/staggerednavigation.h"
#include "usershops/shopdirectory.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

bool TfrmMain::CheckSearchFields(bool musicTexts)
{
    const QString noShop = musicTexts ? QStringLiteral("请先选择要使用的音乐搜索引擎！")
                                      : QStringLiteral("请先选择要搜索的网上商城！");
    const QString noGoods = musicTexts ? QStringLiteral("请输入要搜索的名称！")
                                       : QStringLiteral("请输入要搜索的商品！");
    if (TrimSpacesAndControls(EdtShop->text()).isEmpty()) {
        Messages::information(this, noShop);
        SpeedButton1Click();
    }
    if (TrimSpacesAndControls(EdtGoods->currentText()).isEmpty())
        Messages::information(this, noGoods);
    // A choice made in the dialog above is used at once.
    return !TrimSpacesAndControls(EdtShop->text()).isEmpty() && !TrimSpacesAndControls(EdtGoods->currentText()).isEmpty();
}

void TfrmMain::AddGoodsToHistory()
{
    const QString goods = EdtGoods->currentText();
    for (int i = 0; i < EdtGoods->count(); ++i) {
        if (EdtGoods->itemText(i) == goods)
            return;
    }
    if (EdtGoods->count() > 10)
        EdtGoods->removeItem(0);
    EdtGoods->addItem(goods);
    // Changing the list may select another item; the box keeps what the user typed.
    EdtGoods->setCurrentIndex(-1);
    EdtGoods->setEditText(goods);
}

void TfrmMain::SpeedButton2Click()
{
    if (!CheckSearchFields(MusicMode))
        return;
    AddGoodsToHistory();
    Panel3->hide();
    PageControl1->show();
    DestroyAllResultTabs();

    auto *pages = new StaggeredNavigation(PageControl1);
    // The dialog of the checks may have switched the mode.
    if (MusicMode) {
        for (int engine = 0; engine < MusicEngines.size(); ++engine) {
            if (!MusicEngines.at(engine).Selected)
                continue;
            TWebBrowser *browser = OpenResultTab(MusicEngines.at(engine).Name);
            pages->add(browser, MusicAddress(engine, EdtGoods->currentText()));
        }
    } else {
        for (const qint32 shop : std::as_const(SelectedShops)) {
            if (!Shops->exists(shop))
                continue;
            TWebBrowser *browser = OpenResultTab(Shops->name(shop));
            pages->add(browser, Shops->searchAddress(shop, EdtGoods->currentText()));
        }
    }
    pages->start();
}

void TfrmMain::EdtGoodsKeyPress(int key)
{
    if (key == 13)
        SpeedButton2Click();
}
