// The frame of the main window: actions, menus, the page toolbar and its docking, the view
// toggles, help and exit.
#include "app/floatingwindow.h"
#include "app/mainwindow.h"
#include "platform/desktop.h"
#include "platform/errors.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QIcon ImageList1(int index)
{
    static const char *const names[] = {"prior", "next", "close", "help", "print",
                                        "save", "preview", "closeall", "vorn"};
    if (index < 0 || index >= int(std::size(names)))
        return {};
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(names[index])));
}

namespace {

QAction *makeAction(QObject *owner, const char *name, const QString &caption, const QString &hint,
                    int image, bool enabled)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    if (image >= 0)
        action->setIcon(ImageList1(image));
    action->setEnabled(enabled);
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

// A toolbar button whose own tooltip replaces its action's hint, also after the action
// changes (Qt copies the action's tooltip back at every change).
class HintToolButton : public QToolButton {
public:
    HintToolButton(QAction *action, const QString &hint, QWidget *parent)
        : QToolButton(parent)
        , m_hint(hint)
    {
        setDefaultAction(action);
        setAutoRaise(true);
        setFixedHeight(25);
        applyHint();
    }

protected:
    void actionEvent(QActionEvent *event) override
    {
        QToolButton::actionEvent(event);
        applyHint();
    }

private:
    void applyHint()
    {
        setToolTip(m_hint);
        setStatusTip(m_hint);
    }
    QString m_hint;
};

// A menu item with a caption and hint of its own that follows its action's state and runs it.
QAction *menuItemFor(QMenu *menu, QAction *action, const QString &caption, const QString &hint)
{
    auto *item = menu->addAction(action->icon(), caption);
    item->setStatusTip(hint);
    item->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    return item;
}

} // namespace

void TfrmMain::CreateActions()
{
    ActPrior = makeAction(this, "ActPrior", {}, QStringLiteral("前一页"), 0, false);
    ActNext = makeAction(this, "ActNext", {}, QStringLiteral("后一页"), 1, false);
    ActClose = makeAction(this, "ActClose", QStringLiteral("关闭当前页(&C)"), QStringLiteral("关闭当前页"), 2, false);
    ActCloseAll = makeAction(this, "ActCloseAll", QStringLiteral("关闭所有页"), QStringLiteral("关闭所有页"), 7, false);
    ActSave = makeAction(this, "ActSave", QStringLiteral("保存(&S)"), QStringLiteral("保存"), 5, false);
    ActVorn = makeAction(this, "ActVorn", QStringLiteral("我的网购(&B)"), {}, 8, true);
    ActPreview = makeAction(this, "ActPreview", QStringLiteral("打印预览"), QStringLiteral("打印预览"), 6, true);
    ActPrint = makeAction(this, "ActPrint", QStringLiteral("打印(&P)"), QStringLiteral("打印"), 4, true);
    ActHelp = makeAction(this, "ActHelp", QStringLiteral("帮助(&H)"), {}, 3, true);
    ActPageSetup = makeAction(this, "ActPageSetup", QStringLiteral("页面设置"), {}, -1, true);
    ActCopy = makeAction(this, "ActCopy", QStringLiteral("复制(&C)"), {}, -1, true);
    ActCut = makeAction(this, "ActCut", QStringLiteral("剪切(&X)"), {}, -1, true);
    ActPaste = makeAction(this, "ActPaste", QStringLiteral("粘贴(&P)"), {}, -1, true);
    ActSelectAll = makeAction(this, "ActSelectAll", QStringLiteral("全选(&A)"), {}, -1, true);
}

