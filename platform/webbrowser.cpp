#include "platform/webbrowser.h"

#include "platform/desktop.h"
#include "platform/errors.h"
#include "platform/filestore.h"
#include "platform/linkpolicy.h"
#include "platform/messages.h"
#include "platform/paths.h"

#include <QAction>
#include <QAuthenticator>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMimeDatabase>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QWheelEvent>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <memory>
#include <optional>
#include <utility>

namespace {

// A print job that has not come back within this time is given up; the page has most
// likely lost its renderer.
constexpr int PrintTimeoutMs = 120000;

// How long the user is kept waiting for a page to be laid out for printing before the program
// gives up and says so; the user can cancel sooner.
int &printWaitLimitMs()
{
    static int limit = 30000;
    return limit;
}

// Pages handed to the engine as content travel as a data address, which holds at most 2 MB.
constexpr qint64 MaxInlinePageSize = 2 * 1024 * 1024;

// How long a click or key press in a view lets its page start a download or a print: about
// as long as browsers let a page act on a user's gesture.
constexpr qint64 UserInputWindowMs = 5000;

TWebBrowser::SaveFileNameHook &saveFileNameHook()
{
    static TWebBrowser::SaveFileNameHook hook;
    return hook;
}

TWebBrowser::DialogHook &dialogHook()
{
    static TWebBrowser::DialogHook hook;
    return hook;
}

// True while any browser draws a page onto a printer: the printer setup is shared, and a
// page prints on one device at a time.
bool printingNow = false;

QString lastSaveDirectory;

int runDialog(QDialog *dialog)
{
    if (const auto &hook = dialogHook())
        return hook(dialog);
    return dialog->exec();
}

QString askSaveFileName(QWidget *parent, const QString &suggestedPath)
{
    if (const auto &hook = saveFileNameHook())
        return hook(parent, suggestedPath);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("保存网页"), suggestedPath,
                                        QStringLiteral("网页，全部 (*.htm *.html);;Web 档案，单一文件 (*.mht *.mhtml)"));
}

// A file name made of the page's title, without the characters file systems refuse.
QString fileNameForTitle(const QString &title, const QUrl &url)
{
    QString name = title.trimmed();
    if (name.isEmpty())
        name = url.fileName();
    if (name.isEmpty())
        name = url.host();
    if (name.isEmpty())
        name = QStringLiteral("page");
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    return name.left(100);
}

QString saveFailureText(const QWebEngineDownloadRequest *request)
{
    return QStringLiteral("网页未能保存到“%1”：%2")
        .arg(QDir::toNativeSeparators(request->downloadDirectory() + QLatin1Char('/') + request->downloadFileName()),
             request->interruptReasonString());
}

// The program's own answer to downloads and page saves, for every browser of the profile.
void handleDownload(QWebEngineDownloadRequest *request)
{
    auto *view = request->page() ? qobject_cast<TWebBrowser *>(QWebEngineView::forPage(request->page())) : nullptr;
    if (!request->isSavePageDownload()) {
        // A page offers a file on its own (a script, a refresh, an advertisement): refused
        // without a word. Only a click or key press in that view a moment ago asks the user.
        if (!view || !view->hasRecentUserInput()) {
            request->cancel();
            return;
        }
        // A file the user asked for by a link: the program's save dialog chooses where.
        QWidget *parent = view;
        const QString suggested = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
        const QString path = askSaveFileName(parent, suggested);
        if (path.isEmpty()) {
            request->cancel();
            return;
        }
        const QFileInfo target(path);
        request->setDownloadDirectory(target.absolutePath());
        request->setDownloadFileName(target.fileName());
        request->accept();
        QPointer<TWebBrowser> alive(view);
        if (alive)
            emit alive->downloadAccepted(request);
    }
    QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, request,
                     [request](QWebEngineDownloadRequest::DownloadState state) {
                         if (state == QWebEngineDownloadRequest::DownloadInterrupted)
                             Messages::information(nullptr, saveFailureText(request));
                     });
}

// Waiting for a page while the window stays responsive: a progress box with a cancel button,
// and a time limit after which the program gives up. The page answers through the shared
// state, which outlives the wait, since a late answer may come long after.
class PageWait {
public:
    enum Outcome { Waiting, Answered, Cancelled, GaveUp };

    struct State {
        QPointer<QEventLoop> loop;
        bool answered = false;
        bool succeeded = false;
    };

