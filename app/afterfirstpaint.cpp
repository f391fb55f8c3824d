#include "app/afterfirstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::DragEnter:
        return true;
    default:
        return false;
    }
}

} // namespace

AfterFirstPaint::AfterFirstPaint(QWidget *window, std::function<void()> work)
    : QObject(window)
    , m_window(window)
    , m_work(std::move(work))
{
    QCoreApplication::instance()->installEventFilter(this);
}

void AfterFirstPaint::run()
{
    if (!m_work)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    // Cleared first: the work may itself send events that come through here.
    const std::function<void()> work = std::exchange(m_work, {});
    work();
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (isInput(event->type())) {
        run();
    } else if (event->type() == QEvent::Paint && !m_queued && watched == m_window) {
        // The window paints as it is exposed, all of it at once; the work follows once that
        // is done and on the screen.
        m_queued = true;
        QTimer::singleShot(0, this, &AfterFirstPaint::run);
    }
    return QObject::eventFilter(watched, event);
}
