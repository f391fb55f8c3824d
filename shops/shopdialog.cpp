#include "shops/shopdialog.h"

#include "platform/desktop.h"
#include "platform/errors.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shoptree.h"
#include "usershops/shopdirectory.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidgetItemIterator>

TfrmShop *frmShop = nullptr;

namespace {

const QString ApplicationTitle = QStringLiteral("Tendro");
constexpr int ShopTab = 0;
constexpr int MusicTab = 1;

// A closed folder: the picture of a category node.
QIcon categoryPicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x9a, 0x74, 0x10));
    painter.setBrush(QColor(0xf2, 0xc8, 0x4b));
    QPainterPath folder;
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6.5, 3.5);
    folder.lineTo(8.0, 5.0);
    folder.lineTo(14.5, 5.0);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    painter.drawPath(folder);
    painter.setBrush(QColor(0xfa, 0xdc, 0x7a));
    painter.drawRect(QRectF(1.5, 6.5, 13.0, 7.0));
    return QIcon(picture);
}

// A shopping bag: the picture of a shop node; red for a catalogue shop, blue with a white
// dot for one of the user's own.
QIcon shopPicture(bool own = false)
{
    const QColor edge = own ? QColor(0x13, 0x3f, 0x8c) : QColor(0x8c, 0x1c, 0x13);
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(5.0, 1.5, 6.0, 7.0), 0, 180 * 16);
    painter.setPen(edge);
    painter.setBrush(own ? QColor(0x2f, 0x7a, 0xe0) : QColor(0xe0, 0x4a, 0x2f));
    painter.drawRoundedRect(QRectF(2.5, 5.5, 11.0, 9.0), 1.5, 1.5);
    if (own) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(6.0, 8.0, 4.0, 4.0));
    }
    return QIcon(picture);
}

// Nodes of the whole tree in depth-first order.
template <typename Visit>
void forEachNode(QTreeWidget *tree, Visit visit)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        visit(*it);
}

bool isShopNode(const QTreeWidgetItem *node)
{
    return node->type() == ShopNode::Type;
}

} // namespace

TfrmShop::TfrmShop(QWidget *parent)
    : TfrmShop(nullptr, parent)
{
}

TfrmShop::TfrmShop(ShopDirectory *shops, QWidget *parent)
    : QDialog(parent)
    , m_shops(shops)
{
    CreateLayout();
    ConnectCommands();
    runCommand([this] { FormCreate(); });
}

void TfrmShop::CreateLayout()
{
    setObjectName(QStringLiteral("frmShop"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(374, 455);

    Notebook1 = new QStackedWidget(this);
    Notebook1->setGeometry(0, 0, 374, 409);

    TreeView1 = new ShopTree;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIndentation(19);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    Notebook1->addWidget(TreeView1);

    ChkLstMusic = new QListWidget;
    ChkLstMusic->setObjectName(QStringLiteral("ChkLstMusic"));
    Notebook1->addWidget(ChkLstMusic);

    TabSet1 = new QTabBar(this);
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setDrawBase(false);
    TabSet1->setExpanding(false);
    TabSet1->addTab(QStringLiteral("Tendro"));
    TabSet1->addTab(QStringLiteral("音乐搜索"));
    TabSet1->setGeometry(0, 409, 374, 21);

    Label1 = new QLabel(this);
    Label1->setGeometry(8, 435, 280, 15);
    Label1->hide();

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setGeometry(303, 431, 63, 23);
    BitBtn1->setDefault(true);

    PopupMenu1 = new QMenu(this);
    mnuBrowse = PopupMenu1->addAction(QStringLiteral("浏览(&B)"));
}

void TfrmShop::ConnectCommands()
{
    connect(TreeView1, &ShopTree::mouseDown, this, &TfrmShop::TreeView1MouseDown);
    connect(TreeView1, &QWidget::customContextMenuRequested, this, &TfrmShop::ShowTreePopup);
    connect(TabSet1, &QTabBar::currentChanged, this, &TfrmShop::TabSet1Change);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        emit choiceConfirmed();
        accept();
    });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmShop::PopupMenu1Popup);
    connect(mnuBrowse, &QAction::triggered, this, &TfrmShop::mnuBrowseClick);
}

void TfrmShop::FormCreate()
{
    setWindowTitle(ApplicationTitle + QStringLiteral(" - 选择网上商店"));
    Label1->clear();

    FillShopTree();

    ChkLstMusic->clear();
    for (const TMusicEngine &engine : std::as_const(MusicEngines)) {
        auto *item = new QListWidgetItem(engine.Name + QLatin1Char('-') + engine.HomeUrl, ChkLstMusic);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }

    TreeView1->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    TabSet1->setCurrentIndex(ShopTab);
    Notebook1->setCurrentIndex(TabSet1->currentIndex());
}

