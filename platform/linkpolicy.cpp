#include "platform/linkpolicy.h"

#include <QStringList>

namespace LinkPolicy {

namespace {

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace

bool mayLeaveProgram(const QUrl &url)
{
    return isWeb(url);
}

bool mayShowInBrowser(const QUrl &url)
{
    // The engine's own schemes: the start page is a local file shown as data, frames start
    // as about:blank, scripts make blob addresses, a failed load shows an error page.
    static const QStringList own = {
        QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("file"),
        QStringLiteral("data"),  QStringLiteral("about"), QStringLiteral("blob"),
        QStringLiteral("view-source"), QStringLiteral("qrc"), QStringLiteral("chrome-error"),
    };
    return url.isValid() && own.contains(url.scheme().toLower());
}

bool mayOpenInTab(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("view-source"), Qt::CaseInsensitive) == 0)
        return isWeb(QUrl(url.path(QUrl::FullyEncoded) + (url.hasQuery() ? QLatin1Char('?') + url.query(QUrl::FullyEncoded) : QString())));
    return isWeb(url);
}

} // namespace LinkPolicy
