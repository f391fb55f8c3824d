#include "prices/shophost.h"

#include <QUrl>

namespace {

QString bareHost(QString host)
{
    host = host.trimmed().toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host;
}

} // namespace

namespace ShopHost {

bool belongsTo(const QString &pageHost, const QString &shopAddress)
{
    const QString page = bareHost(pageHost);
    const QString shop = bareHost(QUrl::fromUserInput(shopAddress.trimmed()).host());
    if (page.isEmpty() || shop.isEmpty())
        return false;
    return page == shop || page.endsWith(QLatin1Char('.') + shop);
}

} // namespace ShopHost
