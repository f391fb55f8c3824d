#include "ledger/passworddialog.h"

#include "platform/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(Mode mode, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(mode == Mode::Ask ? QStringLiteral("Tendro - 输入密码") : QStringLiteral("Tendro - 设置密码"));
    lblPrompt = new QLabel(mode == Mode::Ask ? QStringLiteral("购物纪录设有密码，请输入密码：")
                                             : QStringLiteral("请输入新密码。留空则恢复为默认密码。"),
                           this);
    lblPrompt->setWordWrap(true);
    EdtPassword = new QLineEdit(this);
    EdtPassword->setObjectName(QStringLiteral("EdtPassword"));
    EdtPassword->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("密码："), EdtPassword);
    if (mode == Mode::Choose) {
        EdtRepeat = new QLineEdit(this);
        EdtRepeat->setObjectName(QStringLiteral("EdtRepeat"));
        EdtRepeat->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("再输入一次："), EdtRepeat);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BtnOk = buttons->button(QDialogButtonBox::Ok);
    BtnOk->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(320);
    EdtPassword->setFocus();
}

QString PasswordDialog::password() const
{
    return EdtPassword->text();
}

void PasswordDialog::accept()
{
    if (m_mode == Mode::Choose && EdtPassword->text() != EdtRepeat->text()) {
        Messages::information(this, QStringLiteral("两次输入的密码不一样，请重新输入。"));
        EdtRepeat->clear();
        EdtRepeat->setFocus();
        return;
    }
    if (m_mode == Mode::Ask && EdtPassword->text().isEmpty())
        return;
    QDialog::accept();
}
