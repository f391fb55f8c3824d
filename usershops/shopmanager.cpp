#include "usershops/shopmanager.h"

#include "platform/messages.h"
#include "search/catalogue.h"
#include "usershops/currentshops.h"
#include "usershops/shopdirectory.h"
#include "usershops/shopeditor.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace UserShops;

namespace {

constexpr int IndexRole = Qt::UserRole;

QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    return b;
}

QTreeWidget *list(const QStringList &headers, const char *name)
{
    auto *tree = new QTreeWidget;
    tree->setObjectName(QLatin1String(name));
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels(headers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->header()->setStretchLastSection(true);
    return tree;
}

} // namespace

ShopManager::ShopManager(ShopDirectory *shops, QWidget *parent)
    : QDialog(parent)
    , m_shops(shops)
{
    setObjectName(QStringLiteral("ShopManager"));
    setWindowTitle(QStringLiteral("Tendro - 管理网店"));
    askFileName = [this](bool save) {
        const QString filter = QStringLiteral("网店列表 (*.ini);;所有文件 (*)");
        return save ? QFileDialog::getSaveFileName(this, QStringLiteral("导出网店"), QStringLiteral("网店.ini"), filter)
                    : QFileDialog::getOpenFileName(this, QStringLiteral("导入网店"), QString(), filter);
    };

    pages = new QTabWidget;
    pages->addTab(createOwnPage(), QStringLiteral("我的网店"));
    pages->addTab(createBuiltInPage(), QStringLiteral("内置网店"));
    pages->addTab(createCurrentPage(), QStringLiteral("常用网店"));

    sampleEdit = new QLineEdit(QStringLiteral("手机"));
    sampleEdit->setObjectName(QStringLiteral("sampleEdit"));
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("试用关键词：")));
    bottom->addWidget(sampleEdit);
    bottom->addStretch();
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(bottom);
    resize(640, 420);

    fillOwnList();
    fillBuiltInList();
    fillCurrentList();
    connect(m_shops, &ShopDirectory::changed, this, [this] {
        fillOwnList();
        fillBuiltInList();
    });
}

QWidget *ShopManager::createOwnPage()
{
    ownList = list({QStringLiteral("名称"), QStringLiteral("分类"), QStringLiteral("字符集"), QStringLiteral("搜索地址")},
                   "ownList");
    addButton = button(QStringLiteral("添加(&A)..."), "addButton");
    editButton = button(QStringLiteral("修改(&E)..."), "editButton");
    removeButton = button(QStringLiteral("删除(&D)"), "removeButton");
    tryButton = button(QStringLiteral("试一下(&T)"), "tryButton");
    importButton = button(QStringLiteral("导入(&I)..."), "importButton");
    exportButton = button(QStringLiteral("导出(&X)..."), "exportButton");
    connect(addButton, &QPushButton::clicked, this, &ShopManager::addClick);
    connect(editButton, &QPushButton::clicked, this, &ShopManager::editClick);
    connect(removeButton, &QPushButton::clicked, this, &ShopManager::removeClick);
    connect(tryButton, &QPushButton::clicked, this, &ShopManager::tryClick);
    connect(importButton, &QPushButton::clicked, this, &ShopManager::importClick);
    connect(exportButton, &QPushButton::clicked, this, &ShopManager::exportClick);
    connect(ownList, &QTreeWidget::itemSelectionChanged, this, &ShopManager::updateButtons);
    // Queued: editing refills the list, which must not happen under the list's own click.
    connect(ownList, &QTreeWidget::itemDoubleClicked, this, &ShopManager::editClick, Qt::QueuedConnection);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {addButton, editButton, removeButton, tryButton})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(importButton);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(ownList, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget *ShopManager::createBuiltInPage()
{
    builtInList = list({QStringLiteral("显示"), QStringLiteral("分类"), QStringLiteral("首页地址")}, "builtInList");
    showAllButton = button(QStringLiteral("全部显示(&S)"), "showAllButton");
    connect(showAllButton, &QPushButton::clicked, this, &ShopManager::showAllClick);
    // Unticking a shop hides it in the shop tree; it is never deleted.
    connect(builtInList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_filling)
            report(m_shops->setHidden(item->data(0, IndexRole).toInt(), item->checkState(0) != Qt::Checked));
    });
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("不打勾的网店不在选择网店的列表中出现（已关闭的网店可以这样隐藏）。")));
    layout->addWidget(builtInList, 1);
    layout->addWidget(showAllButton, 0, Qt::AlignLeft);
    return page;
}

QWidget *ShopManager::createCurrentPage()
{
    currentList = list({QStringLiteral("名称"), QStringLiteral("分类"), QStringLiteral("核对日期"),
                        QStringLiteral("搜索地址"), QStringLiteral("地址形式的出处")},
                       "currentList");
    addCurrentButton = button(QStringLiteral("加入我的网店(&J)"), "addCurrentButton");
    connect(addCurrentButton, &QPushButton::clicked, this, &ShopManager::addCurrentClick);
    connect(currentList, &QTreeWidget::itemSelectionChanged, this, &ShopManager::updateButtons);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("随程序提供的当今网店。加入后就是您自己的网店，程序不会再改动它。")));
    layout->addWidget(currentList, 1);
    layout->addWidget(addCurrentButton, 0, Qt::AlignLeft);
    return page;
}

