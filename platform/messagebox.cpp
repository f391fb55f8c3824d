#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

QMessageBox::Icon boxIcon(Messages::Icon icon)
{
    switch (icon) {
    case Messages::Icon::Information: return QMessageBox::Information;
    case Messages::Icon::Question: return QMessageBox::Question;
    case Messages::Icon::Stop: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Messages::Answer showMessageBox(const Messages::Message &message)
{
    QWidget *owner = qobject_cast<QWidget *>(message.owner);
    if (!owner)
        owner = QApplication::activeWindow();

    QMessageBox box(boxIcon(message.icon), QStringLiteral("Tendro"), message.text,
                    QMessageBox::NoButton, owner);
    switch (message.buttons) {
    case Messages::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Messages::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Messages::Buttons::YesNo:
        // A question before a destruction defaults to the harmless answer.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }

    switch (box.exec()) {
    case QMessageBox::Ok: return Messages::Answer::Ok;
    case QMessageBox::Yes: return Messages::Answer::Yes;
    case QMessageBox::No: return Messages::Answer::No;
    default: break;
    }
    return message.buttons == Messages::Buttons::YesNo ? Messages::Answer::No : Messages::Answer::Cancel;
}
