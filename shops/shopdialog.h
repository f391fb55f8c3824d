#pragma once

#include <QDialog>
#include <QList>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTreeWidgetItem;
class ShopDirectory;
class ShopNode;
class ShopTree;

// The modal dialog in which the user chooses the shops of a search (a tree of categories and
// shops with a tick box on every node) or, on its second tab, the music engines. Created once
// after the catalogue has been filled; its ticks, selection, tab and count line carry over from
// one showing to the next. Confirming writes SelectedShops and MusicMode, or the engines'
// Selected flags.
class TfrmShop : public QDialog {
    Q_OBJECT

public:
    explicit TfrmShop(QWidget *parent = nullptr);
    // With `shops`, hidden catalogue rows stay out of the tree and the user's own shops join
    // it under their categories, after the catalogue's rows.
    TfrmShop(ShopDirectory *shops, QWidget *parent);

    ShopDirectory *shopDirectory() const { return m_shops; }
    // The shops whose nodes are ticked, in tree order: what confirming would choose.
    QList<int> TickedShops() const;
    // Ticks exactly `shops` (and their categories), as clicks on their boxes would, without
    // confirming.
    void TickShops(const QList<int> &shops);
    // Builds the shop tree again after shops were added, changed, hidden or shown; ticks and
    // the selected shop stay where their shops still are.
    void RebuildShopTree();
    // Index of the shop a shop node stands for, or -1.
    int NodeShop(const QTreeWidgetItem *node) const;

    // Makes the same choice as ticking exactly `shopRows` (catalogue indexes) on the shop tab,
    // or every music engine on the music tab when `music` is true, and confirming.
    void ApplyChoice(const QList<int> &shopRows, bool music);

    // --- handlers
    void FormCreate();
    // Runs after the tree has processed the press.
    void TreeView1MouseDown(Qt::MouseButton button, const QPoint &pos);
    void TabSet1Change(int newTab);
    void BitBtn1Click();
    void PopupMenu1Popup();
    void mnuBrowseClick();

    // --- ticks of tree nodes
    static bool IsNodeChecked(const QTreeWidgetItem *node);
    static bool SetNodeChecked(QTreeWidgetItem *node, bool checked);
    static void SetSubtreeChecked(QTreeWidgetItem *node, bool checked);
    static void CheckAncestors(QTreeWidgetItem *node);
    static void UncheckAncestors(QTreeWidgetItem *node);

    // --- layout (names of the window layout)
    QStackedWidget *Notebook1 = nullptr;
    ShopTree *TreeView1 = nullptr;
    QListWidget *ChkLstMusic = nullptr;
    QTabBar *TabSet1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *mnuBrowse = nullptr;

signals:
    // The user confirmed a choice with the OK button.
    void choiceConfirmed();
    // The shop tree was built anew.
    void treeRebuilt();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateLayout();
    void ConnectCommands();
    void AddShopNode(int row);
    void AddUserShopNode(int index);
    void AddNode(const QString &category, const QString &name, const QString &homeUrl,
                 const QString &searchUrl, int index);
    void FillShopTree();
    QTreeWidgetItem *FindCategory(const QString &category) const;
    int CountTickedShops() const;
    void ShowShopCount();
    void ConfirmMusic();
    void ConfirmShops();
    void ShowTreePopup(const QPoint &pos);
    ShopNode *SelectedShopNode() const;

    ShopDirectory *m_shops = nullptr;
};

extern TfrmShop *frmShop;
