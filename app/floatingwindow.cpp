#include "app/floatingwindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>

TfrmFLoating::TfrmFLoating(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmFLoating"));
    // The window draws its own small title bar, so that dragging it is a docking drag the
    // program sees from start to release, which a window manager's move would hide.
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("FloatTitleBar"));
    m_titleBar->setFixedHeight(14);
    m_titleBar->setAutoFillBackground(true);
    m_titleBar->setBackgroundRole(QPalette::Highlight);
    m_titleBar->setCursor(Qt::SizeAllCursor);
    m_titleBar->installEventFilter(this);

    m_closeBox = new QToolButton(m_titleBar);
    m_closeBox->setObjectName(QStringLiteral("FloatCloseBox"));
    m_closeBox->setText(QStringLiteral("×"));
    m_closeBox->setAutoRaise(true);
    m_closeBox->setFixedSize(14, 14);
    m_closeBox->setCursor(Qt::ArrowCursor);
    connect(m_closeBox, &QToolButton::clicked, this, &QWidget::close);

    auto *titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addStretch();
    titleLayout->addWidget(m_closeBox);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(1);
    m_layout->addWidget(m_titleBar);
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto *grip = new QSizeGrip(this);
    grip->setFixedSize(6, 6);
    m_layout->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
    setAutoFillBackground(true);
}

void TfrmFLoating::dock(QWidget *control)
{
    m_control = control;
    m_layout->insertWidget(1, control);
    control->show();
    adjustSize();
    FormDockDrop(control, control->pos());
}

QWidget *TfrmFLoating::undock()
{
    QWidget *control = m_control;
    if (control)
        m_layout->removeWidget(control);
    m_control = nullptr;
    return control;
}

void TfrmFLoating::FormDockDrop(QWidget *, const QPoint &)
{
    // In its float window the toolbar can no longer be dragged out by itself; the window is
    // dragged as a whole instead.
    emit dragModeChanged(false);
    show();
}

void TfrmFLoating::FormClose(CloseAction &action)
{
    action = CloseAction::Hide;
}

void TfrmFLoating::closeEvent(QCloseEvent *event)
{
    CloseAction action = CloseAction::Free;
    FormClose(action);
    // Hidden, never destroyed: the toolbar stays floating in the hidden window.
    event->accept();
}

bool TfrmFLoating::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_titleBar)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragging) {
            const QPoint global = mouse->globalPosition().toPoint();
            move(global - m_dragOffset);
            emit dragMoved(global);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragging && mouse->button() == Qt::LeftButton) {
            m_dragging = false;
            emit dragReleased(mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
