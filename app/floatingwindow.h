#pragma once

#include <QPoint>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

// The float window of the page toolbar: a small always-on-top tool window with a title bar
// that holds only a close box. It is itself the source of a docking drag: dragging it by its
// title bar moves it, and the main window decides whether a release over the cool bar docks
// its toolbar back.
class TfrmFLoating : public QWidget {
    Q_OBJECT

public:
    enum class CloseAction { Hide, Free };

    explicit TfrmFLoating(QWidget *parent = nullptr);

    // Puts `control` into the window, then runs the dock-drop handler.
    void dock(QWidget *control);
    // Takes the docked control out of the window (docking it elsewhere).
    QWidget *undock();
    // The first child control: the docked page toolbar, or null.
    QWidget *firstControl() const { return m_control; }

    // Runs when a control has been put into the window.
    void FormDockDrop(QWidget *source, const QPoint &pos);
    // The close handler: the window hides rather than being destroyed.
    void FormClose(CloseAction &action);

    QWidget *titleBar() const { return m_titleBar; }
    QToolButton *closeBox() const { return m_closeBox; }

signals:
    // The window is being dragged by its title bar; positions are global.
    void dragMoved(const QPoint &globalPos);
    void dragReleased(const QPoint &globalPos);
    // The docked control's drag mode: false means it can no longer be dragged out by itself.
    void dragModeChanged(bool automatic);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_titleBar = nullptr;
    QToolButton *m_closeBox = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_control = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
