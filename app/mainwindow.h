#pragma once

#include <QMainWindow>

#include <memory>

class BrowseCommands;
class QAction;
class QComboBox;
class QFrame;
class QIcon;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRect;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class SettingsFile;
class ShopDirectory;
class TWebBrowser;
class TfrmFLoating;

// The main window. Its handlers are grouped by subsystem: creation, close and chrome live in
// app/, the result tabs and page commands in browse/, the launchers in search/, the start page
// and the ad strip in startpage/, the shop field in shops/.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    // `shops`: every shop the user can pick; when null the window reads them from the shop
    // file of the program's home itself.
    explicit TfrmMain(QWidget *parent = nullptr, ShopDirectory *shops = nullptr);
    ~TfrmMain() override;

    // --- creation and close (app/mainwindow.cpp)
    void FormCreate();
    void FormClose();
    void ShowHint(const QString &hint);
    // True when a write of the close sequence failed (and was reported).
    bool closeFailed() const { return m_closeFailed; }
    // True once the close sequence has run.
    bool isClosed() const { return m_closed; }

    // --- chrome (app/chrome.cpp)
    void f11Click();
    void ActHelpExecute();
    void NViewStatusBarClick();
    void NViewToolBarClick();
    // Docking of the page toolbar. `source` is the dragged control; `dropRect` is the
    // rectangle shown to the user, in screen coordinates.
    void CoolBar1DockOver(QWidget *source, const QPoint &pos, bool &accept, QRect &dropRect);
    void CoolBar1DockDrop(QWidget *source, const QPoint &pos);
    // Tears the page toolbar off into a float window placed at `dropRect` (screen coordinates).
    void FloatPageToolbar(const QRect &dropRect);
    bool isPageToolbarDocked() const;
    TfrmFLoating *floatWindow() const { return m_floatWindow; }

    // --- shop field (shops/shopfield.cpp)
    void SpeedButton1Click();
    void EdtShopKeyDown();
    // Writes the chosen shops or engines into the shop field, and sets Label1 and BtnIE.
    void RefillShopField();

    // --- launchers (search/launcher.cpp, search/externallaunch.cpp)
    void SpeedButton2Click();
    void EdtGoodsKeyPress(int key);
    void BtnIEClick();
    // The goods history rule shared by both launchers.
    void AddGoodsToHistory();
    // The field checks shared by both launchers, with the message texts of the shop or the
    // music mode; opens the shop selection dialog when the shop field is empty. True when
    // both fields hold something afterwards and the launch goes on.
    bool CheckSearchFields(bool musicTexts);

    // --- result tabs (browse/resulttabs.cpp)
    TWebBrowser *OpenResultTab(const QString &caption);
    TWebBrowser *GetActiveWebBrowser() const;
    void DestroyAllResultTabs();
    void ApplyResultVisibility();
    void ActPriorExecute();
    void ActNextExecute();
    void ActCloseExecute();
    void ActCloseAllExecute();
    void R1Click();
    void PageControl1MouseDown(Qt::MouseButton button, const QPoint &pos);
    // Enabling of every action, at each idle moment of the event loop.
    void ActionList1Update();

    // --- page commands (browse/pagecommands.cpp)
    void ActSaveExecute();
    void ActPreviewExecute();
    void ActPrintExecute();
    void ActPageSetupExecute();
    void ActCopyExecute();
    void ActCutExecute();
    void ActPasteExecute();
    void ActSelectAllExecute();
    void UpdatePageActions();

    // --- the user's own shops (usershops/)
    // Opens the shop manager over `owner` (the window that is in front).
    void mnuShopManagerClick(QWidget *owner = nullptr);
    // Reads the shop file (unless the shops were handed in) and reports a damaged one.
    void LoadUserShops();

    // --- purchase records (records/)
    void ActVornExecute();
    // Tells in the status bar how many purchases still await their goods after the user's
    // number of days (ledger/).
    void ShowOverduePurchases();

    // --- start page and ads (startpage/startpage.cpp)
    void ShowStartPage();
    void LoadAdStrip(bool adSwitch);
    void mnuCancelAdClick();
    // The start page's help link: opens `name` from the home directory, or the user guide
    // when that file is absent.
    void ShowStartPageHelp(const QString &name);

    // --- layout (names of the window layout)
    QWidget *CoolBar1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EdtShop = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *EdtGoods = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *BtnIE = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QFrame *Panel1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *Panel3 = nullptr;
    TWebBrowser *WbAD = nullptr;
    QPlainTextEdit *Memo2 = nullptr;
    QWidget *PnlAD = nullptr;
    TWebBrowser *WebAD = nullptr;
    QLabel *Label3 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;

    // Menus of MainMenu1 and the tab popup.
    QMenu *File1 = nullptr;
    QMenu *E2 = nullptr;
    QMenu *N7 = nullptr;
    QMenu *N3 = nullptr;
    QMenu *O1 = nullptr;
    QMenu *e1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *NViewStatusBar = nullptr;
    QAction *NViewToolBar = nullptr;
    QAction *mnuCancelAd = nullptr;
    QAction *f11 = nullptr;
    QAction *N11 = nullptr;
    QAction *mnuClose = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuPrint = nullptr;
    QAction *R1 = nullptr;

    // ActionList1.
    QAction *ActPrior = nullptr;
    QAction *ActNext = nullptr;
    QAction *ActClose = nullptr;
    QAction *ActCloseAll = nullptr;
    QAction *ActSave = nullptr;
    QAction *ActVorn = nullptr;
    QAction *ActPreview = nullptr;
    QAction *ActPrint = nullptr;
    QAction *ActHelp = nullptr;
    QAction *ActPageSetup = nullptr;
    QAction *ActCopy = nullptr;
    QAction *ActCut = nullptr;
    QAction *ActPaste = nullptr;
    QAction *ActSelectAll = nullptr;

    QAction *mnuShopManager = nullptr;

    QString HelpFile;
    ShopDirectory *Shops = nullptr;
    // The guide that ships with the program; help opens it while HelpFile is absent. Empty
    // when the program was installed without it.
    QString UserGuideFile;
    std::unique_ptr<SettingsFile> Settings;
    // What every result tab offers beyond the tab commands: navigation, find, zoom, shortcuts,
    // reopening closed tabs, the tab list (browse/).
    BrowseCommands *Browse = nullptr;

