#include "records/dbcontrols/dbcombobox.h"

#include "platform/db/dbfield.h"
#include "platform/errors.h"
#include "records/dbcontrols/datalink.h"

TDBComboBox::TDBComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_link(new DataLink(this))
{
    setEditable(false);
    connect(m_link, &DataLink::dataChange, this, &TDBComboBox::showField);
    connect(this, &QComboBox::activated, this, &TDBComboBox::chosen);
}

void TDBComboBox::setDataSource(TDataSource *source)
{
    m_link->setDataSource(source);
}

void TDBComboBox::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

TField *TDBComboBox::field() const
{
    return m_link->field();
}

void TDBComboBox::showField()
{
    const TField *shown = field();
    setCurrentIndex(shown && !shown->isNull() ? findText(shown->asString()) : -1);
}

void TDBComboBox::chosen(int index)
{
    if (index >= 0 && m_link->canModify()) {
        const QString text = itemText(index);
        runCommand([this, &text] {
            if (m_link->edit()) {
                if (TField *target = field())
                    target->setAsString(text);
            }
        });
    }
    // What the field holds now, also after a refusal.
    showField();
}
