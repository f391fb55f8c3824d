#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the purchase database's password, or for a new one typed twice.
class PasswordDialog : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Ask, Choose };
    explicit PasswordDialog(Mode mode, QWidget *parent = nullptr);

    QString password() const;

    QLabel *lblPrompt = nullptr;
    QLineEdit *EdtPassword = nullptr;
    QLineEdit *EdtRepeat = nullptr;  // Choose only
    QPushButton *BtnOk = nullptr;

    void accept() override;

private:
    Mode m_mode;
};
