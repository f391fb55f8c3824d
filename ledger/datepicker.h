#pragma once

#include <QDate>

class QLineEdit;
class QWidget;

namespace DatePicker {

// A day field: typed as YYYY-MM-DD or chosen from the calendar that drops down from its
// button (or Alt+Down, F4). Empty means no day.
QLineEdit *create(QWidget *parent, const QString &placeholder);

// The day in the field; invalid when it is empty or not a whole, real day. A field holding
// something that is no day shows it in red, so that it is not silently taken as empty.
QDate dateOf(QLineEdit *field);

} // namespace DatePicker