    explicit PageWait(QWidget *window)
        : m_progress(QStringLiteral("正在等待网页准备好打印……"), QStringLiteral("取消"), 0, 0, window)
        , m_state(std::make_shared<State>())
    {
        m_state->loop = &m_loop;
        m_progress.setWindowTitle(QStringLiteral("Tendro"));
        // Nothing else may be used meanwhile: closing the tab would take the page away.
        m_progress.setWindowModality(Qt::ApplicationModal);
        m_progress.setAutoClose(false);
        m_progress.setAutoReset(false);
        m_progress.setMinimumDuration(0);
        QObject::connect(&m_progress, &QProgressDialog::canceled, &m_loop, [this] { end(Cancelled); });
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, &m_loop, [this] { end(GaveUp); });
        m_deadline.start(printWaitLimitMs());
    }

    // What the page calls when it has answered.
    std::function<void(bool)> answer()
    {
        m_state->answered = false;
        return [state = m_state](bool ok) {
            state->answered = true;
            state->succeeded = ok;
            if (state->loop)
                state->loop->quit();
        };
    }

    Outcome run()
    {
        if (m_outcome == Waiting && !m_state->answered) {
            m_progress.show();
            m_loop.exec();
        }
        if (m_outcome == Waiting)
            return m_state->answered ? Answered : Cancelled;
        return m_outcome;
    }

    bool succeeded() const { return m_state->succeeded; }

private:
    void end(Outcome outcome)
    {
        if (!m_state->answered)
            m_outcome = outcome;
        m_loop.quit();
    }

    QEventLoop m_loop;
    QProgressDialog m_progress;
    QTimer m_deadline;
    std::shared_ptr<State> m_state;
    Outcome m_outcome = Waiting;
};

// The page's own editing action behind a clipboard command.
std::optional<QWebEnginePage::WebAction> editAction(int command)
{
    switch (command) {
    case TWebBrowser::Cut: return QWebEnginePage::Cut;
    case TWebBrowser::Copy: return QWebEnginePage::Copy;
    case TWebBrowser::Paste: return QWebEnginePage::Paste;
    case TWebBrowser::SelectAll: return QWebEnginePage::SelectAll;
    default: return std::nullopt;
    }
}

// Commands on the document as a whole, run through the program's own dialogs.
bool isDocumentCommand(int command)
{
    return command == TWebBrowser::SaveAs || command == TWebBrowser::Print || command == TWebBrowser::PrintPreview
        || command == TWebBrowser::PageSetup;
}

// True when the page names its own character set: a byte order mark, or a meta element with
// a charset near the top, where browsers look for it.
bool declaresCharset(const QByteArray &page)
{
    if (page.startsWith("\xEF\xBB\xBF") || page.startsWith("\xFF\xFE") || page.startsWith("\xFE\xFF"))
        return true;
    const QByteArray head = page.left(1024).toLower();
    qsizetype meta = head.indexOf("<meta");
    while (meta >= 0) {
        const qsizetype end = head.indexOf('>', meta);
        const qsizetype charset = head.indexOf("charset", meta);
        if (charset >= 0 && (end < 0 || charset < end))
            return true;
        meta = head.indexOf("<meta", meta + 5);
    }
    return false;
}

QWebEngineProfile *createProfile()
{
    QObject *owner = QCoreApplication::instance();
    const QString storage = ExeDirectory() + QStringLiteral("webdata");
    QWebEngineProfile *profile = nullptr;
    // Cookies and logins of the shops last from one run to the next, beside the program's
    // other files. A home directory that cannot be written keeps them for this run only.
    if (QDir().mkpath(storage) && QFileInfo(storage).isWritable()) {
        profile = new QWebEngineProfile(QStringLiteral("Tendro"), owner);
        profile->setPersistentStoragePath(storage);
        profile->setCachePath(storage + QStringLiteral("/cache"));
        profile->setDownloadPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    } else {
        profile = new QWebEngineProfile(owner);
    }
    QWebEngineSettings *settings = profile->settings();
    // Pages that declare no character set were written for the code page the program's
    // own texts use.
    settings->setDefaultTextEncoding(QStringLiteral("GBK"));
    // The tabs show no page icons; fetching them would only add a request per page.
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, &handleDownload);
    return profile;
}

