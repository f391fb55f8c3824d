#pragma once

#include <QLineEdit>

class DataLink;
class TDataSource;
class TField;

// An edit field bound to one field of a data source. It shows the field of the current record
// (with the field's edit mask as its input mask) and hands what the user types to the record:
// the first change puts a browsing table into edit mode (a new record on an empty table), and
// the text is written to the field when the focus leaves, on Enter, and before the table posts.
// Escape drops the typed text and shows the field again.
class TDBEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TDBEdit(QWidget *parent = nullptr);

    void setDataSource(TDataSource *source);
    void setDataField(const QString &fieldName);
    TField *field() const;
    // Read-only on top of what the table allows.
    void setReadOnly(bool readOnly);
    bool isReadOnlyControl() const { return m_readOnly; }
    // Text typed and not yet written to the field.
    bool modified() const { return m_modified; }
    // Writes the typed text to the field. Throws what the field throws for text it cannot take;
    // the text then stays for the user to correct.
    void updateData();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void applyReadOnly();
    bool startEditing();
    // A masked edit showing only the mask's literals and blanks.
    bool isBlankMasked() const;
    void userEdited();

    DataLink *m_link;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_showing = false;
};