signals:
    // A result tab and its browser were just opened, before the browser is told where to go.
    void resultBrowserOpened(TWebBrowser *browser, const QString &caption);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateLayout();
    void CreateSearchBand();
    void CreatePageToolbar();
    void CreateResultArea();
    void CreateStatusBar();
    void ConnectCommands();
    void CreateStartPagePanel();
    // Tearing the docked page toolbar off by dragging it; true when the event was used.
    bool PageToolbarDragEvent(QEvent *event);
    void FloatWindowDragMoved(const QPoint &globalPos);
    void FloatWindowDragReleased(const QPoint &globalPos);
    void ShowDropRect(const QRect &rect);
    void HideDropRect();

    TfrmFLoating *m_floatWindow = nullptr;
    class QRubberBand *m_dropRect = nullptr;
    QPoint m_dragStart;
    bool m_toolbarDragging = false;
    // Drag mode of the page toolbar: automatic while docked, manual in its float window.
    bool m_toolbarDragAutomatic = true;
    bool m_closed = false;
    std::unique_ptr<ShopDirectory> m_ownShops;
    bool m_closeFailed = false;
    // The goods history file is there but could not be read: it is never replaced.
    bool m_historyUnreadable = false;
};

// The one main window of the run; null before it is created and after it is destroyed.
extern TfrmMain *frmMain;

// Pairs each result tab with its browser through a common tag; the first tab of a run has 1.
extern qint32 NextPageId;

// The pictures of ImageList1, by index.
QIcon ImageList1(int index);