void TfrmMain::CreateMenus()
{
    const auto addMenu = [this](const char *name, const QString &caption) {
        auto *menu = new QMenu(caption, this);
        menu->setObjectName(QLatin1String(name));
        auto *button = new QToolButton(ToolBar1);
        button->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
        button->setText(caption);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        button->setFixedHeight(21);
        // The menu is shown without the drop-down arrow, as a menu bar shows its titles.
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        ToolBar1->addWidget(button);
        return menu;
    };

    File1 = addMenu("File1", QStringLiteral("文件(&F)"));
    File1->addAction(ActClose);
    File1->addAction(ActCloseAll);
    File1->addSeparator();
    menuItemFor(File1, ActSave, QStringLiteral("保存...(&S)"), QStringLiteral("保存..."))->setObjectName(QStringLiteral("ActSave1"));
    File1->addSeparator();
    File1->addAction(ActPageSetup);
    File1->addAction(ActPreview);
    File1->addAction(ActPrint);
    File1->addSeparator();
    f11 = File1->addAction(QStringLiteral("退出(&X)"));
    f11->setObjectName(QStringLiteral("f11"));

    E2 = addMenu("E2", QStringLiteral("编辑(&E)"));
    E2->addAction(ActCopy);
    E2->addAction(ActCut);
    E2->addAction(ActPaste);
    E2->addSeparator();
    E2->addAction(ActSelectAll);

    N7 = addMenu("N7", QStringLiteral("我的网购(&B)"));
    N7->addAction(ActVorn);
    N7->addSeparator();
    // Offers nothing yet: choosing it only closes the menu.
    N11 = N7->addAction(QStringLiteral("优惠券、代金券"));
    N11->setObjectName(QStringLiteral("N11"));

    N3 = addMenu("N3", QStringLiteral("查看(&V)"));
    NViewStatusBar = N3->addAction(QStringLiteral("状态栏(&B)"));
    NViewStatusBar->setObjectName(QStringLiteral("NViewStatusBar"));
    NViewStatusBar->setCheckable(true);
    NViewStatusBar->setChecked(true);
    NViewToolBar = N3->addAction(QStringLiteral("标准按钮(&T)"));
    NViewToolBar->setObjectName(QStringLiteral("NViewToolBar"));
    NViewToolBar->setCheckable(true);
    NViewToolBar->setChecked(true);

    O1 = addMenu("O1", QStringLiteral("选项(&O)"));
    mnuCancelAd = O1->addAction(QStringLiteral("取消广告显示"));
    mnuCancelAd->setObjectName(QStringLiteral("mnuCancelAd"));
    mnuShopManager = O1->addAction(QStringLiteral("管理网店(&M)..."));
    mnuShopManager->setObjectName(QStringLiteral("mnuShopManager"));

    e1 = addMenu("e1", QStringLiteral("帮助(&H)"));
    e1->addAction(ActHelp);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mnuClose = PopupMenu1->addAction(QStringLiteral("关闭(&C)"));
    mnuSave = PopupMenu1->addAction(QStringLiteral("保存(&S)"));
    mnuPrint = PopupMenu1->addAction(QStringLiteral("打印(&P)"));
    R1 = PopupMenu1->addAction(QStringLiteral("刷新(&R)"));
}

void TfrmMain::CreatePageToolbar()
{
    ToolBar2 = new QToolBar(CoolBar1);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setFloatable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar2->setMinimumHeight(27);
    ToolBar2->installEventFilter(this);

    const auto button = [this](const char *name, QAction *action, const QString &hint) {
        auto *b = new HintToolButton(action, hint, ToolBar2);
        b->setObjectName(QLatin1String(name));
        ToolBar2->addWidget(b);
    };
    const auto separator = [this] {
        auto *gap = new QWidget(ToolBar2);
        gap->setFixedWidth(8);
        ToolBar2->addWidget(gap);
    };
    button("TBtnPrior", ActPrior, QStringLiteral("前一页"));
    button("TBtnNext", ActNext, QStringLiteral("后一页"));
    button("TBtnClose", ActClose, QStringLiteral("关闭当前页"));
    button("BtnCloseAll", ActCloseAll, QStringLiteral("关闭所有页"));
    separator();
    button("TBtnSave", ActSave, QStringLiteral("保存当前页"));
    separator();
    button("TBtnPrint", ActPrint, QStringLiteral("打印当前页"));
    button("TBtnPreview", ActPreview, QStringLiteral("打印预览"));
    separator();
    button("TBtnVorn", ActVorn, QStringLiteral("我的网购"));
    separator();
    button("TBtnHelp", ActHelp, QStringLiteral("帮助"));
}

