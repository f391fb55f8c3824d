#pragma once

#include <QString>

// The user guide that ships with the program, opened by help when no help file of the user's
// own lies in the home directory. It lies beside the program in a build tree
// (<program dir>/help/guide.html) and under share/tendro/help in an installed tree
// (<prefix>/lib/tendro/tendro finds <prefix>/share/tendro/help/guide.html).
// Returns its absolute path, or an empty string when neither place holds it.
QString FindUserGuide(const QString &programDir);

// The file name, relative to the folders above.
inline constexpr const char *UserGuideFileName = "guide.html";
