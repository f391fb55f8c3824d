#pragma once

#include <QDate>

class QDateEdit;
class QWidget;

namespace DatePicker {

// A day field that takes typing (YYYY-MM-DD) and opens a calendar from its arrow.
QDateEdit *create(QWidget *parent, const QDate &date);

} // namespace DatePicker
