#include "records/dbcontrols/calendarpopup.h"

#include <QAction>

#include <algorithm>
#include <QCalendarWidget>
#include <QDate>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString DayFormat = QStringLiteral("yyyy-MM-dd");

// A leaf of a wall calendar: a red top with two rings and a grid of days.
QIcon calendarIcon()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 2, 13, 12);
    painter.fillRect(2, 3, 12, 3, QColor(200, 40, 40));
    painter.fillRect(4, 1, 1, 3, QColor(60, 60, 60));
    painter.fillRect(11, 1, 1, 3, QColor(60, 60, 60));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            painter.fillRect(3 + 3 * column, 7 + 2 * row, 2, 1, QColor(90, 90, 90));
    }
    return QIcon(picture);
}

} // namespace

CalendarPopup::CalendarPopup(QLineEdit *edit)
    : QObject(edit)
    , m_edit(edit)
{
    edit->installEventFilter(this);
}

QAction *CalendarPopup::attach(QLineEdit *edit)
{
    auto *popup = new CalendarPopup(edit);
    QAction *action = edit->addAction(calendarIcon(), QLineEdit::TrailingPosition);
    action->setObjectName(QStringLiteral("CalendarAction"));
    action->setToolTip(QStringLiteral("从日历中选择日期 (Alt+↓)"));
    connect(action, &QAction::triggered, popup, &CalendarPopup::open);
    return action;
}

bool CalendarPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier)) {
            open();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CalendarPopup::open()
{
    if (m_edit->isReadOnly() || !m_edit->isEnabled() || !m_edit->isVisible())
        return;
    auto *frame = new QFrame(m_edit, Qt::Popup);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *calendar = new QCalendarWidget(frame);
    calendar->setObjectName(QStringLiteral("CalendarPopupCalendar"));
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate typed = QDate::fromString(m_edit->text().trimmed(), DayFormat);
    calendar->setSelectedDate(typed.isValid() ? typed : QDate::currentDate());
    layout->addWidget(calendar);

    QPointer<QFrame> guard(frame);
    const auto chosen = [this, guard](const QDate &day) {
        if (!guard)
            return;
        guard->close();
        choose(day);
    };
    connect(calendar, &QCalendarWidget::clicked, frame, chosen);
    connect(calendar, &QCalendarWidget::activated, frame, chosen);

    frame->adjustSize();
    QPoint at = m_edit->mapToGlobal(QPoint(0, m_edit->height()));
    if (const QScreen *screen = m_edit->screen()) {
        // Kept on the screen: above the edit when there is no room below it.
        const QRect room = screen->availableGeometry();
        if (at.y() + frame->height() > room.bottom())
            at.setY(m_edit->mapToGlobal(QPoint(0, 0)).y() - frame->height());
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - frame->width())));
    }
    frame->move(at);
    frame->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void CalendarPopup::choose(const QDate &day)
{
    if (m_edit->isReadOnly() || !day.isValid())
        return;
    m_edit->setFocus(Qt::OtherFocusReason);
    // Typed over the whole text, so that the edit hears of it as of the user's typing.
    m_edit->selectAll();
    m_edit->insert(day.toString(DayFormat));
}