void TfrmMain::ConnectCommands()
{
    const auto bind = [this](QAction *action, void (TfrmMain::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    };
    bind(ActPrior, &TfrmMain::ActPriorExecute);
    bind(ActNext, &TfrmMain::ActNextExecute);
    bind(ActClose, &TfrmMain::ActCloseExecute);
    bind(ActCloseAll, &TfrmMain::ActCloseAllExecute);
    bind(ActSave, &TfrmMain::ActSaveExecute);
    bind(ActVorn, &TfrmMain::ActVornExecute);
    bind(ActPreview, &TfrmMain::ActPreviewExecute);
    bind(ActPrint, &TfrmMain::ActPrintExecute);
    bind(ActHelp, &TfrmMain::ActHelpExecute);
    bind(ActPageSetup, &TfrmMain::ActPageSetupExecute);
    bind(ActCopy, &TfrmMain::ActCopyExecute);
    bind(ActCut, &TfrmMain::ActCutExecute);
    bind(ActPaste, &TfrmMain::ActPasteExecute);
    bind(ActSelectAll, &TfrmMain::ActSelectAllExecute);
    bind(f11, &TfrmMain::f11Click);
    // Qt inverts a checkable item's check mark before it reports the choice; the view toggles
    // invert it themselves, so the mark is first put back as it was.
    const auto bindToggle = [this](QAction *item, void (TfrmMain::*handler)()) {
        connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
            {
                const QSignalBlocker quiet(item);
                item->setChecked(!checked);
            }
            runCommand([this, handler] { (this->*handler)(); });
        });
    };
    bindToggle(NViewStatusBar, &TfrmMain::NViewStatusBarClick);
    bindToggle(NViewToolBar, &TfrmMain::NViewToolBarClick);
    bind(mnuCancelAd, &TfrmMain::mnuCancelAdClick);
    connect(mnuShopManager, &QAction::triggered, this, [this] { runCommand([this] { mnuShopManagerClick(); }); });
    // The popup items call the handlers directly, so they are never disabled.
    bind(mnuClose, &TfrmMain::ActCloseExecute);
    bind(mnuSave, &TfrmMain::ActSaveExecute);
    bind(mnuPrint, &TfrmMain::ActPrintExecute);
    bind(R1, &TfrmMain::R1Click);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { runCommand([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { runCommand([this] { SpeedButton2Click(); }); });
    connect(BtnIE, &QToolButton::clicked, this, [this] { runCommand([this] { BtnIEClick(); }); });
    // The enabling of every action is recomputed at each idle moment of the event loop.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TfrmMain::ActionList1Update);
    connect(PageControl1->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(PageControl1->tabBar()->mapToGlobal(pos)); });
}

void TfrmMain::f11Click()
{
    close();
}

void TfrmMain::ActHelpExecute()
{
    // The help file in the home keeps priority; a new install has none, and gets the guide
    // that ships with the program. The shell's answer is not examined.
    if (QFile::exists(HelpFile))
        Desktop::openUrl(QFileInfo(HelpFile).absoluteFilePath());
    else if (!UserGuideFile.isEmpty())
        Desktop::openUrl(UserGuideFile);
}

void TfrmMain::NViewStatusBarClick()
{
    NViewStatusBar->setChecked(!NViewStatusBar->isChecked());
    StatusBar1->setVisible(NViewStatusBar->isChecked());
}

void TfrmMain::NViewToolBarClick()
{
    NViewToolBar->setChecked(!NViewToolBar->isChecked());
    if (isPageToolbarDocked())
        ToolBar2->setVisible(NViewToolBar->isChecked());
    else if (m_floatWindow)
        // A floating toolbar's window is toggled whatever the check mark now says.
        m_floatWindow->setVisible(!m_floatWindow->isVisible());
}

bool TfrmMain::isPageToolbarDocked() const
{
    return ToolBar2->parentWidget() == CoolBar1;
}