void TfrmShop::FillShopTree()
{
    TreeView1->clear();
    TreeView1->setUpdatesEnabled(false);
    for (int row = 0; row < ShopCatalogue.size(); ++row) {
        if (!m_shops || !m_shops->isHidden(row))
            AddShopNode(row);
    }
    if (m_shops) {
        for (const int index : m_shops->userShopIndexes())
            AddUserShopNode(index);
    }
    TreeView1->setUpdatesEnabled(true);
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        TreeView1->topLevelItem(i)->setExpanded(true);
}

void TfrmShop::RebuildShopTree()
{
    const QList<int> ticked = TickedShops();
    const ShopNode *selected = SelectedShopNode();
    const int selectedShop = selected ? NodeShop(selected) : -1;
    FillShopTree();
    TickShops(ticked);
    forEachNode(TreeView1, [this, selectedShop](QTreeWidgetItem *node) {
        if (selectedShop >= 0 && isShopNode(node) && NodeShop(node) == selectedShop)
            TreeView1->setCurrentItem(node);
    });
    emit treeRebuilt();
}

QTreeWidgetItem *TfrmShop::FindCategory(const QString &category) const
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = TreeView1->topLevelItem(i);
        if (root->text(0) == category)
            return root;
    }
    return nullptr;
}

void TfrmShop::AddShopNode(int row)
{
    const TEShop &shop = ShopCatalogue.at(row);
    AddNode(shop.Category, shop.Name, shop.HomeUrl, shop.SearchUrl, -1);
}

void TfrmShop::AddUserShopNode(int index)
{
    if (const UserShops::UserShop *shop = m_shops->userShop(index))
        AddNode(shop->category, shop->name, shop->homeUrl, shop->searchUrl, index);
}

void TfrmShop::AddNode(const QString &categoryName, const QString &name, const QString &homeUrl,
                       const QString &searchUrl, int index)
{
    static const QIcon categoryIcon = categoryPicture();
    static const QIcon shopIcon = shopPicture();
    static const QIcon ownShopIcon = shopPicture(true);
    // Tick boxes are ticked one by one: no automatic tristate, the dialog spreads ticks itself.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;

    QTreeWidgetItem *category = FindCategory(categoryName);
    if (!category) {
        category = new QTreeWidgetItem(TreeView1, QStringList{categoryName});
        category->setIcon(0, categoryIcon);
        category->setFlags(flags);
        category->setCheckState(0, Qt::Unchecked);
    }
    auto *node = new ShopNode({categoryName, name, homeUrl, searchUrl, index});
    node->setText(0, name + QStringLiteral(" - ") + homeUrl);
    node->setIcon(0, index >= 0 ? ownShopIcon : shopIcon);
    if (index >= 0)
        node->setToolTip(0, QStringLiteral("我的网店：") + name);
    node->setFlags(flags);
    node->setCheckState(0, Qt::Unchecked);
    category->addChild(node);
}

int TfrmShop::NodeShop(const QTreeWidgetItem *node) const
{
    if (!node || !isShopNode(node))
        return -1;
    const ShopNodeData &record = static_cast<const ShopNode *>(node)->record();
    return record.Index >= 0 ? record.Index : FindShop(record.Name);
}

QList<int> TfrmShop::TickedShops() const
{
    QList<int> shops;
    forEachNode(TreeView1, [this, &shops](QTreeWidgetItem *node) {
        if (isShopNode(node) && IsNodeChecked(node) && NodeShop(node) >= 0)
            shops << NodeShop(node);
    });
    return shops;
}

void TfrmShop::TickShops(const QList<int> &shops)
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        SetSubtreeChecked(TreeView1->topLevelItem(i), false);
    forEachNode(TreeView1, [this, &shops](QTreeWidgetItem *node) {
        if (isShopNode(node) && shops.contains(NodeShop(node))) {
            SetNodeChecked(node, true);
            CheckAncestors(node);
        }
    });
    ShowShopCount();
}

bool TfrmShop::IsNodeChecked(const QTreeWidgetItem *node)
{
    return node && node->treeWidget() && node->checkState(0) == Qt::Checked;
}

