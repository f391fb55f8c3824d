#include "app/rendererlimit.h"

#include <QByteArray>
#include <QtGlobal>

void LimitRendererProcesses()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char *own : {"--renderer-process-limit", "--single-process", "--process-per-"}) {
        if (flags.contains(own))
            return;
    }
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--renderer-process-limit=" + QByteArray::number(RendererProcessLimit);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}
