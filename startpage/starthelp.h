#pragma once

#include <QObject>
#include <QString>

#include <functional>

class TWebBrowser;

// The help function the start page's link calls ("window.showHelp('wgbd.chm')"), which the
// embedded engine does not have of its own. The page reaches it through a web channel; it can
// name a help file, never read or open anything else: the call is honoured only while the
// browser shows the start page file, and only for a bare file name ending in ".chm".
class StartPageHelp : public QObject {
    Q_OBJECT

public:
    using Opener = std::function<void(const QString &name)>;

    // Installs the function into every page `browser` loads; `startPage` is the start page
    // file's path, `open` is handed each accepted name.
    StartPageHelp(TWebBrowser *browser, const QString &startPage, Opener open);

    // Whether `name` may be asked for: a plain file name with the help files' extension.
    static bool isHelpFileName(const QString &name);

    Q_INVOKABLE void showHelp(const QString &name);

private:
    TWebBrowser *m_browser;
    QString m_startPage;
    Opener m_open;
};
