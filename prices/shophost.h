#pragma once

#include <QString>

namespace ShopHost {

// Whether a page at `pageHost` belongs to the shop whose address is `shopAddress` (as the user
// typed it, with or without "http://"): the same host, or a host of the shop's domain
// ("search.jd.test" for "www.jd.test"). Letter case and a leading "www." do not count.
bool belongsTo(const QString &pageHost, const QString &shopAddress);

} // namespace ShopHost