// The printer of the program, released with the application object.
class PrinterHolder : public QObject {
public:
    explicit PrinterHolder(QObject *parent)
        : QObject(parent)
        , printer(QPrinter::HighResolution)
    {
        // Pages are printed as images; 300 dots per inch is sharp on paper and keeps the
        // images of a long page within memory.
        printer.setResolution(300);
    }
    QPrinter printer;
};

} // namespace

// The page behind a browser: a silent browser answers its page's own questions itself.
class TWebBrowserPage : public QWebEnginePage {
public:
    TWebBrowserPage(QWebEngineProfile *profile, TWebBrowser *browser)
        : QWebEnginePage(profile, browser)
        , m_browser(browser)
    {
    }

protected:
    void javaScriptAlert(const QUrl &origin, const QString &text) override
    {
        if (!m_browser->isSilent())
            QWebEnginePage::javaScriptAlert(origin, text);
    }

    bool javaScriptConfirm(const QUrl &origin, const QString &text) override
    {
        if (!m_browser->isSilent())
            return QWebEnginePage::javaScriptConfirm(origin, text);
        // The question before leaving a page comes here as well: the program's own
        // navigation and refresh must not be held up by it.
        return text == leavePageQuestion();
    }

    bool javaScriptPrompt(const QUrl &origin, const QString &text, const QString &defaultValue,
                          QString *result) override
    {
        if (!m_browser->isSilent())
            return QWebEnginePage::javaScriptPrompt(origin, text, defaultValue, result);
        return false;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override
    {
        // Script errors of the shops' pages are theirs; nothing is logged or shown.
    }

    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // An address of another scheme would be handed to whatever desktop program claims
        // that scheme.
        if (!LinkPolicy::mayShowInBrowser(url))
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    static QString leavePageQuestion()
    {
        return QCoreApplication::translate("QWebEnginePage",
                                           "Are you sure you want to leave this page? Changes that you made may not be saved.");
    }

    TWebBrowser *m_browser;
};

class TWebBrowser::Private {
public:
    explicit Private(TWebBrowser *browser)
        : q(browser)
    {
    }

    bool printOn(QPrinter *printer);
    void saveAs();
    void print();
    void printPreview();
    void pageSetup();
    bool pageCommandReady() const { return loaded || q->page()->history()->count() > 0; }
    bool showLocalPage(const QString &path);

    TWebBrowser *q;
    TWebBrowserPage *page = nullptr;
    bool resizable = false;
    bool silent = false;
    bool loading = false;
    bool loaded = false;     // a load has finished, with the page or with an error page
    bool navigated = false;  // Navigate has been called
    bool printing = false;   // a print job of this page has not reported back yet
    bool waitingForPrint = false;  // printOn() waits for this page's job right now
    bool destroying = false;
    bool crashed = false;
    QElapsedTimer lastUserInput;  // invalid until the first click or key press
    NewTabHook newTabHook;
    bool rendererGone = false;  // the renderer died; nothing is shown until a new one runs
    QString localPage;      // the local file shown as content, read again by Refresh
};

// The engine takes a local file's type from its name, and ignores the default character set
// for it. The start page has no extension and declares no character set, so a local HTML
// file is read here and handed over as HTML, in the default encoding unless it names its own.
bool TWebBrowser::Private::showLocalPage(const QString &path)
{
    if (QFileInfo(path).size() > MaxInlinePageSize)
        return false;
    const FileStore::Contents file = FileStore::read(path);
    if (!file.error.isEmpty())
        return false;
    const QByteArray &bytes = file.bytes;
    if (!QMimeDatabase().mimeTypeForFileNameAndData(path, bytes).inherits(QStringLiteral("text/html")))
        return false;
    QString mimeType = QStringLiteral("text/html");
    if (!declaresCharset(bytes))
        mimeType += QStringLiteral(";charset=") + q->settings()->defaultTextEncoding();
    localPage = path;
    q->setContent(bytes, mimeType, QUrl::fromLocalFile(path));
    return true;
}

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWebEngineView(parent)
    , d(new Private(this))
{
    d->page = new TWebBrowserPage(sharedProfile(), this);
    setPage(d->page);

    connect(this, &QWebEngineView::loadStarted, this, [this] {
        d->crashed = false;
        if (!d->loading) {
            d->loading = true;
            emit loadingChanged(true);
        }
    });
    connect(this, &QWebEngineView::loadFinished, this, [this] {
        d->loaded = true;
        if (d->loading) {
            d->loading = false;
            emit loadingChanged(false);
        }
    });
    connect(this, &QWebEngineView::printFinished, this, [this] { d->printing = false; });
    connect(this, &QWebEngineView::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                d->crashed = true;
                d->rendererGone = true;
                if (d->loading) {
                    d->loading = false;
                    emit loadingChanged(false);
                }
                emit rendererCrashed();
            });

