#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ExeDirectory()
{
    QString dir = qEnvironmentVariable("TENDRO_HOME");
    // The command line is read before the application object exists; the executable's
    // directory is known then too.
    if (dir.isEmpty())
        dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                           : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
