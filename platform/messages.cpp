#include "platform/messages.h"

#include <utility>

namespace Messages {

namespace {
Handler &currentHandler()
{
    static Handler handler;
    return handler;
}
} // namespace

Handler setHandler(Handler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

Answer show(const Message &message)
{
    if (const Handler &handler = currentHandler())
        return handler(message);
    switch (message.buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    }
    return Answer::Cancel;
}

void information(QObject *owner, const QString &text)
{
    show({owner, text, Icon::Information, Buttons::Ok});
}

bool askYesNo(QObject *owner, const QString &text)
{
    return show({owner, text, Icon::Question, Buttons::YesNo}) == Answer::Yes;
}

bool askOkCancel(QObject *owner, const QString &text)
{
    return show({owner, text, Icon::Question, Buttons::OkCancel}) == Answer::Ok;
}

} // namespace Messages
