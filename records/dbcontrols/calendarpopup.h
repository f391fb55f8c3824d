#pragma once

#include <QObject>

class QAction;
class QLineEdit;

// A month calendar that drops down from a date edit. A small button at the edit's right end (or
// Alt+Down or F4 in the edit) opens it on the edit's date, or today's; the day chosen with a
// click, or with the arrow keys and Enter, is typed into the edit as "yyyy-MM-dd", as if the
// user had typed it, so that a data-bound edit, an input mask and a validator treat it like
// typing. Typing the date keeps working. A read-only or disabled edit opens nothing.
//
// Any QLineEdit can have one: CalendarPopup::attach(edit).
class CalendarPopup : public QObject {
    Q_OBJECT

public:
    // Adds the calendar to `edit` (owned by it) and returns the button's action.
    static QAction *attach(QLineEdit *edit);

    // Opens the calendar under the edit.
    void open();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CalendarPopup(QLineEdit *edit);
    void choose(const class QDate &day);

    QLineEdit *m_edit;
};
