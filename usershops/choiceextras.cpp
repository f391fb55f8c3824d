#include "usershops/choiceextras.h"

#include "platform/messages.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shopdialog.h"
#include "shops/shoptree.h"
#include "usershops/shopdirectory.h"

#include <QAction>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>

using namespace UserShops;

namespace {

constexpr int ShopTab = 0;
constexpr int MusicTab = 1;
constexpr int FilterHeight = 22;

} // namespace

ShopDialogExtras::ShopDialogExtras(TfrmShop *dialog, std::function<void()> openManager)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_shops(dialog->shopDirectory())
    , m_openManager(std::move(openManager))
{
    QMenu *menu = dialog->PopupMenu1;
    menu->addSeparator();
    mnuApplyLast = menu->addAction(QStringLiteral("应用上次的选择(&L)"), this, &ShopDialogExtras::applyLastClick);
    mnuSets = menu->addMenu(QStringLiteral("选择集(&T)"));
    mnuSaveSet = new QAction(QStringLiteral("将当前选择保存为选择集(&S)..."), this);
    connect(mnuSaveSet, &QAction::triggered, this, &ShopDialogExtras::saveSetClick);
    mnuRemoveSet = new QMenu(QStringLiteral("删除选择集(&D)"), dialog);
    mnuFilter = menu->addAction(QStringLiteral("按名称筛选(&F)"));
    mnuFilter->setCheckable(true);
    mnuFilter->setShortcut(QKeySequence::Find);
    // The shortcut works while the dialog is open, without the menu.
    dialog->addAction(mnuFilter);
    connect(mnuFilter, &QAction::toggled, this, &ShopDialogExtras::filterClick);
    menu->addSeparator();
    mnuHideShop = menu->addAction(QStringLiteral("隐藏此网店(&H)"), this, &ShopDialogExtras::hideShopClick);
    mnuShowHidden = menu->addAction(QStringLiteral("显示全部隐藏的网店(&R)"), this, &ShopDialogExtras::showHiddenClick);
    mnuManager = menu->addAction(QStringLiteral("管理网店(&M)..."), this, [this] { m_openManager(); });
    connect(menu, &QMenu::aboutToShow, this, &ShopDialogExtras::updateMenu);

    filterEdit = new QLineEdit(dialog);
    filterEdit->setObjectName(QStringLiteral("filterEdit"));
    filterEdit->setPlaceholderText(QStringLiteral("输入网店名称的一部分（Esc 关闭）"));
    filterEdit->setClearButtonEnabled(true);
    filterEdit->hide();
    filterEdit->installEventFilter(this);
    connect(filterEdit, &QLineEdit::textChanged, this, &ShopDialogExtras::applyFilter);

    connect(dialog, &TfrmShop::choiceConfirmed, this, &ShopDialogExtras::rememberConfirmed);
    connect(dialog, &TfrmShop::treeRebuilt, this, &ShopDialogExtras::applyFilter);
    connect(dialog->TabSet1, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab == MusicTab)
            mnuFilter->setChecked(false);
    });
    if (m_shops)
        connect(m_shops, &ShopDirectory::changed, dialog, &TfrmShop::RebuildShopTree);
}

void ShopDialogExtras::updateMenu()
{
    const std::optional<ChoiceSet> last = m_shops ? m_shops->lastChoice() : std::nullopt;
    mnuApplyLast->setEnabled(last.has_value());
    fillSetMenus();
    const QList<QTreeWidgetItem *> selected = m_dialog->TreeView1->selectedItems();
    const int shop = selected.isEmpty() ? -1 : m_dialog->NodeShop(selected.first());
    mnuHideShop->setVisible(m_shops && m_shops->isBuiltIn(shop));
    bool anyHidden = false;
    for (int row = 0; m_shops && row < ShopCatalogue.size(); ++row)
        anyHidden = anyHidden || m_shops->isHidden(row);
    mnuShowHidden->setEnabled(anyHidden);
    for (QAction *action : {mnuApplyLast, mnuSets->menuAction(), mnuHideShop, mnuShowHidden, mnuManager})
        action->setVisible(action->isVisible() && m_shops);
}

