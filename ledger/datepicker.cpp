#include "ledger/datepicker.h"

#include "records/dbcontrols/calendarpopup.h"

#include <QLineEdit>
#include <QPalette>
#include <QRegularExpressionValidator>

namespace DatePicker {

QLineEdit *create(QWidget *parent, const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?")), edit));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 44);
    CalendarPopup::attach(edit);
    return edit;
}

QDate dateOf(QLineEdit *field)
{
    const QString text = field->text().trimmed();
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, text.isEmpty() || date.isValid() ? field->parentWidget()->palette().color(QPalette::Text)
                                                                      : QColor(200, 0, 0));
    field->setPalette(palette);
    return date;
}

} // namespace DatePicker
