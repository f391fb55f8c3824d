#include "usershops/usershop.h"

#include "platform/codepage.h"
#include "search/addresses.h"

#include <QUrl>

namespace UserShops {

namespace {

bool hasControlOrSpace(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Scheme and host of an absolute web address; `what` names the address in the reason.
QString checkWebAddress(const QString &address, const QString &what)
{
    if (address.isEmpty())
        return QStringLiteral("请填写%1。").arg(what);
    if (hasControlOrSpace(address))
        return QStringLiteral("%1中不能有空格或控制字符。").arg(what);
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return QStringLiteral("%1只能以 http:// 或 https:// 开头。").arg(what);
    if (!url.isValid() || url.host().isEmpty() || !address.contains(QStringLiteral("//")))
        return QStringLiteral("%1缺少主机名（例如 www.example.com）。").arg(what);
    return {};
}

QByteArray keywordBytes(Charset charset, const QString &keyword)
{
    switch (charset) {
    case Charset::Gbk:
        return Cp936::encodeWithCharRefs(keyword);
    case Charset::Gb18030:
        return Cp936::encodeLossless(keyword);
    case Charset::Utf8:
        break;
    }
    return keyword.toUtf8();
}

} // namespace

QString charsetName(Charset charset)
{
    switch (charset) {
    case Charset::Gbk:
        return QStringLiteral("GBK");
    case Charset::Gb18030:
        return QStringLiteral("GB18030");
    case Charset::Utf8:
        break;
    }
    return QStringLiteral("UTF-8");
}

bool parseCharset(QStringView name, Charset &charset)
{
    for (const Charset c : {Charset::Utf8, Charset::Gbk, Charset::Gb18030}) {
        if (name.compare(charsetName(c), Qt::CaseInsensitive) == 0) {
            charset = c;
            return true;
        }
    }
    return false;
}

QString checkName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("请填写网店名称。");
    if (hasControl(name))
        return QStringLiteral("网店名称中不能有控制字符。");
    if (name != name.trimmed())
        return QStringLiteral("网店名称的首尾不能是空格。");
    return {};
}

QString checkCategory(const QString &category)
{
    if (category.trimmed().isEmpty())
        return QStringLiteral("请填写分类。");
    if (hasControl(category))
        return QStringLiteral("分类中不能有控制字符。");
    return {};
}

QString checkHomeAddress(const QString &address)
{
    return checkWebAddress(address, QStringLiteral("首页地址"));
}

QString checkSearchAddress(const QString &address)
{
    const int first = address.indexOf(Placeholder);
    if (first < 0)
        return QStringLiteral("搜索地址中要有 %s，标出关键词的位置。");
    if (address.indexOf(Placeholder, first + 1) >= 0)
        return QStringLiteral("搜索地址中只能有一个 %s。");
    // The placeholder stands for an ordinary word while the rest is checked.
    QString sample = address;
    sample.replace(first, Placeholder.size(), QStringLiteral("tendrokeyword"));
    if (const QString reason = checkWebAddress(sample, QStringLiteral("搜索地址")); !reason.isEmpty())
        return reason;
    const QUrl url(sample, QUrl::StrictMode);
    if (url.host().contains(u"tendrokeyword") || url.userInfo().contains(u"tendrokeyword")
        || url.scheme().contains(u"tendrokeyword"))
        return QStringLiteral("%s 只能在地址的路径或查询部分中。");
    return {};
}

QString checkShop(const UserShop &shop)
{
    for (const QString &reason : {checkName(shop.name), checkCategory(shop.category),
                                  checkHomeAddress(shop.homeUrl), checkSearchAddress(shop.searchUrl)}) {
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

QString searchAddress(const UserShop &shop, const QString &keyword)
{
    const int at = shop.searchUrl.indexOf(Placeholder);
    if (at < 0)
        return shop.searchUrl;
    QByteArray escaped = EncodeKeyword(keywordBytes(shop.charset, keyword));
    const int query = shop.searchUrl.indexOf(QLatin1Char('?'));
    const int fragment = shop.searchUrl.indexOf(QLatin1Char('#'));
    const bool inPath = (query < 0 || at < query) && (fragment < 0 || at < fragment);
    // A literal "+" is escaped as %2B, so every "+" left stands for a space.
    if (inPath)
        escaped.replace("+", "%20");
    QString address = shop.searchUrl;
    address.replace(at, Placeholder.size(), QString::fromLatin1(escaped));
    return address;
}

} // namespace UserShops
