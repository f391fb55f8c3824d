#include "search/catalogue.h"

#include "search/hosts.h"

#include <iterator>

QList<TEShop> ShopCatalogue;
QList<TMusicEngine> MusicEngines;

namespace {

// The partner redirects serve as search addresses (rows 1 and 33) and as the shop tree's
// browse addresses, so both uses share these heads.
constexpr const char16_t *DangdangTransfer = u"/transfer/transfer.aspx?from=J-6705518&backurl=";
constexpr const char16_t *RedbabyRedirect = u"/Union/Redirect.aspx?Source=95312&Url=";
constexpr int DangdangRow = 1;
constexpr int RedbabyRow = 33;

struct Row {
    const char16_t *category;
    const char16_t *name;
    char charset;
    const char16_t *searchPath; // after the search host; or a listing marker
    const char16_t *homePath;   // after the home host; empty for the host alone
    // A redirect row's search path ends in a parameter whose value is a second, plain-text
    // address; the keyword then becomes the value of that address's last parameter.
    const char16_t *nestedPath = nullptr;
    const char16_t *nestedHost = nullptr; // nullptr: the home host
};

// Hosts come from search/hosts.h, row by row.
const Row Rows[] = {
    {u"网上商城", u"卓越亚马逊", 'U', u"/search/search.asp?source=net18&searchWord=", u""},
    {u"网上商城", u"当当", 'G', DangdangTransfer, u"", u"/search.aspx?key=", Hosts::DangdangResult},
    {u"网上商城", u"CCTV购物频道", 'G', u"/artsearch.do?key=", u"/mall/index.shtml"},
    {u"网上商城", u"八佰拜", 'G',
     u"/cgi-bin/op/op_merch_search.cgi?manu_code=&begin_price=&end_price&key_word=", u""},
    {u"网上商城", u"新浪商城", 'G', u"/srh/newsearchlist.aspx?word=", u"/"},
    {u"网上商城", u"No5时尚广场", 'G', u"/goodssearch.asp?Keyword=", u"/"},
    {u"网络拍卖", u"淘宝", 'G', u"/browse/search_auction.htm?at_topsearch=0&q=", u""},
    {u"网上书店", u"互动出版网", 'G', u"/search/power_search/power_search.aspx?key1=", u""},
    {u"电脑数码", u"神州数码 享购网", 'G', u"2URL", u""},
    {u"网上书店", u"蔚蓝网络书店", 'U', u"/search.aspx?index=1&q=", u"/"},
    {u"网上书店", u"中国理论图书网", 'G', u"/search/search_new.asp?action=1&searchkey=", u""},
    {u"数卡商店", u"联合购买网", 'G', u"/productsearch.aspx?SSID=1&TypeID=&SearchKey=", u""},
    {u"数卡商店", u"云网", 'G', u"/help/searchproducts.asp?sTxt=", u"/"},
    {u"音像制品", u"音像商务网", 'G', u"/search.php?searchid=0&searchtype=name&searchkey=", u"/"},
    {u"电脑数码", u"新蛋网", 'G', u"/Products/ProductQuery.aspx?searchtype=whole&keyword=", u""},
    {u"网络拍卖", u"阿里巴巴", 'G',
     u"/search/offer_search.htm?do=true&doSearchNews=true&catcount=10&keywords=", u"/"},
    {u"网上商城", u"TVSN电视购物", 'G', u"/search/searchresult.aspx?keywords=", u"/"},
    {u"网络拍卖", u"拍拍网", 'G',
     u"/cgi-bin/comm_search?keywordtype=&searchType=goods&sClassid=&KeyWord=", u""},
    {u"网络拍卖", u"易趣网", 'U', u"1URL", u""},
    {u"网上商城", u"国美电器", 'G', u"/mall/searchok.jsp?Cid=70&Type=1&AreaSearch=&Keyword=", u""},
    {u"台湾网店", u"全买网", 'U', u"/search/search.asp?search_type=i&search_string=", u"/"},
    {u"美国购物", u"Amazon(亚马逊)", 'W',
     u"/s/ref=br_ss_hs/102-3307585-9946541?platform=gurupa&url=index%3Dblended&keywords=", u""},
    {u"美国购物", u"ebay", 'W', u"/search/search.dll?from=R40&satitle=", u""},
    {u"网上药店", u"北京京卫大药房网", 'U', u"/search.php?keywords=", u""},
    {u"网上书店", u"大洋网", 'G',
     u"/index.php?module=product&app=product&action=search&type=0&text=", u""},
    {u"网上书店", u"北京图书大厦", 'G',
     u"/search/result.php?catalog=1&bookterm=bk_name&medterm=bk_name&stype=&skey=", u""},
    {u"网上商城", u"D1便利网", 'G', u"/index.aspx?com=0&r=1&query=", u""},
    {u"网上药店", u"上海药房网", 'G', u"/index.php/mall/products?searchtype=1&keys=", u""},
    {u"网上药店", u"金象大药房", 'G',
     u"/product/search.aspx?searchtype=productname&producttype=0&searchword=", u""},
    {u"网上药店", u"盛生药房网", 'U', u"/commonSearch.do?commonStr=", u""},
    {u"电脑数码", u"京东商城", 'G', u"/Search?keyword=", u""},
    {u"网上商城", u"民生银行网上商城", 'U', u"/SearchManage/SearchList.aspx?key=", u""},
    {u"网络拍卖", u"百度有啊", 'G', u"/search/s?search_domain=1&category=0&keyword=", u""},
    {u"网上商城", u"红孩子", 'G', RedbabyRedirect, u"", u"/Product/Product_TSearch.aspx?ProductName="},
    {u"电脑数码", u"易迅网", 'G', u"/Items/ItemQuery.aspx?Type=All&Cat=0&Key=", u""},
    {u"Google购物搜索", u"Google购物中文搜索", 'U', u"/products?q=", u"/gouwu"},
    {u"Google购物搜索", u"英文_Google_Product_Search ", 'U', u"/products?aq=f&q=", u"/products"},
    {u"网上商城", u"麦考林-麦网", 'U', u"/Style/StyleSearch.aspx?QuickSearchType=a&QuickKeyword=", u""},
};

static_assert(std::size(Rows) == std::size(Hosts::ShopHosts), "one host entry per catalogue row");

struct Engine {
    const char16_t *name;
    const char16_t *host;
    const char16_t *searchPath;
};

const Engine Engines[] = {
    {u"雅虎音乐", Hosts::YahooMusic,
     u"/search?pid=ysearch&mimetype=all&source=ysearch_music_result_topsearch&p="},
    {u"百度音乐", Hosts::BaiduMusic, u"/m?f=ms&tn=baidump3&ct=134217728&lf=&rn=&lm=-1&word="},
};

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

QString address(const char16_t *host, const char16_t *path)
{
    return QStringLiteral("http://") + text(host) + text(path);
}

bool isListingMarker(const char16_t *path)
{
    return QStringView(path) == u"1URL" || QStringView(path) == u"2URL";
}

TEShop shopOf(const Row &row, const Hosts::Shop &hosts)
{
    TEShop shop;
    shop.Category = text(row.category);
    shop.Name = text(row.name);
    shop.HomeUrl = address(hosts.home, row.homePath);
    if (isListingMarker(row.searchPath))
        shop.SearchUrl = text(row.searchPath);
    else
        shop.SearchUrl = address(hosts.search ? hosts.search : hosts.home, row.searchPath);
    if (row.nestedPath)
        shop.SearchUrl += address(row.nestedHost ? row.nestedHost : hosts.home, row.nestedPath);
    shop.Charset = row.charset;
    return shop;
}

} // namespace

void FillCatalogue()
{
    ShopCatalogue.clear();
    for (std::size_t i = 0; i < std::size(Rows); ++i)
        ShopCatalogue.append(shopOf(Rows[i], Hosts::ShopHosts[i]));

    MusicEngines.clear();
    for (const Engine &engine : Engines)
        MusicEngines.append({text(engine.name), address(engine.host, u""),
                             address(engine.host, engine.searchPath), true});
}

int FindShop(const QString &name)
{
    for (qsizetype i = 0; i < ShopCatalogue.size(); ++i) {
        if (ShopCatalogue.at(i).Name == name)
            return int(i);
    }
    return -1;
}

QString PartnerEntryAddress(const QString &homeUrl)
{
    QString result = homeUrl;
    if (result.contains(QStringView(Hosts::DangdangDomain)))
        result = address(Hosts::ShopHosts[DangdangRow].search, DangdangTransfer) + result;
    if (result.contains(QStringView(Hosts::RedbabyDomain)))
        result = address(Hosts::ShopHosts[RedbabyRow].home, RedbabyRedirect) + result;
    return result;
}
