#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>

QString ExeDirectory()
{
    QString dir = qEnvironmentVariable("TENDRO_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
