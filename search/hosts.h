#pragma once

// Every host name the catalogue and the address builder use, kept together so that a shop that
// moves is mended in one place. Index i of ShopHosts belongs to catalogue row i.
namespace Hosts {

struct Shop {
    const char16_t *home;   // host of the shop's home page
    const char16_t *search; // host of its search address, or nullptr when that is the home host
};

inline constexpr Shop ShopHosts[] = {
    {u"www.amazon.cn", nullptr},                       //  0 卓越亚马逊
    {u"www.dangdang.com", u"union.dangdang.com"},      //  1 当当 (affiliate redirect)
    {u"www.cctv.com", u"search.cctv.com"},             //  2 CCTV购物频道
    {u"www.800buy.com.cn", nullptr},                   //  3 八佰拜
    {u"mall.sina.com.cn", nullptr},                    //  4 新浪商城
    {u"www.no5.com.cn", nullptr},                      //  5 No5时尚广场
    {u"www.taobao.com", u"search1.taobao.com"},        //  6 淘宝
    {u"www.china-pub.com", nullptr},                   //  7 互动出版网
    {u"shop.digitalchina.com", nullptr},               //  8 神州数码 享购网 (its listing)
    {u"www.wl.cn", u"search.wl.cn"},                   //  9 蔚蓝网络书店
    {u"www.llbook.com.cn", nullptr},                   // 10 中国理论图书网
    {u"www.unionbuy.cn", nullptr},                     // 11 联合购买网
    {u"www.cncard.com", nullptr},                      // 12 云网
    {u"www.yxsww.com", nullptr},                       // 13 音像商务网
    {u"www.newegg.com.cn", nullptr},                   // 14 新蛋网
    {u"china.alibaba.com", u"search.china.alibaba.com"}, // 15 阿里巴巴
    {u"www.tvsn.com.cn", nullptr},                     // 16 TVSN电视购物
    {u"www.paipai.com", u"search.paipai.com"},         // 17 拍拍网
    {u"www.eachnet.com", nullptr},                     // 18 易趣网 (searched through its listing host)
    {u"www.gome.com.cn", nullptr},                     // 19 国美电器
    {u"www.quanmai.com.tw", nullptr},                  // 20 全买网
    {u"www.amazon.com", nullptr},                      // 21 Amazon(亚马逊)
    {u"www.ebay.com", u"search.ebay.com"},             // 22 ebay
    {u"www.jwdyf.com", nullptr},                       // 23 北京京卫大药房网
    {u"book.dayoo.com", nullptr},                      // 24 大洋网
    {u"www.bjbb.com", nullptr},                        // 25 北京图书大厦
    {u"www.d1.com.cn", u"search.d1.com.cn"},           // 26 D1便利网
    {u"www.shyaofang.com", nullptr},                   // 27 上海药房网
    {u"www.jxdyf.com", u"search.jxdyf.com"},           // 28 金象大药房
    {u"www.ssyaofang.com", nullptr},                   // 29 盛生药房网
    {u"www.360buy.com", u"search.360buy.com"},         // 30 京东商城
    {u"shop.cmbc.com.cn", nullptr},                    // 31 民生银行网上商城
    {u"youa.baidu.com", nullptr},                      // 32 百度有啊
    {u"www.redbaby.com.cn", nullptr},                  // 33 红孩子 (redirect on its own host)
    {u"www.51buy.com", nullptr},                       // 34 易迅网
    {u"www.google.cn", nullptr},                       // 35 Google购物中文搜索
    {u"www.google.com", nullptr},                      // 36 英文_Google_Product_Search
    {u"www.m18.com", nullptr},                         // 37 麦考林-麦网
};

// Where 当当's affiliate redirect sends the search: its result host.
inline constexpr const char16_t *DangdangResult = u"search.dangdang.com";

// The listing pattern "1URL" lies on a listing host of 易趣 (row 18); "2URL" lies on the home
// host of row 8.
inline constexpr const char16_t *Listing1 = u"search.eachnet.com";
inline constexpr const char16_t *Listing2 = ShopHosts[8].home;

// The music engines, home page and search alike.
inline constexpr const char16_t *YahooMusic = u"music.cn.yahoo.com";
inline constexpr const char16_t *BaiduMusic = u"mp3.baidu.com";

// The domains by which the shop tree's browse command recognises its two partner shops in a
// home address; each must occur in its partner's home address and in no other.
inline constexpr const char16_t *DangdangDomain = u"dangdang.com";
inline constexpr const char16_t *RedbabyDomain = u"redbaby.com.cn";

} // namespace Hosts
