#include "records/dbcontrols/dbedit.h"

#include "platform/db/dbfield.h"
#include "platform/errors.h"
#include "records/dbcontrols/datalink.h"
#include "records/dbcontrols/editmask.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Keys that change the text of a line edit.
bool changesText(QKeyEvent *event)
{
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
        QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
    };
    for (QKeySequence::StandardKey key : editing) {
        if (event->matches(key))
            return true;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.front().isPrint();
}

} // namespace

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_link(new DataLink(this))
{
    m_link->updateData = [this] { updateData(); };
    connect(m_link, &DataLink::dataChange, this, &TDBEdit::showField);
    connect(m_link, &DataLink::editingChange, this, &TDBEdit::applyReadOnly);
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::userEdited);
    connect(this, &QLineEdit::returnPressed, this, [this] { runCommand([this] { updateData(); }); });
    applyReadOnly();
}

void TDBEdit::setDataSource(TDataSource *source)
{
    m_link->setDataSource(source);
}

void TDBEdit::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

TField *TDBEdit::field() const
{
    return m_link->field();
}

void TDBEdit::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyReadOnly();
}

void TDBEdit::applyReadOnly()
{
    QLineEdit::setReadOnly(m_readOnly || !m_link->canModify());
}

void TDBEdit::showField()
{
    const TField *shown = field();
    const QString mask = shown ? EditMask::toInputMask(shown->editMask()) : QString();
    const QString text = shown ? shown->asString() : QString();
    m_showing = true;
    // The caret and the selection stay as they are when only the state around the text
    // changed (the table going into edit, a mask arriving): the key being typed goes where the
    // user put it, over what the user selected.
    const int caret = cursorPosition();
    const int selectionFrom = selectionStart();
    const int selectionLength = selectedText().size();
    const bool sameText = QLineEdit::text() == text;
    const bool sameMask = inputMask() == mask;
    if (!sameMask)
        setInputMask(mask);
    if (QLineEdit::text() != text)
        setText(text);
    if (sameText && !sameMask) {
        if (selectionLength == 0)
            setCursorPosition(caret);
        else if (caret == selectionFrom)
            setSelection(selectionFrom + selectionLength, -selectionLength);
        else
            setSelection(selectionFrom, selectionLength);
    }
    m_showing = false;
    m_modified = false;
    applyReadOnly();
}

bool TDBEdit::startEditing()
{
    if (m_link->editing())
        return true;
    bool editing = false;
    runCommand([this, &editing] { editing = m_link->edit(); });
    return editing;
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_modified) {
        showField();
        selectAll();
        event->accept();
        return;
    }
    // The table goes into edit before the key changes the text, so that a mask the table sets
    // on its way into edit is in place for the key.
    if (!isReadOnly() && changesText(event) && !startEditing()) {
        event->accept();
        return;
    }
    // A masked edit holding nothing but its literals takes the first key at its start, wherever
    // the click left the caret.
    if (!isReadOnly() && !inputMask().isEmpty() && !hasSelectedText() && !event->text().isEmpty()
        && event->text().front().isPrint() && isBlankMasked())
        setCursorPosition(0);
    QLineEdit::keyPressEvent(event);
}

bool TDBEdit::isBlankMasked() const
{
    const QString shown = text();
    return std::none_of(shown.begin(), shown.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

void TDBEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isReadOnly() && !event->commitString().isEmpty() && !startEditing()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

// Every change by the user: also pasting or dropping with the mouse, which no key announces.
void TDBEdit::userEdited()
{
    if (m_showing)
        return;
    if (!m_link->editing()) {
        const QString typed = text();
        const int caret = cursorPosition();
        if (!startEditing()) {
            showField();
            return;
        }
        setText(typed);
        setCursorPosition(caret);
    }
    m_modified = true;
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving for another control of the window hands the text over; a popup or another
    // window does not.
    if (m_modified && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        runCommand([this] { updateData(); });
}

void TDBEdit::updateData()
{
    if (!m_modified)
        return;
    TField *target = field();
    if (!target)
        return;
    target->setAsString(text());
    m_modified = false;
}