bool TfrmShop::SetNodeChecked(QTreeWidgetItem *node, bool checked)
{
    if (!node || !node->treeWidget())
        return false;
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

void TfrmShop::SetSubtreeChecked(QTreeWidgetItem *node, bool checked)
{
    SetNodeChecked(node, checked);
    for (int i = 0; i < node->childCount(); ++i)
        SetSubtreeChecked(node->child(i), checked);
}

void TfrmShop::CheckAncestors(QTreeWidgetItem *node)
{
    for (QTreeWidgetItem *parent = node->parent(); parent && !IsNodeChecked(parent);
         parent = parent->parent())
        SetNodeChecked(parent, true);
}

void TfrmShop::UncheckAncestors(QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node->parent();
    if (!parent || !IsNodeChecked(parent))
        return;
    for (int i = 0; i < parent->childCount(); ++i) {
        if (IsNodeChecked(parent->child(i)))
            return;
    }
    SetNodeChecked(parent, false);
    UncheckAncestors(parent);
}

void TfrmShop::TreeView1MouseDown(Qt::MouseButton, const QPoint &pos)
{
    // Any button: a press that did not toggle the box still spreads the node's tick.
    QTreeWidgetItem *node = TreeView1->checkBoxAt(pos);
    if (!node)
        return;
    const bool checked = IsNodeChecked(node);
    SetSubtreeChecked(node, checked);
    if (checked)
        CheckAncestors(node);
    else
        UncheckAncestors(node);
    ShowShopCount();
}

int TfrmShop::CountTickedShops() const
{
    int count = 0;
    forEachNode(TreeView1, [&count](QTreeWidgetItem *node) {
        if (node->parent() && !node->parent()->parent() && IsNodeChecked(node))
            ++count;
    });
    return count;
}

void TfrmShop::ShowShopCount()
{
    Label1->setVisible(true);
    Label1->setText(QStringLiteral("选择对: ") + QString::number(CountTickedShops())
                    + QStringLiteral(" 个网站进行搜索"));
}

void TfrmShop::TabSet1Change(int newTab)
{
    Notebook1->setCurrentIndex(newTab);
    setWindowTitle(ApplicationTitle
                   + (newTab == MusicTab ? QStringLiteral(" - 音乐搜索") : QStringLiteral(" - 选择网上商店")));
    Label1->setVisible(newTab == ShopTab);
}

void TfrmShop::BitBtn1Click()
{
    MusicMode = TabSet1->currentIndex() == MusicTab;
    if (MusicMode)
        ConfirmMusic();
    else
        ConfirmShops();
}

void TfrmShop::ConfirmMusic()
{
    for (int i = 0; i < ChkLstMusic->count() && i < MusicEngines.size(); ++i)
        MusicEngines[i].Selected = ChkLstMusic->item(i)->checkState() == Qt::Checked;
}

void TfrmShop::ConfirmShops()
{
    SelectedShops.clear();
    forEachNode(TreeView1, [](QTreeWidgetItem *node) {
        if (!isShopNode(node) || !IsNodeChecked(node))
            return;
        if (const int own = static_cast<ShopNode *>(node)->record().Index; own >= 0) {
            SelectedShops.append(own);
            return;
        }
        const QString &name = static_cast<ShopNode *>(node)->record().Name;
        for (int row = 0; row < ShopCatalogue.size(); ++row) {
            if (ShopCatalogue.at(row).Name == name)
                SelectedShops.append(row);
        }
    });
}

ShopNode *TfrmShop::SelectedShopNode() const
{
    const QList<QTreeWidgetItem *> selected = TreeView1->selectedItems();
    if (selected.isEmpty() || !isShopNode(selected.first()))
        return nullptr;
    return static_cast<ShopNode *>(selected.first());
}

void TfrmShop::PopupMenu1Popup()
{
    mnuBrowse->setVisible(SelectedShopNode() != nullptr);
}

void TfrmShop::ShowTreePopup(const QPoint &pos)
{
    // The menu opens when it has something to offer: the browse command needs a selected
    // shop, the commands added after it need none.
    PopupMenu1Popup();
    const QList<QAction *> items = PopupMenu1->actions();
    const bool offersMore = std::any_of(items.cbegin(), items.cend(), [this](const QAction *item) {
        return item != mnuBrowse && !item->isSeparator();
    });
    if (mnuBrowse->isVisible() || offersMore)
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
}

void TfrmShop::mnuBrowseClick()
{
    if (const ShopNode *node = SelectedShopNode())
        // The partner entry addresses belong to the catalogue's rows; the user's own shops
        // open the home address they were given.
        Desktop::openUrl(node->record().Index >= 0 ? node->record().HomeUrl
                                                   : PartnerEntryAddress(node->record().HomeUrl));
}

void TfrmShop::keyPressEvent(QKeyEvent *event)
{
    // There is no cancel button, so Escape does nothing; only the close box leaves the dialog
    // without confirming.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmShop::ApplyChoice(const QList<int> &shopRows, bool music)
{
    if (music) {
        TabSet1->setCurrentIndex(MusicTab);
        for (int i = 0; i < ChkLstMusic->count(); ++i)
            ChkLstMusic->item(i)->setCheckState(Qt::Checked);
    } else {
        TabSet1->setCurrentIndex(ShopTab);
        for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
            SetSubtreeChecked(TreeView1->topLevelItem(i), false);
        forEachNode(TreeView1, [this, &shopRows](QTreeWidgetItem *node) {
            if (!isShopNode(node))
                return;
            const int row = NodeShop(node);
            if (row >= 0 && shopRows.contains(row)) {
                SetNodeChecked(node, true);
                CheckAncestors(node);
            }
        });
        ShowShopCount();
    }
    BitBtn1Click();
}
