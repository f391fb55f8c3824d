// Help: the help button and the start page's help link open the user's help file from the
// home directory, or the guide that ships with the program when there is none.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "platform/desktop.h"
#include "platform/webbrowser.h"
#include "startpage/starthelp.h"
#include "uitest.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>
#include <QToolBar>
#include <QWebEnginePage>

namespace {

// The guide lies beside this test program the way it lies beside the real one.
QString shippedGuide()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/help/guide.html")).canonicalFilePath();
}

QVariant evaluate(TWebBrowser *browser, const QString &script)
{
    QVariant result;
    bool done = false;
    browser->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("no answer");
    return result;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;
    QStringList m_opened;
    Desktop::OpenUrlHandler m_previous;

private slots:
    void init()
    {
        m_opened.clear();
        m_previous = Desktop::setOpenUrlHandler([this](const QString &address) { m_opened << address; });
        m_program.init();
        frmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    }

    void cleanup()
    {
        m_program.cleanup();
        Desktop::setOpenUrlHandler(m_previous);
    }

    void helpButtonOpensHelpFileOrGuide_data()
    {
        QTest::addColumn<bool>("helpFilePresent");
        QTest::newRow("tq4m.chm in the home") << true;
        QTest::newRow("new install: no help file") << false;
    }

    void helpButtonOpensHelpFileOrGuide()
    {
        QFETCH(bool, helpFilePresent);
        QVERIFY(!shippedGuide().isEmpty());
        if (helpFilePresent)
            m_program.home().write(QStringLiteral("tq4m.chm"), "ITSF");
        auto *button = frmMain->ToolBar2->findChild<QToolButton *>(QStringLiteral("TBtnHelp"));
        QTest::mouseClick(button, Qt::LeftButton);
        const QString expected = helpFilePresent ? QFileInfo(m_program.home().path(QStringLiteral("tq4m.chm"))).absoluteFilePath()
                                                 : shippedGuide();
        QCOMPARE(m_opened, QStringList{expected});
    }

    // A click on the link "网上购物必读" of the start page.
    void startPageHelpLink_data()
    {
        QTest::addColumn<bool>("helpFilePresent");
        QTest::newRow("wgbd.chm in the home") << true;
        QTest::newRow("no wgbd.chm: the guide") << false;
    }

    void startPageHelpLink()
    {
        QFETCH(bool, helpFilePresent);
        if (helpFilePresent)
            m_program.home().write(QStringLiteral("wgbd.chm"), "ITSF");
        TWebBrowser *page = frmMain->WbAD;
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, QStringLiteral("typeof window.showHelp")) == QStringLiteral("function"), 20000);
        const QVariantList centre =
            evaluate(page, QStringLiteral("(function () { var link = Array.from(document.links).find("
                                          "function (a) { return a.textContent === '网上购物必读'; });"
                                          " var r = link.getBoundingClientRect();"
                                          " return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
                .toList();
        QCOMPARE(centre.size(), 2);
        const QPoint at(qRound(centre.at(0).toDouble()), qRound(centre.at(1).toDouble()));
        QTest::mouseClick(page->focusProxy(), Qt::LeftButton, {}, at);
        const QString expected = helpFilePresent ? QFileInfo(m_program.home().path(QStringLiteral("wgbd.chm"))).absoluteFilePath()
                                                 : shippedGuide();
        QTRY_COMPARE_WITH_TIMEOUT(m_opened, QStringList{expected}, 10000);
    }

    // Another page shown in the start page's browser gets nowhere with the function.
    void otherPagesAreNotListenedTo()
    {
        m_program.home().write(QStringLiteral("wgbd.chm"), "ITSF");
        m_program.home().write(QStringLiteral("other.html"), "<html><body>x</body></html>");
        TWebBrowser *page = frmMain->WbAD;
        page->Navigate(m_program.home().path(QStringLiteral("other.html")));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, QStringLiteral("document.body ? document.body.textContent : ''")) == QStringLiteral("x"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, QStringLiteral("typeof window.showHelp")) == QStringLiteral("function"), 20000);
        evaluate(page, QStringLiteral("window.showHelp('wgbd.chm'); 1"));
        QTest::qWait(500);
        QVERIFY(m_opened.isEmpty());
    }

    void helpFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the start page's file") << "wgbd.chm" << true;
        QTest::newRow("upper case extension") << "WGBD.CHM" << true;
        QTest::newRow("up and out") << "../wgbd.chm" << false;
        QTest::newRow("absolute") << "/etc/x.chm" << false;
        QTest::newRow("backslash") << "..\\x.chm" << false;
        QTest::newRow("the database") << "tq4m" << false;
        QTest::newRow("empty") << "" << false;
    }

    void helpFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(StartPageHelp::isHelpFileName(name), accepted);
    }
};

TENDRO_UI_TEST_MAIN(TestHelp)
#include "tst_help.moc"
