#pragma once

#include "usershops/usershop.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class ShopDirectory;

// The form for one of the user's shops. Every field is checked as it is typed; the first
// problem is shown under the fields and OK stays disabled until there is none.
class ShopEditor : public QDialog {
    Q_OBJECT

public:
    // `editing`: the index of the shop being edited, or -1 for a new one.
    ShopEditor(const ShopDirectory *shops, int editing, QWidget *parent = nullptr);

    void setShop(const UserShops::UserShop &shop);
    UserShops::UserShop shop() const;
    // The first problem of the fields as they stand; empty when there is none.
    QString problem() const;

    QLineEdit *nameEdit = nullptr;
    QComboBox *categoryBox = nullptr;
    QLineEdit *homeEdit = nullptr;
    QLineEdit *searchEdit = nullptr;
    QComboBox *charsetBox = nullptr;
    QLabel *problemLabel = nullptr;
    QDialogButtonBox *buttons = nullptr;

private:
    void recheck();

    const ShopDirectory *m_shops;
    int m_editing;
    UserShops::UserShop m_original;
};
