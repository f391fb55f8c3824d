#pragma once

#include <QString>

// The program's home directory, where it keeps every file of its own, always ending in '/':
// $TENDRO_HOME when set (tests and the packaged launcher set it), else the executable's
// directory.
QString ExeDirectory();
