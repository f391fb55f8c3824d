#pragma once

class QCoreApplication;

// Every word of the program is simplified Chinese, so Qt's own words are too, whatever the
// system's language: standard buttons, the print, preview, page-setup and file dialogs, and
// the web page's context menu. Loads Qt's simplified-Chinese catalogues for the base
// libraries and the web engine into `app`; to be called before any window exists. Returns
// false when one of them is missing (those texts then stay English).
bool InstallQtTranslations(QCoreApplication *app);
