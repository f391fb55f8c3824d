#include "help/userguide.h"

#include <QDir>
#include <QFileInfo>

QString FindUserGuide(const QString &programDir)
{
    const QDir dir(programDir);
    const QString name = QLatin1String(UserGuideFileName);
    for (const QString &relative : {QStringLiteral("help/") + name, QStringLiteral("../../share/tendro/help/") + name}) {
        const QFileInfo guide(dir.filePath(relative));
        if (guide.isFile())
            return guide.canonicalFilePath();
    }
    return {};
}
