#include "records/dbcontrols/dbcheckbox.h"

#include "platform/db/dbfield.h"
#include "platform/errors.h"
#include "records/dbcontrols/datalink.h"

TDBCheckBox::TDBCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
    , m_link(new DataLink(this))
{
    connect(m_link, &DataLink::dataChange, this, &TDBCheckBox::showField);
    showField();
}

void TDBCheckBox::setDataSource(TDataSource *source)
{
    m_link->setDataSource(source);
}

void TDBCheckBox::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

TField *TDBCheckBox::field() const
{
    return m_link->field();
}

void TDBCheckBox::showField()
{
    const TField *shown = field();
    Qt::CheckState state = Qt::Unchecked;
    if (shown && shown->isNull()) {
        state = Qt::PartiallyChecked;
    } else if (shown && shown->dataType() == FieldType::Boolean) {
        state = shown->asBoolean() ? Qt::Checked : Qt::Unchecked;
    } else if (shown) {
        const QString text = shown->asString();
        state = text.compare(m_valueChecked, Qt::CaseInsensitive) == 0     ? Qt::Checked
              : text.compare(m_valueUnchecked, Qt::CaseInsensitive) == 0 ? Qt::Unchecked
                                                                          : Qt::PartiallyChecked;
    }
    setCheckState(state);
}

void TDBCheckBox::nextCheckState()
{
    if (!m_link->canModify())
        return;
    const bool checked = checkState() != Qt::Checked;
    runCommand([this, checked] {
        if (m_link->edit())
            write(checked);
    });
    // What the field holds now, also after a refusal.
    showField();
}

void TDBCheckBox::write(bool checked)
{
    TField *target = field();
    if (!target)
        return;
    if (target->dataType() == FieldType::Boolean)
        target->setAsBoolean(checked);
    else
        target->setAsString(checked ? m_valueChecked : m_valueUnchecked);
}
