// "记入我的网购" and "清除价格记录": the overview's commands that reach the purchase database.
#include "prices/priceoverview.h"

#include "app/mainwindow.h"
#include "platform/db/sqlite.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/webbrowser.h"
#include "prices/offermodel.h"
#include "prices/shophost.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"
#include "usershops/shopdirectory.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

struct PurchaseDraft {
    QString shopName;
    QString shopAddress; // for a shop not yet in the records
    bool knownShop = false;
    QString product;
    std::optional<double> paid;
    QDate orderDay;
};

// The first stored shop, in table order, whose address the page's host belongs to.
QString storedShopFor(const QString &host)
{
    if (!DM || !DM->Connected() || host.isEmpty())
        return {};
    Sqlite::Statement shops(DM->ADOConnection1->handle(),
                            QStringLiteral("SELECT EShopName, EShopURL FROM EShop ORDER BY EShopID"));
    while (shops.step()) {
        if (ShopHost::belongsTo(host, shops.value(1).toString()) && !shops.value(0).toString().trimmed().isEmpty())
            return shops.value(0).toString();
    }
    return {};
}

void insertPurchase(const PurchaseDraft &draft)
{
    TDbTable *purchases = DM->ADOTbVorn;
    purchases->insert();
    purchases->fieldByName(QStringLiteral("Product"))->setAsString(draft.product);
    if (draft.paid)
        purchases->fieldByName(QStringLiteral("Paid"))->setAsFloat(*draft.paid);
    purchases->fieldByName(QStringLiteral("OrderDate"))->setAsDate(draft.orderDay);
}

bool selectShop(const QString &name)
{
    const int entry = frmShopping->CmbShopName->findText(name, Qt::MatchExactly);
    if (entry < 0)
        return false;
    frmShopping->CmbShopName->setCurrentIndex(entry);
    frmShopping->CmbShopNameSelect();
    return true;
}

} // namespace

void PriceOverview::RecordPurchase(int row)
{
    if (!frmShopping || !DM)
        return;
    PurchaseDraft draft;
    draft.orderDay = now().date();
    QString shop, host;
    const auto takeOffer = [&](const Offer &offer) {
        draft.product = offer.title;
        // The records keep amounts in yuan; a price in another currency is left for the user.
        if (offer.price.currency == QStringLiteral("CNY"))
            draft.paid = offer.price.value;
    };
    if (row >= 0) {
        const QModelIndex index = m_shown->mapToSource(m_shown->index(row, 0));
        if (!index.isValid())
            return;
        const Offer offer = m_model->offer(index.row());
        takeOffer(offer);
        shop = offer.shop;
        host = QUrl(offer.link).host();
        if (QWidget *sheet = sheetOfTab(offer.tabTag)) {
            if (auto *browser = sheet->findChild<TWebBrowser *>())
                host = browser->url().host();
        }
    } else {
        TWebBrowser *browser = m_window->GetActiveWebBrowser();
        if (!browser)
            return;
        shop = m_window->PageControl1->tabText(m_window->PageControl1->currentIndex()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        host = browser->url().host();
        // The offer last shown on this page, else what the user selected, else the goods.
        if (m_marked.contains(browser->Tag())) {
            for (const Offer &offer : m_model->offers()) {
                if (offer.tabTag == browser->Tag() && offer.pageIndex == m_marked.value(browser->Tag()))
                    takeOffer(offer);
            }
        }
        if (draft.product.isEmpty())
            draft.product = browser->selectedText().simplified();
        if (draft.product.isEmpty())
            draft.product = m_window->EdtGoods->currentText().trimmed();
    }

    draft.shopName = storedShopFor(host);
    draft.knownShop = !draft.shopName.isEmpty();
    if (!draft.knownShop) {
        const int known = m_window->Shops ? m_window->Shops->indexOf(shop) : -1;
        draft.shopName = shop;
        draft.shopAddress = known >= 0 ? m_window->Shops->homeUrl(known) : QStringLiteral("http://") + host + QLatin1Char('/');
    }

    // The dialog reads its shop list when it is shown; the draft goes in once it stands.
    auto afterShopSaved = std::make_shared<QMetaObject::Connection>();
    QTimer::singleShot(0, frmShopping, [draft, afterShopSaved] {
        runCommand([&] {
            if (!frmShopping->isVisible())
                return;
            if (draft.knownShop && selectShop(draft.shopName)) {
                insertPurchase(draft);
                return;
            }
            frmShopping->ActNewExecute();
            DM->ADOTbShop->fieldByName(QStringLiteral("EShopName"))->setAsString(draft.shopName);
            DM->ADOTbShop->fieldByName(QStringLiteral("EShopURL"))->setAsString(draft.shopAddress);
            // A purchase needs its shop stored first: it follows once the user saves the shop.
            *afterShopSaved = QObject::connect(frmShopping->ActPost, &QAction::triggered, frmShopping, [draft, afterShopSaved] {
                runCommand([&] {
                    if (DM->ADOTbShop->editing())
                        return; // refused (no name): the shop is still being typed
                    QObject::disconnect(*afterShopSaved);
                    if (selectShop(draft.shopName))
                        insertPurchase(draft);
                });
            });
        });
    });
    m_window->ActVornExecute();
    QObject::disconnect(*afterShopSaved);
}

void PriceOverview::ActClearPricesExecute()
{
    QDateTime before;
    bool chosen = false;
    if (clearChoiceHook()) {
        chosen = clearChoiceHook()(m_window, before);
    } else {
        QDialog dialog(m_window);
        dialog.setWindowTitle(QStringLiteral("清除价格记录"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *all = new QRadioButton(QStringLiteral("全部价格记录"), &dialog);
        auto *older = new QRadioButton(QStringLiteral("早于以下日期的价格记录："), &dialog);
        auto *day = new QDateEdit(now().date().addDays(-30), &dialog);
        day->setCalendarPopup(true);
        day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        older->setChecked(true);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(all);
        layout->addWidget(older);
        layout->addWidget(day);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        chosen = dialog.exec() == QDialog::Accepted;
        if (older->isChecked())
            before = day->date().startOfDay();
    }
    if (!chosen)
        return;
    if (!m_history.ready()) {
        Messages::information(m_window, QStringLiteral("购物数据库未打开，无法清除价格记录。"));
        return;
    }
    flushHistory();
    const int removed = m_history.clear(before);
    Messages::information(m_window, QStringLiteral("已清除 %1 条价格记录。").arg(removed));
    // The earlier prices shown may have gone with them.
    for (const QPointer<OfferReader> &reader : std::as_const(m_readers)) {
        if (reader)
            reader->read();
    }
}
