// The info panel shown while no result tab exists: the local start page and the ad strip.
#include "app/mainwindow.h"
#include "app/settingsfile.h"
#include "platform/paths.h"
#include "platform/webbrowser.h"
#include "startpage/startpagefile.h"
#include "startpage/starthelp.h"
#include "platform/desktop.h"
#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWebEngineSettings>

void TfrmMain::CreateStartPagePanel()
{
    auto *layout = new QVBoxLayout(Panel3);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    WbAD = new TWebBrowser(Panel3);
    WbAD->setObjectName(QStringLiteral("WbAD"));
    // The start page declares no character set: it is code page 936 text.
    WbAD->setDefaultTextEncoding(QStringLiteral("GBK"));
    // Like the result tabs, neither panel lets its page open dialogs of its own.
    WbAD->setSilent(true);
    // The start page is a local file and needs no other: its script must not read the files
    // beside it (the user's database among them), nor send anything anywhere on its own.
    WbAD->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    WbAD->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    layout->addWidget(WbAD, 1);
    new StartPageHelp(WbAD, ExeDirectory() + QStringLiteral("pelk"),
                      [this](const QString &name) { runCommand([this, name] { ShowStartPageHelp(name); }); });

    Memo2 = new QPlainTextEdit(Panel3);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setPlainText(StartPageLines().join(QLatin1Char('\n')));
    Memo2->hide();

    PnlAD = new QWidget(Panel3);
    PnlAD->setObjectName(QStringLiteral("PnlAD"));
    PnlAD->setFixedHeight(65);
    layout->addWidget(PnlAD);

    WebAD = new TWebBrowser(PnlAD);
    WebAD->setObjectName(QStringLiteral("WebAD"));
    WebAD->setGeometry(3, 2, 630, 60);
    WebAD->setSilent(true);

    Label3 = new QLabel(QStringLiteral("立即取消左侧广告！"), PnlAD);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont linkFont(QStringLiteral("宋体"));
    linkFont.setPixelSize(12);
    linkFont.setUnderline(true);
    Label3->setFont(linkFont);
    Label3->setStyleSheet(QStringLiteral("color: red;"));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->move(656, 32);
    Label3->adjustSize();
    Label3->installEventFilter(this);
}

void TfrmMain::ShowStartPage()
{
    const QString path = ExeDirectory() + QStringLiteral("pelk");
    // A home directory without write permission keeps whatever copy is there.
    WriteStartPageFile(path);
    WbAD->Navigate(path);
}

void TfrmMain::LoadAdStrip(bool adSwitch)
{
    if (adSwitch)
        WebAD->Navigate(MakerAddresses::adPage());
    else
        PnlAD->hide();
}

void TfrmMain::mnuCancelAdClick()
{
    PnlAD->hide();
    if (Settings)
        Settings->WriteBool(QStringLiteral("AD"), QStringLiteral("AD"), false);
}

void TfrmMain::ShowStartPageHelp(const QString &name)
{
    // The help file beside the start page keeps priority; without it, the shipped guide,
    // which covers the same advice.
    const QString path = ExeDirectory() + name;
    if (QFile::exists(path))
        Desktop::openUrl(QFileInfo(path).absoluteFilePath());
    else if (!UserGuideFile.isEmpty())
        Desktop::openUrl(UserGuideFile);
}
