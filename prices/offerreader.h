#pragma once

#include "platform/webbrowser.h"
#include "prices/offer.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

// Where a shop's pages hold an offer's title and price, for shops whose pages the general
// guess reads badly: two CSS selectors that replace the guess. Both empty: guess.
struct OfferSelectors {
    QString title;
    QString price;
};

// Reads the offers of the page one result browser shows: when a page has loaded, and again
// when the page shown has changed (more results loaded while scrolling). The script runs in a
// world of its own, which shares the page's elements but none of its scripts, so a page can
// neither see nor tamper with it.
class OfferReader : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    OfferReader(TWebBrowser *browser, const QString &shop, int tabTag, Clock clock, QObject *parent = nullptr);

    TWebBrowser *browser() const { return m_browser; }
    int tabTag() const { return m_tabTag; }
    const QString &shop() const { return m_shop; }
    void setSelectors(const OfferSelectors &selectors) { m_selectors = selectors; }

    // Reads the page now; offersRead() follows when the page has answered, readingEnded()
    // in any case.
    void read();
    // By default a page is read as soon as it has loaded. Off, the reader only says
    // pageLoaded() and leaves the moment to whoever calls read().
    void setReadsOnLoad(bool on) { m_readsOnLoad = on; }
    bool isLoading() const { return m_loading; }
    // False once the browser is gone or going.
    bool canRead() const;
    // Scrolls to the offer at `pageIndex` of the last reading and marks it.
    void highlight(int pageIndex);

    // The world the script runs in: not the page's, not the one other program scripts use.
    static int worldId();
    // The script as a call with `selectors`, ready for runJavaScript.
    static QString scriptFor(const OfferSelectors &selectors);

signals:
    void offersRead(const QList<Offer> &offers);
    void readingEnded();
    void pageLoaded();
    void loadingChanged(bool loading);

private:
    void checkForChanges();

    QPointer<TWebBrowser> m_browser;
    QString m_shop;
    int m_tabTag;
    Clock m_clock;
    OfferSelectors m_selectors;
    QTimer *m_watch;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_readsOnLoad = true;
};
