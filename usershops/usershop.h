#pragma once

#include <QString>

// A shop the user added: a name, a category, a home address and a search address in which
// "%s" marks where the keyword goes.
namespace UserShops {

// How the keyword is encoded for a shop before it is escaped.
enum class Charset { Utf8, Gbk, Gb18030 };

struct UserShop {
    QString name;
    QString category;
    QString homeUrl;
    QString searchUrl; // holds "%s" exactly once, in the path or in the query
    Charset charset = Charset::Utf8;
    // Where the form of the search address is documented and the day it was last checked;
    // kept for shops taken from the list of current shops, empty for the user's own.
    QString source;
    QString checked;

    bool operator==(const UserShop &) const = default;
};

inline constexpr QStringView Placeholder = u"%s";

// "UTF-8", "GBK", "GB18030": the names the file and the manager use.
QString charsetName(Charset charset);
// Case-insensitive; false for any other name.
bool parseCharset(QStringView name, Charset &charset);

// Each check returns an empty text when the value is acceptable, else the reason in Chinese.
QString checkName(const QString &name);
QString checkCategory(const QString &category);
QString checkHomeAddress(const QString &address);
QString checkSearchAddress(const QString &address);
// All four above, the first reason found.
QString checkShop(const UserShop &shop);

// The address of the shop's result page for `keyword` (as typed, never trimmed): the keyword
// in the shop's charset, escaped, in place of the placeholder. In the query a space becomes
// "+", in the path "%20"; a character GBK cannot hold travels as a numeric character
// reference, as with the built-in GBK rows.
QString searchAddress(const UserShop &shop, const QString &keyword);

} // namespace UserShops
