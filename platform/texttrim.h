#pragma once

#include <QString>

// Removes leading and trailing spaces and control characters: every character up to and
// including the space. Whether a search field counts as empty is decided this way, so the
// ideographic space a Chinese input method types stays and counts as text.
QString TrimSpacesAndControls(const QString &text);

// Removes leading and trailing blanks of any kind, the ideographic space included, and
// control characters. A record's name made of nothing else is blank to its reader.
QString TrimBlanks(const QString &text);
