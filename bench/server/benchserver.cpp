// The benchmark's web server: for every shop of the catalogue, the result page of a search,
// served on the host the shop's search address names, through the local proxy.
//
//   tendro_benchserver [KEYWORD]
//
// Prints on standard output, one line each: "PORT <port>", then per catalogue row
// "SHOP\t<row>\t<address>\t<name>\t<page bytes>\t<other bytes>\t<alias address>", then "READY";
// afterwards "BEACON <CLOCK_MONOTONIC ns> <host>" whenever a page reports that it has loaded.
// Runs until it is killed.
//
// The alias address serves the same page on a made-up host "shop<row>.bench.test": a stock
// browser sends hosts of its built-in HTTPS-only list (several shops are on it) through the
// proxy as TLS tunnels, which this plain server cannot answer.
#include "localserver.h"
#include "pagegenerator.h"
#include "search/addresses.h"
#include "search/catalogue.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

struct Site {
    QByteArray page;
    QByteArray script;
    QByteArray logo;
    QList<QByteArray> pictures;
    QByteArray pictureType;
};

using Sites = QHash<QByteArray, Site>;

long long monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

QByteArray aliasHost(int row)
{
    return "shop" + QByteArray::number(row) + ".bench.test";
}

LocalServer::Response cacheable(const QByteArray &body, const QByteArray &type)
{
    LocalServer::Response response;
    response.body = body;
    response.contentType = type;
    response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=86400")));
    return response;
}

LocalServer::Response answer(const Sites &sites, const LocalServer::Request &request)
{
    const auto site = sites.constFind(request.host);
    if (site == sites.cend())
        return LocalServer::defaultPage(request);
    const QByteArray &path = request.path;
    if (path.startsWith("/__bench/loaded")) {
        std::printf("BEACON %lld %s\n", monotonicNs(), request.host.constData());
        std::fflush(stdout);
        LocalServer::Response response;
        response.status = 204;
        response.contentType.clear();
        return response;
    }
    if (path == "/js/common.js")
        return cacheable(site->script, "application/javascript");
    if (path == "/img/logo.png")
        return cacheable(site->logo, "image/png");
    if (path.startsWith("/img/p")) {
        const int index = path.mid(6, path.indexOf('.') - 6).toInt();
        if (index >= 0 && index < site->pictures.size())
            return cacheable(site->pictures.at(index), site->pictureType);
    }
    if (path.startsWith("/img/") || path == "/favicon.ico") {
        LocalServer::Response missing;
        missing.status = 404;
        missing.body = "not here\n";
        missing.contentType = "text/plain";
        return missing;
    }
    LocalServer::Response response;
    response.body = site->page;
    return response;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString keyword = arguments.size() > 1 ? arguments.at(1) : QStringLiteral("MP3 播放器");

    FillCatalogue();
    auto sites = std::make_shared<Sites>();
    QList<QPair<int, QUrl>> shops;
    for (int row = 0; row < ShopCatalogue.size(); ++row) {
        const QUrl url(SearchAddress(row, keyword), QUrl::TolerantMode);
        shops.append({row, url});
        const QByteArray host = url.host().toLatin1();
        if (sites->contains(host))
            continue;
        const quint32 seed = qHash(host);
        Site site;
        site.page = PageGenerator::resultPage(ShopCatalogue.at(row).Name, keyword, seed);
        site.script = PageGenerator::commonScript(seed);
        site.logo = PageGenerator::logo(seed);
        for (int i = 0; i < PageGenerator::PicturesPerPage; ++i)
            site.pictures.append(PageGenerator::productPicture(seed, i, &site.pictureType));
        sites->insert(host, site);
    }
    for (const auto &[row, url] : std::as_const(shops))
        sites->insert(aliasHost(row), sites->value(url.host().toLatin1()));

    LocalServer server;
    server.setHandler([sites](const LocalServer::Request &request) { return answer(*sites, request); });
    if (!server.start()) {
        std::fprintf(stderr, "tendro_benchserver: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("PORT %u\n", unsigned(server.port()));
    for (const auto &[row, url] : std::as_const(shops)) {
        const QByteArray host = url.host().toLatin1();
        const Site &site = sites->value(host);
        qsizetype pictureBytes = 0;
        for (const QByteArray &picture : site.pictures)
            pictureBytes += picture.size();
        QUrl alias = url;
        alias.setHost(QString::fromLatin1(aliasHost(row)));
        std::printf("SHOP\t%d\t%s\t%s\t%lld\t%lld\t%s\n", row, url.toEncoded().constData(),
                    ShopCatalogue.at(row).Name.toUtf8().constData(), static_cast<long long>(site.page.size()),
                    static_cast<long long>(pictureBytes + site.logo.size() + site.script.size()),
                    alias.toEncoded().constData());
    }
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();
}
