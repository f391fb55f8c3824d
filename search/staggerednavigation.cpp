#include "search/staggerednavigation.h"

#include "platform/webbrowser.h"

#include <QTimer>

StaggeredNavigation::StaggeredNavigation(QObject *parent)
    : QObject(parent)
{
}

void StaggeredNavigation::add(TWebBrowser *browser, const QString &address)
{
    m_pending.append({browser, address});
}

void StaggeredNavigation::start()
{
    if (!m_pending.isEmpty()) {
        if (TWebBrowser *first = m_pending.first().browser)
            first->Navigate(m_pending.first().address);
        m_next = 1;
    }
    QTimer::singleShot(0, this, &StaggeredNavigation::startBatch);
}

void StaggeredNavigation::startBatch()
{
    for (int started = 0; started < Batch && m_next < m_pending.size(); ++m_next) {
        const Pending &pending = m_pending.at(m_next);
        // A browser that has been sent somewhere else meanwhile (its tab brought forward and
        // an address given) keeps that page.
        if (pending.browser && !pending.browser->hasNavigated() && !pending.browser->isLoading()) {
            pending.browser->Navigate(pending.address);
            ++started;
        }
    }
    if (m_next < m_pending.size())
        QTimer::singleShot(0, this, &StaggeredNavigation::startBatch);
    else
        deleteLater();
}
