#pragma once

#include <QString>

#include <functional>

class QObject;

// Every modal message of the program goes through this seam. The program installs a handler
// that shows a message box captioned with the application title; tests install one that
// answers without a modal loop.
namespace Messages {

enum class Icon { Information, Question, Stop };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

struct Message {
    QObject *owner = nullptr;  // the window the box belongs to; null for the application window
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
};

using Handler = std::function<Answer(const Message &)>;

// Replaces the handler; returns the previous one. Without a handler every question is
// answered with its cautious choice (Cancel or No) and nothing is shown.
Handler setHandler(Handler handler);

Answer show(const Message &message);

// Information icon, one OK button.
void information(QObject *owner, const QString &text);
// Question icon, Yes and No with No as default; true when the answer is Yes.
bool askYesNo(QObject *owner, const QString &text);
// Question icon, OK and Cancel; true when the answer is OK.
bool askOkCancel(QObject *owner, const QString &text);

} // namespace Messages
