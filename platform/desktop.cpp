#include "platform/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include <utility>

namespace Desktop {

namespace {

OpenUrlHandler &currentHandler()
{
    static OpenUrlHandler handler;
    return handler;
}

void openWithDesktop(const QString &address)
{
    // Shop addresses carry a second, unescaped address in their query; the tolerant parser
    // keeps such a query as it stands.
    const QUrl url = QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(address)
                                                   : QUrl(address, QUrl::TolerantMode);
    QDesktopServices::openUrl(url);
}

} // namespace

OpenUrlHandler setOpenUrlHandler(OpenUrlHandler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

void openUrl(const QString &address)
{
    if (const OpenUrlHandler &handler = currentHandler())
        handler(address);
    else
        openWithDesktop(address);
}

} // namespace Desktop
