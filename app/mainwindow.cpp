#include "app/mainwindow.h"

#include "app/floatingwindow.h"
#include "app/goodshistory.h"
#include "app/settingsfile.h"
#include "app/tooltiptiming.h"
#include "browse/browsecommands.h"
#include "help/userguide.h"
#include "ledger/ledgersettings.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/webbrowser.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "usershops/shopdirectory.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRubberBand>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMain *frmMain = nullptr;
qint32 NextPageId = 0;

namespace {

constexpr int DesignWidth = 831;
constexpr int DesignHeight = 619;

const QString FormSection = QStringLiteral("Form");
const QString AdSection = QStringLiteral("AD");

// Typing into the read-only shop field asks for the shop dialog. Chords with Ctrl, Alt or
// Meta belong to the menus and shortcuts, and moving keys (Tab, arrows, Home, ...) only move.
bool WouldEditShopField(const QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent, ShopDirectory *shops)
    : QMainWindow(parent)
    , Shops(shops)
{
    // The pictures are compiled into a static library, where the linker would drop them
    // unless they are registered explicitly.
    Q_INIT_RESOURCE(tendro);
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tendro.svg")));
    // "MS Sans Serif" at 8 points is mapped to the desktop's sans-serif font at start-up.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(DesignWidth, DesignHeight);

    CreateActions();
    CreateLayout();
    CreateMenus();
    ConnectCommands();

    runCommand([this] { FormCreate(); });
    Browse = new BrowseCommands(this);
    EdtGoods->setFocus();
}

TfrmMain::~TfrmMain()
{
    delete m_dropRect;
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::CreateLayout()
{
    auto *client = new QWidget(this);
    auto *clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    CoolBar1 = new QWidget(client);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    auto *bands = new QVBoxLayout(CoolBar1);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(1);
    clientLayout->addWidget(CoolBar1);

    // Band 1 is the main menu shown as a toolbar; the menus are added by CreateMenus.
    ToolBar1 = new QToolBar(CoolBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bands->addWidget(ToolBar1);

    CreateSearchBand();
    bands->addWidget(Panel2);

    CreatePageToolbar();
    bands->addWidget(ToolBar2);

    CreateResultArea();
    clientLayout->addWidget(Panel1, 1);
    setCentralWidget(client);

    CreateStatusBar();
}

void TfrmMain::CreateSearchBand()
{
    Panel2 = new QFrame(CoolBar1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Panel2->setMinimumHeight(30);
    Panel2->setFixedHeight(30);

    const auto place = [this](QWidget *control, int left, int width, int height) {
        control->setParent(Panel2);
        if (width > 0)
            control->setGeometry(left, (30 - height) / 2, width, height);
        else
            control->move(left, (30 - height) / 2);
    };

    Label1 = new QLabel(QStringLiteral("网店："));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->adjustSize();
    place(Label1, 8, 0, Label1->sizeHint().height());

    EdtShop = new QLineEdit;
    EdtShop->setObjectName(QStringLiteral("EdtShop"));
    EdtShop->setReadOnly(true);
    EdtShop->installEventFilter(this);
    place(EdtShop, 40, 313, 21);

    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/icons/shop.svg")));
    SpeedButton1->setToolTip(QStringLiteral("选择网上商店"));
    SpeedButton1->setStatusTip(SpeedButton1->toolTip());
    place(SpeedButton1, 350, 23, 22);

    Label2 = new QLabel(QStringLiteral("求购商品："));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->adjustSize();
    place(Label2, 403, 0, Label2->sizeHint().height());

    // The input method named for the two fields has no counterpart on Linux: the desktop's
    // input method framework follows the focus by itself.
    EdtGoods = new QComboBox;
    EdtGoods->setObjectName(QStringLiteral("EdtGoods"));
    EdtGoods->setEditable(true);
    // The history grows only by the launchers' rule, never by Qt's own insert on Enter.
    EdtGoods->setInsertPolicy(QComboBox::NoInsert);
    EdtGoods->setDuplicatesEnabled(true);
    EdtGoods->setMaxVisibleItems(12);
    // An editable combo box takes the keys itself and hands them to its line edit directly,
    // past any filter on that line edit: Enter is caught on the box.
    EdtGoods->installEventFilter(this);
    place(EdtGoods, 465, 145, 21);

    SpeedButton2 = new QToolButton;
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setIcon(QIcon(QStringLiteral(":/icons/compare.svg")));
    SpeedButton2->setIconSize(QSize(20, 20));
    SpeedButton2->setToolTip(QStringLiteral("Tendro"));
    SpeedButton2->setStatusTip(SpeedButton2->toolTip());
    place(SpeedButton2, 613, 33, 25);

    BtnIE = new QToolButton;
    BtnIE->setObjectName(QStringLiteral("BtnIE"));
    BtnIE->setIcon(QIcon(QStringLiteral(":/icons/systembrowser.svg")));
    BtnIE->setIconSize(QSize(20, 20));
    BtnIE->setToolTip(QStringLiteral("在系统浏览器中显示Tendro结果"));
    BtnIE->setStatusTip(BtnIE->toolTip());
    place(BtnIE, 648, 33, 25);
}

void TfrmMain::CreateResultArea()
{
    Panel1 = new QFrame;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *area = new QGridLayout(Panel1);
    area->setContentsMargins(1, 1, 1, 1);

    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->setUsesScrollButtons(true);
    PageControl1->setElideMode(Qt::ElideNone);
    PageControl1->tabBar()->installEventFilter(this);
    PageControl1->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    area->addWidget(PageControl1, 0, 0);

    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    area->addWidget(Panel3, 0, 0);
    CreateStartPagePanel();
}

void TfrmMain::CreateStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setFixedWidth(200);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);
    setStatusBar(StatusBar1);
}

void TfrmMain::FormCreate()
{
    setTooltipTiming(100, 10000);
    HelpFile = ExeDirectory() + QStringLiteral("tq4m.chm");
    UserGuideFile = FindUserGuide(QCoreApplication::applicationDirPath());
    setWindowTitle(QStringLiteral("Tendro"));
    MusicMode = false;

    // A record store that cannot be opened is reported, and the window still opens with
    // everything else in place; the records dialog reports it again when it is used.
    runCommand([] {
        if (DM) {
            DM->CloseConnection();
            // A password of the user's own is asked for when the records are first needed.
            if (!LedgerSettings::inHome().ownPassword())
                DM->OpenConnection();
        }
    });

    Settings = std::make_unique<SettingsFile>(ExeDirectory() + QStringLiteral("tq4m.ini"));

    const QSize screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->size()
                             : QSize(DesignWidth, DesignHeight);
    int w = Settings->ReadInteger(FormSection, QStringLiteral("Width"), width());
    if (w < 10 || w > screen.width())
        w = screen.width();
    // The height may exceed the screen by a few pixels, the width may not.
    int h = Settings->ReadInteger(FormSection, QStringLiteral("height"), height());
    if (h < 10 || h > screen.height() + 10)
        h = screen.height();
    const bool adSwitch = Settings->ReadBool(AdSection, QStringLiteral("AD"), true);
    resize(w, h);

    // The float window of the page toolbar is a TfrmFLoating, made when the toolbar is torn off.
    PageControl1->hide();

    runCommand([this] {
        const QString historyPath = ExeDirectory() + QStringLiteral("tq4m.1");
        if (QFile::exists(historyPath)) {
            // Until it has been read, the file holds entries the program does not know.
            m_historyUnreadable = true;
            const QStringList entries = LoadGoodsHistory(historyPath);
            m_historyUnreadable = false;
            EdtGoods->clear();
            EdtGoods->addItems(entries);
        }
    });
    EdtGoods->setCurrentIndex(-1);
    EdtGoods->clearEditText();

    FillCatalogue();
    LoadUserShops();
    // ShowHint receives every hint change through event(): status tips are Qt's hints.
    NextPageId = 0;
    ShowStartPage();
    LoadAdStrip(adSwitch);
    // Once the window is up: a count by the engine, nothing read row by row.
    QTimer::singleShot(0, this, [this] { runCommand([this] { ShowOverduePurchases(); }); });
}

void TfrmMain::FormClose()
{
    // Each step is reported on its own, so one failed write never keeps the others from
    // running or the window from closing.
    const auto step = [this](auto &&command) {
        try {
            command();
        } catch (const SilentAbort &) {
        } catch (const std::exception &error) {
            m_closeFailed = true;
            showGeneralError(exceptionText(error));
        }
    };
    step([this] {
        QStringList entries;
        for (int i = 0; i < EdtGoods->count(); ++i)
            entries << EdtGoods->itemText(i);
        const QString path = ExeDirectory() + QStringLiteral("tq4m.1");
        if (m_historyUnreadable) {
            // Replacing it would lose every entry it holds; the list only has this run's.
            if (!entries.isEmpty()) {
                throw TendroError(QStringLiteral("商品记录文件 %1 在启动时无法读取，为保护其中的记录没有改写它；"
                                                 "本次搜索的商品未能保存")
                                      .arg(QDir::toNativeSeparators(path)));
            }
            return;
        }
        SaveGoodsHistory(path, entries);
    });
    // A shop or purchase still being typed in the records dialog is stored (through its rules)
    // before the connection closes.
    step([] {
        if (frmShopping)
            frmShopping->StorePendingRecords();
    });
    step([] {
        if (DM)
            DM->CloseConnection();
    });
    step([this] {
        if (Settings && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
            Settings->WriteInteger(FormSection, QStringLiteral("width"), width());
            Settings->WriteInteger(FormSection, QStringLiteral("Height"), height());
        }
    });
    Settings.reset();
}

void TfrmMain::ShowHint(const QString &hint)
{
    StatusPanel0->setText(hint);
}

bool TfrmMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        FormClose();
        if (m_floatWindow)
            m_floatWindow->hide();
    }
    event->accept();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EdtShop) {
        if (event->type() == QEvent::MouseButtonPress) {
            runCommand([this] { SpeedButton1Click(); });
            return true;
        }
        if (event->type() == QEvent::KeyPress && WouldEditShopField(static_cast<QKeyEvent *>(event))) {
            runCommand([this] { EdtShopKeyDown(); });
            return true;
        }
    } else if (EdtGoods && watched == EdtGoods && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runCommand([this] { EdtGoodsKeyPress(13); });
            // Used up here, so the box does not act on it a second time.
            return true;
        }
    } else if (PageControl1 && watched == PageControl1->tabBar()
               && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        PageControl1MouseDown(mouse->button(), mouse->position().toPoint());
    } else if (watched == ToolBar2) {
        if (PageToolbarDragEvent(event))
            return true;
    } else if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        runCommand([this] { mnuCancelAdClick(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