    QWebEnginePage *p = d->page;
    // A new renderer takes over once the page is loaded again.
    connect(p, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
        if (pid > 0)
            d->rendererGone = false;
    });
    // A login is cancelled without asking: the page shows the server's refusal. (The engine
    // hands over an authenticator that already carries the realm; only an empty one cancels,
    // anything else is sent as credentials, again and again.)
    connect(p, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl &, QAuthenticator *authenticator) { *authenticator = QAuthenticator(); });
    connect(p, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl &, QAuthenticator *authenticator, const QString &) { *authenticator = QAuthenticator(); });
    connect(p, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError &error) {
        // A page whose certificate does not hold is not shown, and nobody is asked.
        auto refused = error;
        refused.rejectCertificate();
    });
    connect(p, &QWebEnginePage::featurePermissionRequested, this,
            [p](const QUrl &origin, QWebEnginePage::Feature feature) {
                p->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(p, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        // Windows a script opens on its own are not opened at all.
        if (!request.isUserInitiated())
            return;
        const QUrl url = request.requestedUrl();
        if (d->newTabHook) {
            if (!LinkPolicy::mayOpenInTab(url))
                return;
            const bool background = request.destination() == QWebEngineNewWindowRequest::InNewBackgroundTab;
            if (TWebBrowser *target = d->newTabHook(this, background))
                request.openIn(target->page());
            return;
        }
        // A link meant for a new window opens in a window of the user's own browser.
        if (LinkPolicy::mayLeaveProgram(url))
            Desktop::openUrl(url.toString(QUrl::FullyEncoded));
    });
    connect(this, &QWebEngineView::printRequested, this, [this] {
        // A page prints only when the user asked it to a moment ago, and never in a silent
        // browser, which opens no dialog of its own.
        if (!d->silent && hasRecentUserInput() && QueryStatusWB(Print) == (Supported | Enabled))
            QTimer::singleShot(0, this, [this] { ExecWB(Print); });
    });
}

TWebBrowser::~TWebBrowser()
{
    d->destroying = true;
    if (d->waitingForPrint) {
        // The engine draws on the printer from another thread until it reports back; the
        // view must outlive that.
        QEventLoop wait;
        connect(this, &QWebEngineView::printFinished, &wait, &QEventLoop::quit);
        QTimer::singleShot(PrintTimeoutMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The view and its page go on emitting while they are torn down; nothing of ours
    // listens any more.
    disconnect(this, nullptr, this, nullptr);
    disconnect(d->page, nullptr, this, nullptr);
    delete d;
    d = nullptr;
}

void TWebBrowser::setResizable(bool resizable)
{
    d->resizable = resizable;
    setSizePolicy(resizable ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  resizable ? QSizePolicy::Expanding : QSizePolicy::Preferred);
}

void TWebBrowser::setSilent(bool silent)
{
    d->silent = silent;
}

bool TWebBrowser::isSilent() const
{
    return d && d->silent;
}

void TWebBrowser::Navigate(const QString &address)
{
    QUrl url;
    if (QDir::isAbsolutePath(address) && !address.contains(QLatin1String("://")))
        url = QUrl::fromLocalFile(address);
    else
        url = QUrl(address, QUrl::TolerantMode);
    if (url.isRelative())
        url = QUrl::fromUserInput(address);
    d->localPage.clear();
    d->navigated = true;
    if (url.isLocalFile() && d->showLocalPage(url.toLocalFile()))
        return;
    load(url);
}

bool TWebBrowser::isLoading() const
{
    return d && d->loading;
}

bool TWebBrowser::hasNavigated() const
{
    return d && d->navigated;
}

bool TWebBrowser::isClosing() const
{
    return !d || d->destroying;
}

bool TWebBrowser::hasCrashed() const
{
    return d && d->crashed;
}

void TWebBrowser::setNewTabHook(NewTabHook hook)
{
    d->newTabHook = std::move(hook);
}

bool TWebBrowser::hasRecentUserInput() const
{
    return d && d->lastUserInput.isValid() && d->lastUserInput.elapsed() < UserInputWindowMs;
}

void TWebBrowser::noteUserInput()
{
    if (d)
        d->lastUserInput.start();
}

bool TWebBrowser::event(QEvent *event)
{
    // The engine draws and takes input in a child widget of its own, made when the first
    // page is set up: its input is watched here.
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool TWebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        noteUserInput();
        const auto button = static_cast<QMouseEvent *>(event)->button();
        // The mouse's own back and forward buttons move through the tab's history.
        if (button == Qt::BackButton) {
            back();
            return true;
        }
        if (button == Qt::ForwardButton) {
            forward();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        noteUserInput();
        break;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta != 0)
                emit zoomStepRequested(delta > 0 ? 1 : -1);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void TWebBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Only what works here is offered: a new window is a new tab at most, and a page is
    // saved through the program's own save command.
    QList<QAction *> unwanted = {pageAction(QWebEnginePage::OpenLinkInNewWindow),
                                 pageAction(QWebEnginePage::InspectElement),
                                 pageAction(QWebEnginePage::SavePage)};
    if (!d->newTabHook) {
        unwanted << pageAction(QWebEnginePage::OpenLinkInNewTab) << pageAction(QWebEnginePage::OpenLinkInNewBackgroundTab)
                 << pageAction(QWebEnginePage::ViewSource);
    }
    for (QAction *action : menu->actions()) {
        if (unwanted.contains(action))
            menu->removeAction(action);
    }
    // Drop separators left at the ends or doubled by the removals.
    QAction *previous = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator()))
            menu->removeAction(action);
        else
            previous = action;
    }
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
    // Choosing an item is the user's own request, also for a download it starts.
    connect(menu, &QMenu::triggered, this, [this] { noteUserInput(); });
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

