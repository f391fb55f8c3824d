#pragma once

#include <QWebEngineView>

#include <functional>

class QDialog;
class QPrinter;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// The embedded browser control: a QWebEngineView with the few operations the program asks
// of a browser, and an integer tag that pairs a result browser with its tab.
class TWebBrowser : public QWebEngineView {
    Q_OBJECT

public:
    // The published OLECMDID numbers of the page commands.
    enum Command {
        SaveAs = 4,
        Print = 6,
        PrintPreview = 7,
        PageSetup = 8,
        Cut = 11,
        Copy = 12,
        Paste = 13,
        SelectAll = 17,
    };
    // Status flags of a command.
    enum Status { Supported = 1, Enabled = 2 };

    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The browser follows the size of its parent.
    void setResizable(bool resizable);
    // A silent browser lets its pages open no dialog of their own: script alerts, confirms
    // and prompts, authentication and certificate questions are answered without asking.
    void setSilent(bool silent);
    bool isSilent() const;

    // Starts loading `address` (an absolute address or a local file path) and returns at once.
    void Navigate(const QString &address);
    // True once a document has been loaded (or has started to show).
    bool Document() const;
    void Refresh();

    // Status flags of a page command: 3 (Supported | Enabled) when it can run now.
    virtual int QueryStatusWB(int command) const;
    // Runs a page command with the program's own dialogs. Throws TendroError for an unknown
    // command.
    virtual void ExecWB(int command);

    // True while a page loads.
    bool isLoading() const;
    // True once Navigate has been asked for a page (the engine says it is loading only later).
    bool hasNavigated() const;
    // True from the start of the browser's destruction: its page still sends signals while it
    // goes, and nothing may be asked of it then.
    bool isClosing() const;
    // True when the page's renderer ended abnormally and nothing was loaded since.
    bool hasCrashed() const;

    // A link meant for a new window, or a page's source, opens in a browser the hook makes
    // (a new tab): it returns that browser, or null to refuse. Without a hook, web addresses
    // go to the user's own browser. Either way only what the user asked for by a click or a
    // key is opened.
    using NewTabHook = std::function<TWebBrowser *(TWebBrowser *opener, bool background)>;
    void setNewTabHook(NewTabHook hook);

    // True when a click or key press in this view happened a moment ago: a download or a
    // print request that no such input started is refused.
    bool hasRecentUserInput() const;

    // Character set of pages that declare none (a name such as "GBK").
    void setDefaultTextEncoding(const QString &encoding);

    // The one web profile all browsers of the program share.
    static QWebEngineProfile *sharedProfile();

    // To be called before the QApplication is created: Qt WebEngine shares its OpenGL
    // contexts with the widgets, and where there is no graphics processor its frames are
    // shown in software.
    static void prepareApplication();

    // The printer setup that page setup, print and print preview share, for every browser.
    static QPrinter *sharedPrinter();

    // The dialogs of the page commands go through these seams, so tests can answer them
    // without a modal loop. Each setter returns the previous hook; an empty hook restores
    // the real dialog.
    // Asks where to save a page; returns the chosen path, or an empty string for Cancel.
    using SaveFileNameHook = std::function<QString(QWidget *parent, const QString &suggestedPath)>;
    // Runs a modal dialog (print, print preview, page setup) and returns its result code.
    using DialogHook = std::function<int(QDialog *dialog)>;
    static SaveFileNameHook setSaveFileNameHook(SaveFileNameHook hook);
    // How long a print waits for its page before it gives up; returns the previous limit.
    static int setPrintWaitLimit(int milliseconds);

    // True from the death of the page's renderer until a new one runs the page.
    bool isRendererGone() const;
    static DialogHook setDialogHook(DialogHook hook);

signals:
    // Loading state for the tab that shows this browser.
    void loadingChanged(bool loading);
    // The renderer process of the page ended abnormally.
    void rendererCrashed();
    // Ctrl and the mouse wheel: one step larger (positive) or smaller (negative).
    void zoomStepRequested(int steps);
    // The user agreed to save a file this page offered; the request reports its progress.
    void downloadAccepted(QWebEngineDownloadRequest *request);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class TWebBrowserPage;
    void noteUserInput();

    class Private;
    Private *d;
    int m_tag = 0;
};
