#include "usershops/currentshops.h"

#include "usershops/shopfile.h"

#include <QFile>

static void initCurrentShopsResource()
{
    // The list is compiled into a static library, where the linker would drop it unless it is
    // registered explicitly.
    Q_INIT_RESOURCE(currentshops);
}

namespace UserShops {

QList<UserShop> currentShops()
{
    initCurrentShopsResource();
    QFile file(QStringLiteral(":/usershops/currentshops.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    ShopFile parsed;
    ParseError error;
    if (!parseShopFile(file.readAll(), parsed, error))
        return {};
    return parsed.shops;
}

} // namespace UserShops
