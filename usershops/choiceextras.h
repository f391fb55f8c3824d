#pragma once

#include <QObject>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class ShopDirectory;
class TfrmShop;

// What the shop selection dialog offers beyond its own commands, all from its tree's popup
// menu so that its layout stays as it is: the last confirmed choice applied again, named
// sets of shops or music engines, a filter box over the tree, hiding a catalogue shop, and
// the shop manager. The dialog's confirmations are remembered as the last choice.
class ShopDialogExtras : public QObject {
    Q_OBJECT

public:
    // `openManager` opens the shop manager over the dialog.
    ShopDialogExtras(TfrmShop *dialog, std::function<void()> openManager);

    // --- commands
    void applyLastClick();
    void applySet(const QString &name);
    void saveSetClick();
    void removeSet(const QString &name);
    void filterClick(bool on);
    void hideShopClick();
    void showHiddenClick();

    QAction *mnuApplyLast = nullptr;
    QMenu *mnuSets = nullptr;
    QAction *mnuSaveSet = nullptr;
    QMenu *mnuRemoveSet = nullptr;
    QAction *mnuFilter = nullptr;
    QAction *mnuHideShop = nullptr;
    QAction *mnuShowHidden = nullptr;
    QAction *mnuManager = nullptr;
    QLineEdit *filterEdit = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMenu();
    void fillSetMenus();
    void applyChoice(bool music, const QStringList &items, const QString &setName);
    void rememberConfirmed();
    void applyFilter();
    QStringList currentItems(bool music) const;

    TfrmShop *m_dialog;
    ShopDirectory *m_shops;
    std::function<void()> m_openManager;
};
