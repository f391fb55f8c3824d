#pragma once

#include "platform/messages.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Answers every message without a modal loop and keeps what was shown.
class MessageLog {
public:
    MessageLog()
    {
        m_previous = Messages::setHandler([this](const Messages::Message &message) {
            shown.append(message);
            if (message.buttons == Messages::Buttons::YesNo)
                return answerYes ? Messages::Answer::Yes : Messages::Answer::No;
            return Messages::Answer::Ok;
        });
    }
    ~MessageLog() { Messages::setHandler(m_previous); }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList texts() const
    {
        QStringList result;
        for (const Messages::Message &message : shown)
            result.append(message.text);
        return result;
    }

    QList<Messages::Message> shown;
    bool answerYes = false;

private:
    Messages::Handler m_previous;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}
