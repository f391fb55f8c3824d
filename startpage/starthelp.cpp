#include "startpage/starthelp.h"

#include "platform/webbrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// Calls made before the channel is up wait for it, so an early click is not lost.
const char DefineShowHelp[] = R"(
(function () {
    var help = null, waiting = [];
    window.showHelp = function (name) {
        if (help) help.showHelp(String(name)); else waiting.push(String(name));
    };
    new QWebChannel(qt.webChannelTransport, function (channel) {
        help = channel.objects.tendroHelp;
        waiting.forEach(function (name) { help.showHelp(name); });
        waiting = [];
    });
})();
)";

QString channelScript()
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(library.readAll()) + QLatin1String(DefineShowHelp);
}

} // namespace

StartPageHelp::StartPageHelp(TWebBrowser *browser, const QString &startPage, Opener open)
    : QObject(browser)
    , m_browser(browser)
    , m_startPage(startPage)
    , m_open(std::move(open))
{
    auto *channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("tendroHelp"), this);
    // The page's own script calls the function, so both live in its main world.
    browser->page()->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("tendro-showHelp"));
    script.setSourceCode(channelScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    browser->page()->scripts().insert(script);
}

bool StartPageHelp::isHelpFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0)) && name.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive);
}

void StartPageHelp::showHelp(const QString &name)
{
    // A page the start page led to (the maker's site, say) gets the function too; only the
    // start page itself is listened to.
    const QUrl shown = m_browser->url();
    if (!shown.isLocalFile() || QFileInfo(shown.toLocalFile()) != QFileInfo(m_startPage))
        return;
    if (isHelpFileName(name) && m_open)
        m_open(name);
}