bool TWebBrowser::Document() const
{
    // The first committed navigation puts an entry into the history: from then on a
    // document is shown, even if its resources are still loading.
    return d->pageCommandReady();
}

void TWebBrowser::Refresh()
{
    if (!d->localPage.isEmpty() && url() == QUrl::fromLocalFile(d->localPage) && d->showLocalPage(d->localPage))
        return;
    reload();
}

int TWebBrowser::QueryStatusWB(int command) const
{
    const auto edit = editAction(command);
    if (!edit && !isDocumentCommand(command))
        return 0;
    // Until a document shows, the page is the engine's empty start document: nothing of it
    // is there to save, print or edit. A page whose renderer died has nothing either, and
    // the engine does not survive a print of it.
    if (!Document() || d->rendererGone)
        return Supported;
    // A page prints on one device at a time, and the printer serves one page at a time.
    const bool printBusy = (command == Print || command == PrintPreview) && (printingNow || d->printing);
    const bool enabled = edit ? pageAction(*edit)->isEnabled() : !printBusy;
    return enabled ? Supported | Enabled : Supported;
}

void TWebBrowser::ExecWB(int command)
{
    const int status = QueryStatusWB(command);
    if (status == 0)
        throw TendroError(QStringLiteral("浏览器不支持命令 %1").arg(command));
    if (status != (Supported | Enabled))
        return;
    if (const auto edit = editAction(command)) {
        triggerPageAction(*edit);
        return;
    }
    switch (command) {
    case SaveAs: d->saveAs(); break;
    case Print: d->print(); break;
    case PrintPreview: d->printPreview(); break;
    case PageSetup: d->pageSetup(); break;
    }
}

void TWebBrowser::Private::saveAs()
{
    if (lastSaveDirectory.isEmpty())
        lastSaveDirectory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(lastSaveDirectory).filePath(fileNameForTitle(q->title(), q->url()) + QStringLiteral(".htm"));
    QPointer<TWebBrowser> alive(q);
    const QString path = askSaveFileName(q, suggested);
    if (path.isEmpty() || !alive)
        return;
    const QFileInfo target(path);
    lastSaveDirectory = target.absolutePath();
    const QString suffix = target.suffix().toLower();
    const auto format = suffix == QLatin1String("mht") || suffix == QLatin1String("mhtml")
        ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
        : QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    q->page()->save(target.absoluteFilePath(), format);
}

