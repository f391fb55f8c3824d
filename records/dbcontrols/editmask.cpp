#include "records/dbcontrols/editmask.h"

#include <QStringList>

namespace EditMask {

namespace {

// A character the field mask means literally, written so that Qt means it literally too.
QString qtLiteral(QChar c)
{
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    return special.contains(c) ? QStringLiteral("\\") + c : QString(c);
}

QString qtMaskCharacter(QChar c)
{
    switch (c.unicode()) {
    case '0': return QStringLiteral("9");
    case '9': return QStringLiteral("0");
    case '#': return QStringLiteral("#");
    case 'L': return QStringLiteral("A");
    case 'l': return QStringLiteral("a");
    case 'A': return QStringLiteral("N");
    case 'a': return QStringLiteral("n");
    case 'C': return QStringLiteral("X");
    case 'c': return QStringLiteral("x");
    case '>': return QStringLiteral(">");
    case '<': return QStringLiteral("<");
    case '!': return QString();
    case '_': return QStringLiteral(" ");
    default: return qtLiteral(c);
    }
}

} // namespace

QString toInputMask(const QString &editMask)
{
    QString mask;
    qsizetype i = 0;
    for (; i < editMask.size(); ++i) {
        const QChar c = editMask[i];
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('\\')) {
            if (++i < editMask.size())
                mask += qtLiteral(editMask[i]);
            continue;
        }
        if (c == QLatin1Char('<') && i + 1 < editMask.size() && editMask[i + 1] == QLatin1Char('>')) {
            mask += QLatin1Char('!');
            ++i;
            continue;
        }
        mask += qtMaskCharacter(c);
    }
    if (mask.isEmpty())
        return QString();
    // After the mask: the save flag, then the blank character.
    const QStringList fields = editMask.mid(i + 1).split(QLatin1Char(';'));
    const QString blankField = fields.size() > 1 ? fields[1] : QString();
    const QChar blank = blankField.isEmpty() ? QLatin1Char('_') : blankField[0];
    return mask + QLatin1Char(';') + blank;
}

} // namespace EditMask
