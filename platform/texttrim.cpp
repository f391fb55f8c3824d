#include "platform/texttrim.h"

namespace {

template <typename IsBlank>
QString trimmed(const QString &text, IsBlank isBlank)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString TrimSpacesAndControls(const QString &text)
{
    return trimmed(text, [](QChar c) { return c.unicode() <= 0x20; });
}

QString TrimBlanks(const QString &text)
{
    return trimmed(text, [](QChar c) {
        return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
    });
}
