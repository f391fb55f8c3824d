#include "platform/errors.h"

#include "platform/codepage.h"
#include "platform/messages.h"

TendroError::TendroError(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{
}

QString generalErrorText(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Compare in the 8-bit character set: every byte of a Chinese character is above 0x7F,
    // so a text ending in one gets its full stop like one ending in a letter.
    const QByteArray bytes = Cp936::encodeLossless(QStringView(text).right(1));
    if (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) > static_cast<unsigned char>('.'))
        return text + QLatin1Char('.');
    return text;
}

QString exceptionText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const TendroError *>(&error))
        return own->text();
    return QString::fromLocal8Bit(error.what());
}

void showGeneralError(const QString &text)
{
    Messages::show({nullptr, generalErrorText(text), Messages::Icon::Stop, Messages::Buttons::Ok});
}
