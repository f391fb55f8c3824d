// The result tabs: one tab per shop of the last search, each with its own browser, paired by
// a common tag.
#include "app/mainwindow.h"
#include "browse/browsecommands.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/webbrowser.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char *const TagProperty = "Tag";

int tagOf(const QWidget *sheet)
{
    return sheet ? sheet->property(TagProperty).toInt() : 0;
}

// A small round marker beside a tab's caption: hollow while the page loads, filled once it
// has loaded, red when its renderer died.
QIcon stateIcon(const QColor &color, bool filled)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    return QIcon(pixmap);
}

} // namespace

TWebBrowser *TfrmMain::OpenResultTab(const QString &caption)
{
    ++NextPageId;
    auto *sheet = new QWidget;
    sheet->setProperty(TagProperty, NextPageId);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The caption is the shop's exact name; '&' would otherwise become a mnemonic.
    PageControl1->addTab(sheet, QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));

    auto *browser = new TWebBrowser(sheet);
    browser->setResizable(true);
    browser->setSilent(true);
    browser->setTag(NextPageId);
    layout->addWidget(browser);

    static const QIcon loading = stateIcon(QColor(0x34, 0x65, 0xa4), false);
    static const QIcon loaded = stateIcon(QColor(0x4e, 0x9a, 0x06), true);
    static const QIcon crashed = stateIcon(QColor(0xcc, 0x00, 0x00), true);
    const auto setState = [this, sheet](const QIcon &icon, const QString &tip) {
        const int index = PageControl1->indexOf(sheet);
        if (index >= 0) {
            PageControl1->setTabIcon(index, icon);
            // A tab opened from a link keeps saying where it came from.
            const QString note = sheet->property(BrowseCommands::TabNoteProperty).toString();
            PageControl1->setTabToolTip(index, note.isEmpty() ? tip : tip.isEmpty() ? note : note + QLatin1Char('\n') + tip);
        }
    };
    connect(browser, &TWebBrowser::loadingChanged, sheet, [setState](bool isLoading) {
        setState(isLoading ? loading : loaded, isLoading ? QStringLiteral("正在载入…") : QString());
    });
    connect(browser, &TWebBrowser::rendererCrashed, sheet, [setState] {
        setState(crashed, QStringLiteral("此页已崩溃，请在标签的右键菜单中选择“刷新”重新载入"));
    });
    if (Browse)
        Browse->resultTabOpened(sheet, browser, caption);
    emit resultBrowserOpened(browser, caption);
    return browser;
}

TWebBrowser *TfrmMain::GetActiveWebBrowser() const
{
    QWidget *sheet = PageControl1->currentWidget();
    if (PageControl1->count() == 0 || !sheet)
        return nullptr;
    const int tag = tagOf(sheet);
    // A result browser is placed on the sheet that carries its tag. Only that sheet is
    // searched: the commands ask at every idle moment, and while dozens of pages load the
    // whole window would be walked thousands of times a second.
    TWebBrowser *found = nullptr;
    for (TWebBrowser *browser : sheet->findChildren<TWebBrowser *>()) {
        if (browser->Tag() == tag)
            found = browser;
    }
    return found;
}

namespace {

void removeTab(QTabWidget *tabs, int index)
{
    QWidget *sheet = tabs->widget(index);
    const bool wasLast = index == tabs->count() - 1;
    const bool wasActive = index == tabs->currentIndex();
    tabs->removeTab(index);
    delete sheet; // with any browser still placed on it
    // The tab that followed takes the place of a removed one; after the last, the first.
    if (wasActive && wasLast && tabs->count() > 0)
        tabs->setCurrentIndex(0);
}

} // namespace

void TfrmMain::DestroyAllResultTabs()
{
    // The tabs can be brought back together, or one by one.
    if (Browse)
        Browse->allTabsClosing();
    PageControl1->setUpdatesEnabled(false);
    for (int i = PageControl1->count() - 1; i >= 0; --i) {
        delete GetActiveWebBrowser();
        removeTab(PageControl1, i);
    }
    PageControl1->setUpdatesEnabled(true);
}

void TfrmMain::ApplyResultVisibility()
{
    PageControl1->setVisible(PageControl1->count() > 0);
    Panel3->setVisible(PageControl1->isHidden());
}

void TfrmMain::ActPriorExecute()
{
    const int index = PageControl1->currentIndex();
    if (index > 0)
        PageControl1->setCurrentIndex(index - 1);
}

void TfrmMain::ActNextExecute()
{
    const int index = PageControl1->currentIndex();
    if (index < PageControl1->count() - 1)
        PageControl1->setCurrentIndex(index + 1);
}

void TfrmMain::ActCloseExecute()
{
    // Closing swallows any error of the browser; the visibility rule is then skipped.
    try {
        if (Browse && PageControl1->currentIndex() >= 0)
            Browse->tabClosing(PageControl1->currentIndex());
        delete GetActiveWebBrowser();
        if (PageControl1->currentIndex() >= 0)
            removeTab(PageControl1, PageControl1->currentIndex());
        ApplyResultVisibility();
    } catch (const std::exception &) {
    }
}

void TfrmMain::ActCloseAllExecute()
{
    if (!Messages::askOkCancel(this, QStringLiteral("确实要关闭所有查询结果吗？")))
        return;
    try {
        DestroyAllResultTabs();
        ApplyResultVisibility();
    } catch (const std::exception &) {
    }
}

void TfrmMain::R1Click()
{
    TWebBrowser *browser = GetActiveWebBrowser();
    if (browser && browser->Document())
        browser->Refresh();
}

void TfrmMain::PageControl1MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    // A right press makes the tab under the pointer current, so the popup acts on it. The
    // platform has already applied any swapping of the mouse buttons.
    if (button != Qt::RightButton)
        return;
    const int index = PageControl1->tabBar()->tabAt(pos);
    if (index >= 0)
        PageControl1->setCurrentIndex(index);
}

void TfrmMain::ActionList1Update()
{
    const int count = PageControl1->count();
    const int index = PageControl1->currentIndex();
    ActPrior->setEnabled(index > 0);
    ActNext->setEnabled(index < count - 1);
    ActClose->setEnabled(count > 0);
    ActCloseAll->setEnabled(count > 0);
    UpdatePageActions();
}
