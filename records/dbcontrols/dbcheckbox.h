#pragma once

#include <QCheckBox>

class DataLink;
class TDataSource;
class TField;

// A check box bound to one field: checked for true, unchecked for false, greyed for NULL (or
// for a text that is neither value). A click puts the table into edit and writes the field at
// once; from greyed it goes to checked. A boolean field is written as a boolean; a field of
// another type gets the text of valueChecked() or valueUnchecked().
class TDBCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TDBCheckBox(const QString &caption, QWidget *parent = nullptr);

    void setDataSource(TDataSource *source);
    void setDataField(const QString &fieldName);
    TField *field() const;
    void setValueChecked(const QString &value) { m_valueChecked = value; }
    void setValueUnchecked(const QString &value) { m_valueUnchecked = value; }
    const QString &valueChecked() const { return m_valueChecked; }
    const QString &valueUnchecked() const { return m_valueUnchecked; }

protected:
    void nextCheckState() override;

private:
    void showField();
    void write(bool checked);

    DataLink *m_link;
    QString m_valueChecked = QStringLiteral("true");
    QString m_valueUnchecked = QStringLiteral("false");
};
