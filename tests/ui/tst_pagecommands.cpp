// The page commands of the main window: enabled exactly while the active tab's browser
// reports them available, and run on that browser only.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "platform/webbrowser.h"
#include "uitest.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>


namespace {

// A browser whose command states the test sets, and which records what it was told to run.
class FakeBrowser : public TWebBrowser {
public:
    using TWebBrowser::TWebBrowser;
    int QueryStatusWB(int command) const override { return status.value(command, 0); }
    void ExecWB(int command) override { executed << command; }
    QHash<int, int> status;
    QList<int> executed;
};

FakeBrowser *addFakeTab(const QString &caption)
{
    auto *sheet = new QWidget;
    sheet->setProperty("Tag", ++NextPageId);
    auto *browser = new FakeBrowser(sheet);
    browser->setTag(NextPageId);
    (new QVBoxLayout(sheet))->addWidget(browser);
    frmMain->PageControl1->addTab(sheet, caption);
    frmMain->PageControl1->show();
    return browser;
}

struct PageAction {
    QAction *action;
    void (TfrmMain::*handler)();
    int command;
};

QList<PageAction> pageActions()
{
    return {{frmMain->ActSave, &TfrmMain::ActSaveExecute, 4},         {frmMain->ActPreview, &TfrmMain::ActPreviewExecute, 7},
            {frmMain->ActPrint, &TfrmMain::ActPrintExecute, 6},       {frmMain->ActPageSetup, &TfrmMain::ActPageSetupExecute, 8},
            {frmMain->ActCopy, &TfrmMain::ActCopyExecute, 12},        {frmMain->ActCut, &TfrmMain::ActCutExecute, 11},
            {frmMain->ActPaste, &TfrmMain::ActPasteExecute, 13},      {frmMain->ActSelectAll, &TfrmMain::ActSelectAllExecute, 17}};
}

} // namespace

class TestPageCommands : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;

private slots:
    void init() { m_program.init(); }
    void cleanup() { m_program.cleanup(); }

    void noTabNothingRuns()
    {
        frmMain->ActionList1Update();
        for (const PageAction &page : pageActions()) {
            QVERIFY(!page.action->isEnabled());
            (frmMain->*page.handler)(); // the popup items call these directly: nothing happens
        }
        frmMain->mnuSave->trigger();
        frmMain->mnuPrint->trigger();
    }

    // Only a status of exactly supported and enabled counts: any further flag does not.
    void statusMustBeExactlyThree_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("available");
        QTest::newRow("supported and enabled") << 3 << true;
        QTest::newRow("latched too") << 7 << false;
        QTest::newRow("supported only") << 1 << false;
        QTest::newRow("enabled without supported") << 2 << false;
        QTest::newRow("not supported") << 0 << false;
    }

    void statusMustBeExactlyThree()
    {
        QFETCH(int, status);
        QFETCH(bool, available);
        FakeBrowser *browser = addFakeTab(QStringLiteral("a"));
        for (const PageAction &page : pageActions())
            browser->status[page.command] = status;
        frmMain->ActionList1Update();
        QList<int> expected;
        for (const PageAction &page : pageActions()) {
            QCOMPARE(page.action->isEnabled(), available);
            (frmMain->*page.handler)();
            if (available)
                expected << page.command;
        }
        QCOMPARE(browser->executed, expected);
    }

    void switchingTabsReevaluates()
    {
        FakeBrowser *first = addFakeTab(QStringLiteral("first"));
        FakeBrowser *second = addFakeTab(QStringLiteral("second"));
        first->status[12] = 3;
        second->status[12] = 1;
        frmMain->ActionList1Update();
        QVERIFY(frmMain->ActCopy->isEnabled());
        frmMain->PageControl1->setCurrentIndex(1);
        frmMain->ActionList1Update();
        QVERIFY(!frmMain->ActCopy->isEnabled());
    }

    // Saving from the tab popup after a right press on an inactive tab saves that tab's page.
    void popupActsOnTheTabUnderThePointer()
    {
        FakeBrowser *first = addFakeTab(QStringLiteral("first"));
        FakeBrowser *second = addFakeTab(QStringLiteral("second"));
        first->status[4] = second->status[4] = 3;
        first->status[6] = second->status[6] = 3;
        frmMain->show();
        QTabBar *bar = frmMain->PageControl1->tabBar();
        QTest::mousePress(bar, Qt::RightButton, {}, bar->tabRect(1).center());
        frmMain->mnuSave->trigger();
        frmMain->mnuPrint->trigger();
        QCOMPARE(second->executed, (QList<int>{4, 6}));
        QVERIFY(first->executed.isEmpty());
    }
};

TENDRO_UI_TEST_MAIN(TestPageCommands)
#include "tst_pagecommands.moc"
