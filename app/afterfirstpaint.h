#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Work that a window's first picture does not need, kept off the way to it: it runs once,
// when the event loop is free again after the window's first paint, or sooner, before any
// input (a key, a click, a shortcut, a drop) reaches any object, so nothing the user does
// finds it undone. The object goes with the window; once the work has run it does nothing.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *window, std::function<void()> work);

    // Runs the work now unless it has run.
    void run();
    bool hasRun() const { return !m_work; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_queued = false;
};
