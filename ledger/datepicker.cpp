#include "ledger/datepicker.h"

#include <QCalendarWidget>
#include <QDateEdit>

namespace DatePicker {

QDateEdit *create(QWidget *parent, const QDate &date)
{
    auto *edit = new QDateEdit(date, parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->calendarWidget()->setGridVisible(true);
    edit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    return edit;
}

} // namespace DatePicker
