// The page commands: each runs the browser command of the active tab's page, and only while
// the browser reports it can run now.
#include "app/mainwindow.h"
#include "platform/messages.h"
#include "platform/webbrowser.h"

#include <QAction>

namespace {

constexpr int Available = TWebBrowser::Supported | TWebBrowser::Enabled;

// The status is asked again at every run: a command that became unavailable in the meantime
// is skipped silently.
void runPageCommand(TWebBrowser *browser, int command)
{
    if (browser && browser->QueryStatusWB(command) == Available)
        browser->ExecWB(command);
}

} // namespace

void TfrmMain::ActSaveExecute()
{
    TWebBrowser *browser = GetActiveWebBrowser();
    // The tab menu offers the command even then; saving would write nothing at all.
    if (browser && browser->isRendererGone()) {
        Messages::information(this, QStringLiteral("此网页已停止运行，无法保存。请在标签的右键菜单中选择“刷新”重新载入后再保存。"));
        return;
    }
    runPageCommand(browser, TWebBrowser::SaveAs);
}
void TfrmMain::ActPreviewExecute() { runPageCommand(GetActiveWebBrowser(), TWebBrowser::PrintPreview); }
void TfrmMain::ActPrintExecute() { runPageCommand(GetActiveWebBrowser(), TWebBrowser::Print); }
void TfrmMain::ActPageSetupExecute() { runPageCommand(GetActiveWebBrowser(), TWebBrowser::PageSetup); }
void TfrmMain::ActCopyExecute() { runPageCommand(GetActiveWebBrowser(), TWebBrowser::Copy); }
void TfrmMain::ActCutExecute() { runPageCommand(GetActiveWebBrowser(), TWebBrowser::Cut); }
void TfrmMain::ActPasteExecute() { runPageCommand(GetActiveWebBrowser(), TWebBrowser::Paste); }
void TfrmMain::ActSelectAllExecute() { runPageCommand(GetActiveWebBrowser(), TWebBrowser::SelectAll); }

void TfrmMain::UpdatePageActions()
{
    TWebBrowser *browser = GetActiveWebBrowser();
    // Asked in this order: save as, print preview, print, page setup, copy, cut, paste, select all.
    const std::pair<QAction *, int> commands[] = {
        {ActSave, TWebBrowser::SaveAs},    {ActPreview, TWebBrowser::PrintPreview},
        {ActPrint, TWebBrowser::Print},    {ActPageSetup, TWebBrowser::PageSetup},
        {ActCopy, TWebBrowser::Copy},      {ActCut, TWebBrowser::Cut},
        {ActPaste, TWebBrowser::Paste},    {ActSelectAll, TWebBrowser::SelectAll},
    };
    for (const auto &[action, command] : commands)
        action->setEnabled(browser && browser->QueryStatusWB(command) == Available);
}
