/*
 * Builds the benchmark's synthetic shop pages and their assets from a seed. A Page object fills
 * one byte buffer section by section, drawing every random choice from a single QRandomGenerator
 * seeded by the caller, while commonScript, productPicture and logo each seed a generator of their
 * own. The draws happen in a fixed order, so the same seed and keyword give identical bytes, and
 * adding, removing or reordering any pick shifts every later value. The page refers to its assets
 * by fixed paths, and its inline script calls the money, hover and remember functions that
 * commonScript returns as shop.
 */
#include "pagegenerator.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStringList>

#include <cmath>

namespace PageGenerator {
namespace {

// Word lists that pick() chooses from. Each one is non-empty, which pick(const QStringList &)
// relies on, since it draws an index below the list's size; the sidebar also lists every brand in
// order.
const QStringList Brands = {
    QStringLiteral("索尼"), QStringLiteral("三星"), QStringLiteral("爱国者"), QStringLiteral("纽曼"),
    QStringLiteral("魅族"), QStringLiteral("飞利浦"), QStringLiteral("昂达"), QStringLiteral("蓝魔"),
    QStringLiteral("台电"), QStringLiteral("艾利和"), QStringLiteral("歌美"), QStringLiteral("创新"),
    QStringLiteral("联想"), QStringLiteral("清华紫光"), QStringLiteral("万利达"), QStringLiteral("现代"),
};
// Features also label the header links, the footer links and every detail box cell, so this list
// is drawn from far more often than the others.
const QStringList Features = {
    QStringLiteral("4GB"), QStringLiteral("8GB"), QStringLiteral("16GB"), QStringLiteral("触摸屏"),
    QStringLiteral("无损音质"), QStringLiteral("超长待机"), QStringLiteral("FM收音"), QStringLiteral("录音"),
    QStringLiteral("视频播放"), QStringLiteral("电子书"), QStringLiteral("插卡扩展"), QStringLiteral("蓝牙"),
    QStringLiteral("2.4英寸大屏"), QStringLiteral("金属外壳"), QStringLiteral("超薄"), QStringLiteral("防水"),
};
const QStringList Colours = {
    QStringLiteral("黑色"), QStringLiteral("白色"), QStringLiteral("银色"), QStringLiteral("红色"),
    QStringLiteral("粉色"), QStringLiteral("蓝色"),
};
const QStringList Sellers = {
    QStringLiteral("数码专营店"), QStringLiteral("旗舰店"), QStringLiteral("电器城"), QStringLiteral("精品小店"),
    QStringLiteral("官方直销"), QStringLiteral("批发中心"),
};
const QStringList Cities = {
    QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("广州"), QStringLiteral("深圳"),
    QStringLiteral("杭州"), QStringLiteral("成都"), QStringLiteral("南京"), QStringLiteral("武汉"),
};
// Fixed text repeated in every item's description, so each page carries it once per item.
const QString Blurb = QStringLiteral(
    "正品行货，全国联保，支持七天无理由退换货。精选优质元器件，音质清晰饱满，低音浑厚，"
    "操作简便，界面美观。附赠耳机、数据线与保护套，购买即送会员积分，积分可抵现金使用。");

// Number of products per page. Only the first PicturesPerPage of them get an img tag; the rest get
// an empty placeholder div.
constexpr int ItemsPerPage = 100;
// Count of generated ".m<i> .c<j>" rules. Items use class m<index % StyleRules>, so with 100 items
// only m0 to m99 match an item.
constexpr int StyleRules = 500;
// Number of filler functions, f0 to f<n-1>, written into the common script.
constexpr int SharedFunctions = 120;

// HTML-escapes the text and encodes it as UTF-8. Every shop name, keyword and list entry goes
// through it, so markup characters in a keyword stay plain text.
QByteArray esc(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// One-shot builder for a result page. m_out is never cleared, so each Page serves a single make()
// call.
class Page {
public:
    Page(const QString &shop, const QString &keyword, quint32 seed)
        : m_shop(shop)
        , m_keyword(keyword)
        , m_random(seed)
    {
    }

    // The order of these calls fixes the order of random draws. list() must run before
    // pageScript(), because item() fills the m_prices that the script prints.
    QByteArray make()
    {
        // Reserves about 240 KiB up front, so the many small appends rarely reallocate.
        m_out.reserve(240 * 1024);
        m_out += "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">\n<title>"
            + esc(m_keyword) + " - " + esc(m_shop) + " 搜索结果</title>\n";
        style();
        m_out += "<script src=\"/js/common.js\"></script>\n</head>\n<body>\n";
        header();
        m_out += "<div id=\"main\">\n";
        sidebar();
        list();
        m_out += "</div>\n";
        footer();
        pageScript();
        m_out += "</body></html>\n";
        return m_out;
    }

private:
    // Returns a value in [0, bound) from the page's generator. Every call advances the generator,
    // which is what keeps all later draws in step for a given seed.
    int pick(int bound) { return int(m_random.bounded(bound)); }
    const QString &pick(const QStringList &list) { return list.at(pick(int(list.size()))); }

    void style()
    {
        m_out += "<style>\n"
                 "body{margin:0;font:12px/1.5 \"宋体\",sans-serif;color:#333;background:#fff}\n"
                 "a{color:#1a4c8c;text-decoration:none}a:hover{color:#c00;text-decoration:underline}\n"
                 "#hd{height:90px;border-bottom:2px solid #e4393c}#hd .logo{float:left;margin:12px}\n"
                 "#main{width:980px;margin:0 auto;overflow:hidden}\n"
                 "#side{float:left;width:190px}#list{float:right;width:780px}\n"
                 ".item{float:left;width:180px;height:300px;margin:6px;padding:4px;border:1px solid #eee}\n"
                 ".item:hover{border-color:#e4393c;box-shadow:0 0 4px #ccc}\n"
                 ".item .pic{width:160px;height:160px;background:#f4f4f4 linear-gradient(#fafafa,#e8e8e8)}\n"
                 ".price{color:#e4393c;font:bold 14px Arial}.seller{color:#999}\n"
                 ".stars span{display:inline-block;width:10px;height:10px;background:#fc0;margin-right:1px}\n";
        for (int i = 0; i < StyleRules; ++i) {
            // Each rule gets a random margin of 0-11px, a padding of 0-7px and two colours. Adding
            // 0x100000 to a draw below 0xeffff keeps the text colour at six hex digits (100000 to
            // 1efffe). Adding 0x100 to a draw below 0xeff keeps the border colour at three digits
            // (100 to ffe).
            m_out += ".m" + QByteArray::number(i) + " .c" + QByteArray::number(pick(40)) + "{margin:"
                + QByteArray::number(pick(12)) + "px " + QByteArray::number(pick(12)) + "px;padding:"
                + QByteArray::number(pick(8)) + "px;color:#" + QByteArray::number(0x100000 + pick(0xeffff), 16)
                + ";border-bottom:1px dotted #" + QByteArray::number(0x100 + pick(0xeff), 16) + "}\n";
        }
        m_out += "</style>\n";
    }

    void header()
    {
        // The declared 180x50 size matches the PNG that logo() draws, and the search form echoes
        // the escaped keyword back.
        m_out += "<div id=\"hd\"><a class=\"logo\" href=\"/\"><img src=\"/img/logo.png\" width=\"180\" height=\"50\" alt=\""
            + esc(m_shop) + "\"></a>\n<form action=\"/search\" method=\"get\"><input name=\"q\" value=\""
            + esc(m_keyword) + "\"><button>搜索</button></form>\n<ul class=\"nav\">";
        // 24 category links, each labelled with a random feature.
        for (int i = 0; i < 24; ++i)
            m_out += "<li><a href=\"/cat/" + QByteArray::number(i) + "\">" + esc(pick(Features)) + "</a></li>";
        m_out += "</ul></div>\n";
    }

    void sidebar()
    {
        m_out += "<div id=\"side\"><h3>品牌</h3><ul>";
        for (const QString &brand : Brands)
            m_out += "<li><a href=\"/brand/" + esc(brand) + "\">" + esc(brand) + "</a> ("
                + QByteArray::number(1 + pick(400)) + ")</li>";
        m_out += "</ul><h3>价格</h3><ul>";
        // Ten fixed price bands: 0-199, 200-399, and so on up to 1800-1999.
        for (int low = 0; low < 2000; low += 200)
            m_out += "<li><a href=\"/price/" + QByteArray::number(low) + "\">" + QByteArray::number(low) + "-"
                + QByteArray::number(low + 199) + "元</a></li>";
        m_out += "</ul></div>\n";
    }

    void list()
    {
        m_out += "<div id=\"list\"><div class=\"sort\">排序：<a href=\"#\" data-sort=\"price\">价格</a> "
                 "<a href=\"#\" data-sort=\"sales\">销量</a> <a href=\"#\" data-sort=\"rating\">信用</a></div>\n<ul>\n";
        for (int i = 0; i < ItemsPerPage; ++i)
            item(i);
        m_out += "</ul>\n<div class=\"pages\">";
        for (int p = 1; p <= 10; ++p)
            m_out += "<a href=\"?page=" + QByteArray::number(p) + "\">" + QByteArray::number(p) + "</a> ";
        m_out += "</div></div>\n";
    }

    void item(int index)
    {
        // The two features are drawn separately, so a title can repeat one.
        const QString title = pick(Brands) + QLatin1Char(' ') + m_keyword + QLatin1Char(' ') + pick(Features)
            + QLatin1Char(' ') + pick(Features) + QLatin1Char(' ') + pick(Colours);
        // Prices run from 99 to 1898, and each one is also kept in m_prices for the page script.
        const int price = 99 + pick(1800);
        // A six-digit id from 100000 to 999999, reused in every link of the item. Ids are drawn
        // independently, so two items can share one.
        const QByteArray id = QByteArray::number(100000 + pick(900000));
        m_prices << price;
        m_out += "<li class=\"item m" + QByteArray::number(index % StyleRules) + "\" data-id=\"" + id
            + "\" data-price=\"" + QByteArray::number(price) + "\">\n<a href=\"/item/" + id + ".html\" title=\""
            + esc(title) + "\">";
        // Only the first PicturesPerPage items ask for a picture, from /img/p0.jpg onward,
        // matching the pictures the server holds per host. The .jpg name stays the same even when
        // productPicture falls back to PNG.
        if (index < PicturesPerPage)
            m_out += "<img class=\"pic\" src=\"/img/p" + QByteArray::number(index) + ".jpg\" width=\"160\" height=\"160\" alt=\"\">";
        else
            m_out += "<div class=\"pic\"></div>";
        m_out += "</a>\n<p class=\"title c" + QByteArray::number(pick(40)) + "\"><a href=\"/item/" + id + ".html\">"
            + esc(title) + "</a></p>\n<p class=\"price\">¥" + QByteArray::number(price) + ".00</p>\n"
            + "<p class=\"seller\">" + esc(pick(Cities)) + " " + esc(pick(Brands) + pick(Sellers)) + "</p>\n"
            + "<p class=\"stars\">";
        // Draws 0 to 4 and counts down to zero inclusive, so an item shows 1 to 5 stars; a draw of
        // 2 gives three spans.
        for (int s = pick(5); s >= 0; --s)
            m_out += "<span></span>";
        m_out += "</p>\n<p class=\"desc\">" + esc(Blurb) + esc(pick(Features) + QStringLiteral("，") + pick(Features))
            + "。月销量 " + QByteArray::number(pick(3000)) + " 件，评价 " + QByteArray::number(pick(900))
            + " 条。</p>\n";
        // Every item gets its own detail table and promo line, so this box accounts for a large
        // share of the list's draws and bytes.
        detailBox();
        m_out += "<p class=\"ops\"><a href=\"/cart/add?id=" + id + "\">加入购物车</a> | <a href=\"/fav/"
            + id + "\">收藏</a> | <a href=\"/compare/" + id + "\">对比</a></p>\n</li>\n";
    }

    // The hidden detail box that opens when the pointer rests on a product.
    void detailBox()
    {
        // Six row labels shared across calls; each row gets two random features.
        static const QStringList names = {QStringLiteral("容量"), QStringLiteral("屏幕"), QStringLiteral("电池"),
                                          QStringLiteral("接口"), QStringLiteral("格式"), QStringLiteral("保修")};
        m_out += "<table class=\"details\" style=\"display:none\">";
        for (const QString &name : names)
            m_out += "<tr><th>" + esc(name) + "</th><td>" + esc(pick(Features)) + " / " + esc(pick(Features)) + "</td></tr>";
        m_out += "</table>\n<p class=\"promo c" + QByteArray::number(pick(40)) + "\">" + esc(pick(Cities))
            + "满" + QByteArray::number(100 + pick(400)) + "元免运费，货到付款，" + esc(pick(Colours)) + "现货。</p>\n";
    }

    void footer()
    {
        m_out += "<div id=\"ft\">";
        for (int i = 0; i < 30; ++i)
            m_out += "<a href=\"/help/" + QByteArray::number(i) + "\">" + esc(pick(Features)) + "</a> ";
        m_out += "<p>Copyright &copy; " + esc(m_shop) + "</p></div>\n";
    }

    void pageScript()
    {
        m_out += "<script>\nvar prices=[";
        // Writes the prices comma-separated, with no comma before the first one, for example
        // 99,512,1203.
        for (int i = 0; i < m_prices.size(); ++i)
            m_out += (i ? "," : "") + QByteArray::number(m_prices.at(i));
        // decorate() runs on DOMContentLoaded. It rewrites each price through shop.money, appends
        // the item count to the title and stores the rounded average through shop.remember. It
        // therefore depends on /js/common.js, which the plain script tag in the head runs before
        // the body is parsed.
        m_out += "];\n"
                 "function decorate(){var items=document.querySelectorAll('#list .item');"
                 "for(var i=0;i<items.length;++i){var it=items[i];it.addEventListener('mouseover',shop.hover);"
                 "var p=it.querySelector('.price');p.textContent=shop.money(+it.getAttribute('data-price'));}"
                 "var avg=prices.reduce(function(a,b){return a+b;},0)/prices.length;"
                 "document.title=document.title+' ('+items.length+')';shop.remember('avg',Math.round(avg));}\n"
                 "document.addEventListener('DOMContentLoaded',decorate);\n"
                 // Tells the benchmark's server that this page has loaded, whatever browser shows it.
                 "window.addEventListener('load',function(){new Image().src='/__bench/loaded?t='+Date.now();});\n"
                 "</script>\n";
    }

    QString m_shop;
    QString m_keyword;
    // The single generator for the whole page, seeded once in the constructor.
    QRandomGenerator m_random;
    // Prices in item order, filled by item() and read by pageScript().
    QList<int> m_prices;
    QByteArray m_out;
};

} // namespace

// Builds a fresh Page for each call, so calls with the same arguments return the same bytes.
QByteArray resultPage(const QString &shopName, const QString &keyword, quint32 seed)
{
    return Page(shopName, keyword, seed).make();
}

QByteArray commonScript(quint32 seed)
{
    // A generator of its own, so the script depends only on the seed and not on how many draws the
    // page made.
    QRandomGenerator random(seed);
    QByteArray out = "var shop=(function(){\n"
                     "function money(v){return '\\u00a5'+v.toFixed(2);}\n"
                     "function hover(e){this.className=this.className.replace(/ on/g,'')+' on';}\n"
                     "function remember(k,v){document.cookie=k+'='+encodeURIComponent(v)+';path=/';}\n";
    for (int i = 0; i < SharedFunctions; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each filler function gets a default length of 1 to 50, a multiplier of 3 to 99 and a
        // modulus of 11 to 99.
        out += "function f" + n + "(a,b){var r=[];for(var i=0;i<(a||" + QByteArray::number(random.bounded(50) + 1)
            + ");++i){r.push((i*" + QByteArray::number(random.bounded(97) + 3) + "+(b||0))%" + QByteArray::number(random.bounded(89) + 11)
            + ");}return r.join('-');}\n";
    }
    // Only money, hover and remember are returned as shop; the f functions stay inside the closure
    // and only add size.
    out += "return {money:money,hover:hover,remember:remember};})();\n";
    return out;
}

QByteArray productPicture(quint32 seed, int index, QByteArray *contentType)
{
    // Seeds each picture from the shop seed and its index, with quint32 wrap-around. The pictures
    // of one shop therefore differ from each other but stay the same from run to run.
    QRandomGenerator random(seed * 131 + quint32(index));
    QImage image(160, 160, QImage::Format_RGB32);
    const int hue = int(random.bounded(360));
    // The wave frequencies fall in [0.02, 0.12).
    const double fx = 0.02 + random.bounded(0.1);
    const double fy = 0.02 + random.bounded(0.1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // shade lies between 0 and 1, being 0.5 plus two terms of at most 0.25 each.
            // Brightness therefore spans 120 to 230, and saturation spans 120 to 143 through the
            // per-pixel noise.
            const double shade = 0.5 + 0.25 * std::sin(x * fx) + 0.25 * std::cos(y * fy);
            const int noise = int(random.bounded(24));
            line[x] = QColor::fromHsv(hue, 120 + noise, int(120 + 110 * shade)).rgb();
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Falls back to PNG at default quality when no JPEG writer is installed. The chosen type is
    // reported through contentType, which must not be null.
    const bool jpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    image.save(&buffer, jpeg ? "JPEG" : "PNG", jpeg ? 80 : -1);
    *contentType = jpeg ? "image/jpeg" : "image/png";
    return buffer.data();
}

QByteArray logo(quint32 seed)
{
    QImage image(180, 50, QImage::Format_ARGB32);
    // A solid 180x50 block whose hue is the seed modulo 360, the size the page's header img
    // declares.
    image.fill(QColor::fromHsv(int(seed % 360), 200, 220));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace PageGenerator
