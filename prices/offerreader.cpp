#include "prices/offerreader.h"

#include "platform/webbrowser.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineScript>

#include <utility>

static void initPriceResources()
{
    Q_INIT_RESOURCE(prices);
}

namespace {

// How often the tab in front is asked whether its page has changed. The question is one
// variable read in the script's world, so it costs next to nothing.
constexpr int WatchIntervalMs = 2500;

const QString &extractorSource()
{
    static const QString source = [] {
        initPriceResources();
        QFile file(QStringLiteral(":/prices/offerextractor.js"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

} // namespace

OfferReader::OfferReader(TWebBrowser *browser, const QString &shop, int tabTag, Clock clock, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
    , m_shop(shop)
    , m_tabTag(tabTag)
    , m_clock(std::move(clock))
    , m_watch(new QTimer(this))
{
    connect(browser, &QWebEngineView::loadStarted, this, [this] {
        if (!canRead())
            return;
        m_loaded = false;
        if (!std::exchange(m_loading, true))
            emit loadingChanged(true);
    });
    connect(browser, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!canRead())
            return;
        m_loaded = ok;
        const bool wasLoading = std::exchange(m_loading, false);
        if (ok) {
            if (m_readsOnLoad)
                read();
            emit pageLoaded();
        }
        if (wasLoading)
            emit loadingChanged(false);
    });
    m_watch->setInterval(WatchIntervalMs);
    connect(m_watch, &QTimer::timeout, this, &OfferReader::checkForChanges);
    m_watch->start();
}

int OfferReader::worldId()
{
    return QWebEngineScript::UserWorld + 7;
}

QString OfferReader::scriptFor(const OfferSelectors &selectors)
{
    QJsonObject argument;
    if (!selectors.title.isEmpty() && !selectors.price.isEmpty()) {
        argument.insert(QStringLiteral("title"), selectors.title);
        argument.insert(QStringLiteral("price"), selectors.price);
    }
    return extractorSource() + QStringLiteral("(")
        + QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact)) + QStringLiteral(")");
}

bool OfferReader::canRead() const
{
    return m_browser && !m_browser->isClosing();
}

void OfferReader::read()
{
    if (!canRead())
        return;
    QPointer<OfferReader> self(this);
    m_browser->page()->runJavaScript(scriptFor(m_selectors), worldId(), [self](const QVariant &result) {
        if (!self)
            return;
        if (result.typeId() == QMetaType::QString) {
            const QDateTime seen = self->m_clock ? self->m_clock() : QDateTime::currentDateTime();
            emit self->offersRead(OfferScript::parseResult(result.toString(), self->m_shop, self->m_tabTag, seen));
        }
        emit self->readingEnded();
    });
}

void OfferReader::checkForChanges()
{
    // Only the page in front grows by scrolling; the others are read when they load.
    if (!canRead() || !m_loaded || !m_browser->isVisible())
        return;
    QPointer<OfferReader> self(this);
    m_browser->page()->runJavaScript(QStringLiteral("window.__tendroOffersStale === true"), worldId(),
                                     [self](const QVariant &stale) {
                                         if (self && stale.toBool())
                                             self->read();
                                     });
}

void OfferReader::highlight(int pageIndex)
{
    if (!canRead() || pageIndex < 0)
        return;
    m_browser->page()->runJavaScript(
        QStringLiteral("(function (i) {"
                       "  var cards = window.__tendroOfferCards || [];"
                       "  if (window.__tendroMarked) {"
                       "    window.__tendroMarked.style.outline = window.__tendroMarkedOutline;"
                       "    window.__tendroMarked = null; }"
                       "  var card = cards[i];"
                       "  if (!card || !card.isConnected) return false;"
                       "  window.__tendroMarked = card;"
                       "  window.__tendroMarkedOutline = card.style.outline;"
                       "  card.scrollIntoView({block: 'center'});"
                       "  card.style.outline = '3px solid #f57900';"
                       "  return true;"
                       "})(%1)")
            .arg(pageIndex),
        worldId(), [](const QVariant &) {});
}