void ShopDialogExtras::fillSetMenus()
{
    mnuSets->clear();
    mnuRemoveSet->clear();
    if (!m_shops)
        return;
    for (const ChoiceSet &set : m_shops->sets()) {
        const QString caption = set.name + (set.music ? QStringLiteral("（音乐）") : QString());
        mnuSets->addAction(caption, this, [this, name = set.name] { applySet(name); });
        mnuRemoveSet->addAction(caption, this, [this, name = set.name] { removeSet(name); });
    }
    if (!m_shops->sets().isEmpty())
        mnuSets->addSeparator();
    mnuSets->addAction(mnuSaveSet);
    if (!m_shops->sets().isEmpty())
        mnuSets->addMenu(mnuRemoveSet);
}

QStringList ShopDialogExtras::currentItems(bool music) const
{
    QStringList items;
    if (music) {
        for (int i = 0; i < m_dialog->ChkLstMusic->count() && i < MusicEngines.size(); ++i) {
            if (m_dialog->ChkLstMusic->item(i)->checkState() == Qt::Checked)
                items << MusicEngines.at(i).Name;
        }
    } else {
        for (const int shop : m_dialog->TickedShops())
            items << m_shops->name(shop);
    }
    return items;
}

void ShopDialogExtras::rememberConfirmed()
{
    if (!m_shops)
        return;
    QStringList items;
    if (MusicMode) {
        for (const TMusicEngine &engine : std::as_const(MusicEngines)) {
            if (engine.Selected)
                items << engine.Name;
        }
    } else {
        for (const qint32 shop : std::as_const(SelectedShops))
            items << m_shops->name(shop);
    }
    // A damaged shop file has been reported at start; the choice is then kept for this run.
    m_shops->setLastChoice({QString(), MusicMode, items});
}

void ShopDialogExtras::applyLastClick()
{
    if (const std::optional<ChoiceSet> last = m_shops ? m_shops->lastChoice() : std::nullopt)
        applyChoice(last->music, last->items, QString());
}

void ShopDialogExtras::applySet(const QString &name)
{
    for (const ChoiceSet &set : m_shops->sets()) {
        if (set.name == name) {
            applyChoice(set.music, set.items, set.name);
            return;
        }
    }
}

void ShopDialogExtras::applyChoice(bool music, const QStringList &items, const QString &setName)
{
    QStringList missing;
    if (music) {
        m_dialog->TabSet1->setCurrentIndex(MusicTab);
        for (int i = 0; i < m_dialog->ChkLstMusic->count() && i < MusicEngines.size(); ++i) {
            m_dialog->ChkLstMusic->item(i)->setCheckState(items.contains(MusicEngines.at(i).Name) ? Qt::Checked
                                                                                                 : Qt::Unchecked);
        }
        for (const QString &item : items) {
            if (std::none_of(MusicEngines.cbegin(), MusicEngines.cend(),
                             [&item](const TMusicEngine &engine) { return engine.Name == item; }))
                missing << item;
        }
    } else {
        m_dialog->TabSet1->setCurrentIndex(ShopTab);
        m_dialog->TickShops(m_shops->resolveShops({setName, false, items}, &missing));
    }
    if (!missing.isEmpty()) {
        const QString what = setName.isEmpty() ? QStringLiteral("上次的选择") : QStringLiteral("选择集“%1”").arg(setName);
        Messages::information(m_dialog, QStringLiteral("%1中的这些项已不存在或已隐藏，其余的已选上：\n%2")
                                            .arg(what, missing.join(QLatin1Char('\n'))));
    }
    // Applying is confirming: the dialog closes with the choice in force.
    m_dialog->BitBtn1Click();
    rememberConfirmed();
    m_dialog->accept();
}

