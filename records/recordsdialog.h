#pragma once

#include <QDialog>

// Placeholder until the records dialog lands.
class TfrmShopping : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShopping(QWidget *parent = nullptr);
};

extern TfrmShopping *frmShopping;