bool TfrmMain::PageToolbarDragEvent(QEvent *event)
{
    if (!m_toolbarDragAutomatic || !isPageToolbarDocked())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragStart = mouse->globalPosition().toPoint();
        m_toolbarDragging = true;
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_toolbarDragging)
            return false;
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // The drop rectangle is the toolbar itself, carried along with the pointer.
        ShowDropRect(QRect(ToolBar2->mapToGlobal(QPoint(0, 0)) + (global - m_dragStart), ToolBar2->size()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_toolbarDragging)
            return false;
        m_toolbarDragging = false;
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        HideDropRect();
        if ((global - m_dragStart).manhattanLength() < 4)
            return true; // a click, not a drag
        // The cool bar accepts no drop of the toolbar itself: wherever it is released, it floats.
        FloatPageToolbar(QRect(ToolBar2->mapToGlobal(QPoint(0, 0)) + (global - m_dragStart), ToolBar2->size()));
        return true;
    }
    default:
        return false;
    }
}

void TfrmMain::FloatPageToolbar(const QRect &dropRect)
{
    if (!isPageToolbarDocked())
        return;
    if (!m_floatWindow) {
        m_floatWindow = new TfrmFLoating(this);
        connect(m_floatWindow, &TfrmFLoating::dragMoved, this, &TfrmMain::FloatWindowDragMoved);
        connect(m_floatWindow, &TfrmFLoating::dragReleased, this, &TfrmMain::FloatWindowDragReleased);
        connect(m_floatWindow, &TfrmFLoating::dragModeChanged, this,
                [this](bool automatic) { m_toolbarDragAutomatic = automatic; });
    }
    // Leaving the cool bar removes the toolbar's band.
    CoolBar1->layout()->removeWidget(ToolBar2);
    m_floatWindow->move(dropRect.topLeft());
    m_floatWindow->dock(ToolBar2);
}

void TfrmMain::CoolBar1DockOver(QWidget *source, const QPoint &, bool &accept, QRect &dropRect)
{
    accept = qobject_cast<TfrmFLoating *>(source) != nullptr;
    if (accept)
        dropRect = QRect(CoolBar1->mapToGlobal(CoolBar1->rect().topLeft()),
                         CoolBar1->mapToGlobal(CoolBar1->rect().bottomRight()));
}

void TfrmMain::CoolBar1DockDrop(QWidget *source, const QPoint &)
{
    auto *window = qobject_cast<TfrmFLoating *>(source);
    if (!window)
        return;
    QWidget *toolbar = window->undock();
    if (!toolbar)
        return;
    m_toolbarDragAutomatic = true;
    // Docked back, the toolbar gets a new band after the last one.
    toolbar->setParent(CoolBar1);
    static_cast<QVBoxLayout *>(CoolBar1->layout())->addWidget(toolbar);
    toolbar->show();
    window->close();
}

void TfrmMain::FloatWindowDragMoved(const QPoint &globalPos)
{
    bool accept = false;
    QRect rect;
    if (CoolBar1->rect().contains(CoolBar1->mapFromGlobal(globalPos)))
        CoolBar1DockOver(m_floatWindow, globalPos, accept, rect);
    if (accept)
        ShowDropRect(rect);
    else
        HideDropRect();
}

void TfrmMain::FloatWindowDragReleased(const QPoint &globalPos)
{
    HideDropRect();
    bool accept = false;
    QRect rect;
    if (CoolBar1->rect().contains(CoolBar1->mapFromGlobal(globalPos)))
        CoolBar1DockOver(m_floatWindow, globalPos, accept, rect);
    if (accept)
        CoolBar1DockDrop(m_floatWindow, globalPos);
}

void TfrmMain::ShowDropRect(const QRect &rect)
{
    if (!m_dropRect)
        m_dropRect = new QRubberBand(QRubberBand::Rectangle);
    m_dropRect->setGeometry(rect);
    m_dropRect->show();
}

void TfrmMain::HideDropRect()
{
    if (m_dropRect)
        m_dropRect->hide();
}
