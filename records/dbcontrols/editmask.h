#pragma once

#include <QString>

// Edit masks as the record fields carry them ("!9999\-!99\-!99;1; "), turned into the input
// masks of Qt's line edits.
namespace EditMask {

// The Qt input mask for a field's edit mask: "!9999\-!99\-!99;1; " gives "0000-00-00; ".
// A field mask is "mask;save;blank": required and optional digits are 0 and 9 there but 9 and
// 0 in Qt, letters L/l become A/a, alphanumerics A/a become N/n, any character C/c becomes
// X/x; '!' (optional places shown as leading blanks) has no Qt counterpart and is dropped;
// "<>" ends case conversion ('!' in Qt); '_' stands for a blank; every other character is a
// literal, escaped where Qt would read it as a mask character. The blank character defaults
// to '_'. The literals are always part of the edited text (a save flag of 0 is not honoured),
// and a literal ';' cannot be expressed in a Qt mask.
QString toInputMask(const QString &editMask);

} // namespace EditMask