void ShopManager::fillOwnList()
{
    const int selected = selectedOwnShop();
    ownList->clear();
    for (const int index : m_shops->userShopIndexes()) {
        const UserShop *shop = m_shops->userShop(index);
        auto *item = new QTreeWidgetItem(ownList, {shop->name, shop->category, charsetName(shop->charset), shop->searchUrl});
        item->setData(0, IndexRole, index);
        if (index == selected)
            ownList->setCurrentItem(item);
    }
    ownList->resizeColumnToContents(0);
    updateButtons();
}

void ShopManager::fillBuiltInList()
{
    m_filling = true;
    // The rows stay and only their ticks follow: the list is also refilled while one of its
    // rows is being ticked.
    if (builtInList->topLevelItemCount() == ShopCatalogue.size()) {
        for (int row = 0; row < ShopCatalogue.size(); ++row)
            builtInList->topLevelItem(row)->setCheckState(0, m_shops->isHidden(row) ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
        return;
    }
    builtInList->clear();
    for (int row = 0; row < ShopCatalogue.size(); ++row) {
        auto *item = new QTreeWidgetItem(builtInList, {ShopCatalogue.at(row).Name, ShopCatalogue.at(row).Category,
                                                       ShopCatalogue.at(row).HomeUrl});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_shops->isHidden(row) ? Qt::Unchecked : Qt::Checked);
        item->setData(0, IndexRole, row);
    }
    builtInList->resizeColumnToContents(0);
    m_filling = false;
}

void ShopManager::fillCurrentList()
{
    for (const UserShop &shop : currentShops()) {
        auto *item = new QTreeWidgetItem(currentList, {shop.name, shop.category, shop.checked, shop.searchUrl, shop.source});
        item->setToolTip(4, shop.source);
    }
    currentList->resizeColumnToContents(0);
    updateButtons();
}

void ShopManager::updateButtons()
{
    const bool chosen = selectedOwnShop() >= 0;
    editButton->setEnabled(chosen);
    removeButton->setEnabled(chosen);
    tryButton->setEnabled(chosen);
    exportButton->setEnabled(!m_shops->userShopIndexes().isEmpty());
    addCurrentButton->setEnabled(currentList && currentList->currentItem());
}

int ShopManager::selectedOwnShop() const
{
    const QTreeWidgetItem *item = ownList->currentItem();
    return item && item->isSelected() ? item->data(0, IndexRole).toInt() : -1;
}

bool ShopManager::report(const QString &reason)
{
    if (reason.isEmpty())
        return true;
    Messages::information(this, reason);
    return false;
}

void ShopManager::addClick()
{
    ShopEditor editor(m_shops, -1, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    int index = -1;
    report(m_shops->addShop(editor.shop(), &index));
    for (int i = 0; i < ownList->topLevelItemCount(); ++i) {
        if (ownList->topLevelItem(i)->data(0, IndexRole).toInt() == index)
            ownList->setCurrentItem(ownList->topLevelItem(i));
    }
}

void ShopManager::editClick()
{
    const int index = selectedOwnShop();
    if (index < 0)
        return;
    ShopEditor editor(m_shops, index, this);
    editor.setShop(*m_shops->userShop(index));
    if (editor.exec() == QDialog::Accepted)
        report(m_shops->replaceShop(index, editor.shop()));
}

void ShopManager::removeClick()
{
    const int index = selectedOwnShop();
    if (index < 0)
        return;
    if (Messages::askYesNo(this, QStringLiteral("删除网店“%1”吗？").arg(m_shops->name(index))))
        report(m_shops->removeShop(index));
}

void ShopManager::tryClick()
{
    const int index = selectedOwnShop();
    if (index >= 0)
        emit tryRequested(m_shops->name(index), m_shops->searchAddress(index, sampleEdit->text()));
}

void ShopManager::importClick()
{
    const QString path = askFileName(false);
    if (path.isEmpty())
        return;
    QList<UserShop> shops;
    QString problem;
    if (!readShopList(path, shops, problem)) {
        report(problem);
        return;
    }
    const ShopDirectory::ImportPlan plan = m_shops->planImport(shops);
    QString summary;
    if (!plan.refused.isEmpty())
        summary = QStringLiteral("以下网店不能导入：\n") + plan.refused.join(QLatin1Char('\n'));
    bool replace = false;
    if (!plan.conflicting.isEmpty()) {
        QStringList names;
        for (const UserShop &shop : plan.conflicting)
            names << shop.name;
        replace = Messages::askYesNo(this, (summary.isEmpty() ? QString() : summary + QStringLiteral("\n\n"))
                                               + QStringLiteral("以下网店您已经有了：\n") + names.join(QLatin1Char('\n'))
                                               + QStringLiteral("\n\n用导入的内容替换它们吗？（选“否”则保留您现有的）"));
    } else if (!summary.isEmpty()) {
        Messages::information(this, summary);
    }
    if (plan.fresh.isEmpty() && (!replace || plan.conflicting.isEmpty()))
        return;
    report(m_shops->applyImport(plan, replace));
}

void ShopManager::exportClick()
{
    const QString path = askFileName(true);
    if (!path.isEmpty())
        report(m_shops->exportShops(m_shops->userShopIndexes(), path));
}

void ShopManager::addCurrentClick()
{
    const QTreeWidgetItem *item = currentList->currentItem();
    if (!item)
        return;
    for (const UserShop &shop : currentShops()) {
        if (shop.name != item->text(0))
            continue;
        if (m_shops->indexOf(shop.name) >= 0) {
            report(QStringLiteral("已有名为“%1”的网店。").arg(shop.name));
            return;
        }
        if (report(m_shops->addShop(shop)))
            pages->setCurrentIndex(0);
        return;
    }
}

void ShopManager::showAllClick()
{
    report(m_shops->showAllHidden());
}
