#pragma once

#include <QComboBox>

class DataLink;
class TDataSource;
class TField;

// A drop-down list (no typing) bound to one field: shows the entry whose text is the field's
// text, none when the field holds no entry's text. Choosing an entry puts the table into edit
// and writes the entry's text to the field at once.
class TDBComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TDBComboBox(QWidget *parent = nullptr);

    void setDataSource(TDataSource *source);
    void setDataField(const QString &fieldName);
    TField *field() const;

private:
    void showField();
    void chosen(int index);

    DataLink *m_link;
};
