#include "app/benchlog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace BenchLog {
namespace {

int logFile = -1;

qint64 nanoseconds(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void writeLine(const char *name, const char *detail)
{
    char line[512];
    const int length = std::snprintf(line, sizeof line, "%lld %lld %s%s%s\n",
                                     static_cast<long long>(nanoseconds(CLOCK_MONOTONIC)),
                                     static_cast<long long>(nanoseconds(CLOCK_THREAD_CPUTIME_ID)), name,
                                     detail ? " " : "", detail ? detail : "");
    if (length > 0)
        [[maybe_unused]] const ssize_t written = ::write(logFile, line, std::min<size_t>(size_t(length), sizeof line - 1));
}

// Paints happen inside the handling of an expose: the handler is run from here, so the time
// after it is the moment the window's first picture has been flushed.
class FirstPaintWatcher : public QObject {
public:
    explicit FirstPaintWatcher(QWidget *window)
        : QObject(QCoreApplication::instance())
        , m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::Expose || !m_window || watched != m_window->windowHandle())
            return false;
        watched->event(e);
        if (m_window->windowHandle()->isExposed()) {
            BenchLog::event("painted");
            watchFirstIdle();
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        return true;
    }

private:
    static void watchFirstIdle()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        auto *connection = new QMetaObject::Connection;
        *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [connection] {
            BenchLog::event("idle");
            QObject::disconnect(*connection);
            delete connection;
        });
    }

    QPointer<QWidget> m_window;
};

// Follows the loads of a set of views, and how late a short timer fires meanwhile: the
// lateness is the longest time the user-interface thread could not have answered input.
class LoadWatcher : public QObject {
public:
    explicit LoadWatcher(const QList<QWebEngineView *> &views)
        : QObject(QCoreApplication::instance())
        , m_pending(int(views.size()))
    {
        for (int i = 0; i < int(views.size()); ++i) {
            connect(views.at(i), &QWebEngineView::loadFinished, this, [this, i, done = false](bool ok) mutable {
                if (done)
                    return;
                done = true;
                finished(i, ok);
            });
        }
        m_heartbeat.setTimerType(Qt::PreciseTimer);
        m_heartbeat.setInterval(HeartbeatMs);
        connect(&m_heartbeat, &QTimer::timeout, this, [this] {
            m_longestGapNs = std::max(m_longestGapNs, m_sinceBeat.nsecsElapsed());
            m_sinceBeat.restart();
        });
        m_sinceBeat.start();
        m_heartbeat.start();
        if (m_pending == 0)
            allLoaded();
    }

private:
    static constexpr int HeartbeatMs = 5;

    void finished(int index, bool ok)
    {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%d %s", index, ok ? "ok" : "failed");
        BenchLog::event("loaded", detail);
        if (--m_pending == 0)
            allLoaded();
    }

    void allLoaded()
    {
        m_heartbeat.stop();
        m_longestGapNs = std::max(m_longestGapNs, m_sinceBeat.nsecsElapsed());
        BenchLog::event("loaded-all");
        char detail[64];
        std::snprintf(detail, sizeof detail, "%.1f", std::max<qint64>(0, m_longestGapNs - HeartbeatMs * 1000000LL) / 1e6);
        BenchLog::event("ui-stall-ms", detail);
        deleteLater();
    }

    int m_pending;
    QTimer m_heartbeat;
    QElapsedTimer m_sinceBeat;
    qint64 m_longestGapNs = 0;
};

} // namespace

void init()
{
    const char *path = std::getenv("TENDRO_BENCH_LOG");
    if (!path || !*path)
        return;
    logFile = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    event("main");
}

bool enabled()
{
    return logFile >= 0;
}

void event(const char *name, const char *detail)
{
    if (logFile >= 0)
        writeLine(name, detail);
}

void watchStartup(QWidget *window)
{
    if (enabled())
        new FirstPaintWatcher(window);
}

void launchReturned(QWidget *container)
{
    if (!enabled())
        return;
    event("launch-end");
    watchLoads(container->findChildren<QWebEngineView *>());
}

void watchLoads(const QList<QWebEngineView *> &views)
{
    if (enabled())
        new LoadWatcher(views);
}

} // namespace BenchLog
