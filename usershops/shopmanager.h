#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class ShopDirectory;

// The manager of the user's own shops: add, edit, remove and try them, import and export
// them, add shops from the list of current shops, and hide or show the catalogue's shops.
// Every change goes to the shop directory, which keeps the file.
class ShopManager : public QDialog {
    Q_OBJECT

public:
    explicit ShopManager(ShopDirectory *shops, QWidget *parent = nullptr);

    // --- commands
    void addClick();
    void editClick();
    void removeClick();
    void tryClick();
    void importClick();
    void exportClick();
    void addCurrentClick();
    void showAllClick();

    // Asks where to read or write a shop list; tests answer without a file dialog.
    std::function<QString(bool save)> askFileName;

    QTabWidget *pages = nullptr;
    QTreeWidget *ownList = nullptr;
    QTreeWidget *builtInList = nullptr;
    QTreeWidget *currentList = nullptr;
    QLineEdit *sampleEdit = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *tryButton = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *addCurrentButton = nullptr;
    QPushButton *showAllButton = nullptr;

signals:
    // "试一下": open `address` in a result tab captioned `caption`.
    void tryRequested(const QString &caption, const QString &address);

private:
    QWidget *createOwnPage();
    QWidget *createBuiltInPage();
    QWidget *createCurrentPage();
    void fillOwnList();
    void fillBuiltInList();
    void fillCurrentList();
    void updateButtons();
    int selectedOwnShop() const;
    // Shows the reason of a refused or unsaved change; true when there was none.
    bool report(const QString &reason);

    ShopDirectory *m_shops;
    bool m_filling = false;
};
