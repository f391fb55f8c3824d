#pragma once

#include <QDialog>
#include <QList>

// Placeholder until the shop selection dialog lands.
class TfrmShop : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShop(QWidget *parent = nullptr);
    // Makes the same choice as ticking exactly `shopRows` (catalogue indexes) on the shop tab,
    // or every music engine on the music tab when `music` is true, and confirming.
    void ApplyChoice(const QList<int> &shopRows, bool music);
};

extern TfrmShop *frmShop;