// Draws the page onto `printer` and returns when it is done: the print preview needs its
// pages at once. Meanwhile a progress box keeps the window responsive and lets the user cancel.
bool TWebBrowser::Private::printOn(QPrinter *printer)
{
    if (printing || printingNow || destroying || rendererGone)
        return false;
    printingNow = true;
    QPointer<TWebBrowser> alive(q);
    QWidget *window = q->window();
    PageWait wait(window);
    // A page busy in its own script lays nothing out until the script ends, which may be
    // never. A script of the program's own runs only once the page is free, so asking for one
    // first leaves no print job with a page that will not answer.
    auto free = wait.answer();
    QMetaObject::Connection lost = QObject::connect(q, &QWebEngineView::renderProcessTerminated,
                                                    [free](QWebEnginePage::RenderProcessTerminationStatus, int) { free(false); });
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [free](const QVariant &) { free(true); });
    PageWait::Outcome outcome = wait.run();
    QObject::disconnect(lost);
    bool succeeded = false;
    if (outcome == PageWait::Answered && wait.succeeded() && alive && !destroying && !rendererGone) {
        printing = true;
        waitingForPrint = true;
        auto answer = wait.answer();
        QMetaObject::Connection finished = QObject::connect(q, &QWebEngineView::printFinished, [answer](bool ok) { answer(ok); });
        QMetaObject::Connection died = QObject::connect(q, &QWebEngineView::renderProcessTerminated,
                                                        [answer](QWebEnginePage::RenderProcessTerminationStatus, int) { answer(false); });
        q->print(printer);
        outcome = wait.run();
        QObject::disconnect(finished);
        QObject::disconnect(died);
        succeeded = outcome == PageWait::Answered && wait.succeeded();
    }
    // Without an answer the page never produced its pages, so nothing draws on the printer;
    // this page alone stays unable to print until its late answer comes.
    printingNow = false;
    if (alive)
        waitingForPrint = false;
    if (outcome == PageWait::GaveUp) {
        Messages::information(window, QStringLiteral("网页在 %1 秒内没有准备好打印（它可能正忙于运行自己的脚本），已放弃打印。")
                                          .arg(printWaitLimitMs() / 1000));
    }
    return succeeded;
}

void TWebBrowser::Private::print()
{
    QPrinter *printer = sharedPrinter();
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer, q->window());
    QPointer<TWebBrowser> alive(q);
    const int result = runDialog(dialog);
    delete dialog.data();
    if (result == QDialog::Accepted && alive)
        printOn(printer);
}

void TWebBrowser::Private::printPreview()
{
    QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(sharedPrinter(), q->window());
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, q, [this](QPrinter *printer) { printOn(printer); });
    runDialog(dialog);
    delete dialog.data();
}

void TWebBrowser::Private::pageSetup()
{
    // The dialog writes the chosen paper, orientation and margins into the shared printer,
    // where the next print and preview of any page find them.
    QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(sharedPrinter(), q->window());
    runDialog(dialog);
    delete dialog.data();
}

void TWebBrowser::setDefaultTextEncoding(const QString &encoding)
{
    settings()->setDefaultTextEncoding(encoding);
}

QWebEngineProfile *TWebBrowser::sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile)
        profile = createProfile();
    return profile;
}

namespace {

// Whether pictures are made without a graphics processor here: the engine is told to do
// without one, or the machine has no device for one.
bool drawsWithoutGpu()
{
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu"))
        return true;
    return QDir(QStringLiteral("/dev/dri")).isEmpty() && !QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
}

} // namespace

void TWebBrowser::prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Without a graphics processor the engine draws its pages in software anyway, and handing
    // every frame to an OpenGL that is itself software, to be drawn once more, took most of the
    // window's time while pages loaded: its longest pause while 38 pages loaded was about 50 ms
    // that way and about 15 ms with the frames shown as they are. A choice of the user's own
    // in QT_QUICK_BACKEND stands.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE")
        && drawsWithoutGpu())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

QPrinter *TWebBrowser::sharedPrinter()
{
    static QPointer<PrinterHolder> holder;
    if (!holder)
        holder = new PrinterHolder(QCoreApplication::instance());
    return &holder->printer;
}

TWebBrowser::SaveFileNameHook TWebBrowser::setSaveFileNameHook(SaveFileNameHook hook)
{
    return std::exchange(saveFileNameHook(), std::move(hook));
}

int TWebBrowser::setPrintWaitLimit(int milliseconds)
{
    return std::exchange(printWaitLimitMs(), milliseconds);
}

bool TWebBrowser::isRendererGone() const
{
    return d->rendererGone;
}

TWebBrowser::DialogHook TWebBrowser::setDialogHook(DialogHook hook)
{
    return std::exchange(dialogHook(), std::move(hook));
}