void ShopDialogExtras::saveSetClick()
{
    const bool music = m_dialog->TabSet1->currentIndex() == MusicTab;
    const QStringList items = currentItems(music);
    if (items.isEmpty()) {
        Messages::information(m_dialog, music ? QStringLiteral("请先勾选要保存的音乐搜索引擎。")
                                              : QStringLiteral("请先勾选要保存的网店。"));
        return;
    }
    QInputDialog ask(m_dialog);
    ask.setObjectName(QStringLiteral("setNameDialog"));
    ask.setWindowTitle(QStringLiteral("Tendro - 保存选择集"));
    ask.setLabelText(QStringLiteral("选择集的名称（例如“数码”、“图书”）："));
    ask.setOkButtonText(QStringLiteral("确定"));
    ask.setCancelButtonText(QStringLiteral("取消"));
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString name = ask.textValue().trimmed();
    if (name.isEmpty())
        return;
    for (const ChoiceSet &set : m_shops->sets()) {
        if (set.name == name
            && !Messages::askYesNo(m_dialog, QStringLiteral("已有名为“%1”的选择集，替换它吗？").arg(name)))
            return;
    }
    if (const QString reason = m_shops->saveSet({name, music, items}); !reason.isEmpty())
        Messages::information(m_dialog, reason);
}

void ShopDialogExtras::removeSet(const QString &name)
{
    if (Messages::askYesNo(m_dialog, QStringLiteral("删除选择集“%1”吗？").arg(name))) {
        if (const QString reason = m_shops->removeSet(name); !reason.isEmpty())
            Messages::information(m_dialog, reason);
    }
}

void ShopDialogExtras::hideShopClick()
{
    const QList<QTreeWidgetItem *> selected = m_dialog->TreeView1->selectedItems();
    const int shop = selected.isEmpty() ? -1 : m_dialog->NodeShop(selected.first());
    if (!m_shops || !m_shops->isBuiltIn(shop))
        return;
    if (const QString reason = m_shops->setHidden(shop, true); !reason.isEmpty())
        Messages::information(m_dialog, reason);
}

void ShopDialogExtras::showHiddenClick()
{
    if (!m_shops)
        return;
    if (const QString reason = m_shops->showAllHidden(); !reason.isEmpty())
        Messages::information(m_dialog, reason);
}

void ShopDialogExtras::filterClick(bool on)
{
    // The box takes the lowest line of the tree's page while it is open.
    const int treeHeight = m_dialog->TabSet1->geometry().top();
    m_dialog->Notebook1->setGeometry(0, 0, m_dialog->width(), on ? treeHeight - FilterHeight - 2 : treeHeight);
    filterEdit->setGeometry(2, treeHeight - FilterHeight - 1, m_dialog->width() - 4, FilterHeight);
    filterEdit->setVisible(on);
    if (on) {
        filterEdit->setFocus();
    } else {
        filterEdit->clear();
        m_dialog->TreeView1->setFocus();
    }
}

void ShopDialogExtras::applyFilter()
{
    const QString text = filterEdit->text().trimmed();
    QTreeWidget *tree = m_dialog->TreeView1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = tree->topLevelItem(i);
        const bool categoryMatches = category->text(0).contains(text, Qt::CaseInsensitive);
        bool anyShown = false;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem *node = category->child(j);
            const QString name = node->type() == ShopNode::Type ? static_cast<ShopNode *>(node)->record().Name
                                                                : node->text(0);
            const bool shown = text.isEmpty() || categoryMatches || name.contains(text, Qt::CaseInsensitive);
            node->setHidden(!shown);
            anyShown = anyShown || shown;
        }
        category->setHidden(!anyShown && !text.isEmpty());
    }
}

bool ShopDialogExtras::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == filterEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            mnuFilter->setChecked(false);
            return true;
        }
        // Enter in the box narrows the tree; it does not confirm the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_dialog->TreeView1->setFocus();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
