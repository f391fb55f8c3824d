#include "ledger/ledgercommands.h"

#include "app/mainwindow.h"
#include "ledger/allpurchaseswindow.h"
#include "ledger/chartswindow.h"
#include "ledger/importdialog.h"
#include "ledger/ledgerfile.h"
#include "ledger/ledgersettings.h"
#include "ledger/passworddialog.h"
#include "ledger/purchasebook.h"
#include "ledger/purchasecsv.h"
#include "platform/errors.h"
#include "platform/filestore.h"
#include "platform/messages.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>

#include <unistd.h>

namespace {

constexpr int StatisticsTab = 1;
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)");

QString defaultChooser(QWidget *parent, bool save, const QString &caption, const QString &suggested, const QString &filter)
{
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + suggested;
    return save ? QFileDialog::getSaveFileName(parent, caption, start, filter)
                : QFileDialog::getOpenFileName(parent, caption, QFileInfo(start).absolutePath(), filter);
}

// Writes the whole file or nothing: flushed and synced before it replaces an older one.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    const QString reason = FileStore::replace(path, bytes);
    if (!reason.isEmpty())
        throw TendroError(QStringLiteral("无法写入文件 %1：%2").arg(path, reason));
}

QString databasePath()
{
    return LedgerFile::databaseOf(DM->ADOConnection1->connectionString());
}

QString databaseKey()
{
    return LedgerFile::passwordOf(DM->ADOConnection1->connectionString());
}

} // namespace

LedgerCommands::LedgerCommands(TfrmShopping *dialog)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_chooseFile(defaultChooser)
{
    setObjectName(QStringLiteral("LedgerCommands"));
    const auto action = [this](const QString &text, void (LedgerCommands::*handler)()) {
        auto *created = new QAction(text, this);
        connect(created, &QAction::triggered, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
        return created;
    };
    ActAllPurchases = action(QStringLiteral("全部购物…"), &LedgerCommands::ActAllPurchasesExecute);
    ActCharts = action(QStringLiteral("图表…"), &LedgerCommands::ActChartsExecute);
    ActExportAll = new QAction(QStringLiteral("导出全部购物…"), this);
    connect(ActExportAll, &QAction::triggered, this, [this] { runCommand([this] { ActExportExecute(false); }); });
    ActExportShop = new QAction(QStringLiteral("导出本网店购物…"), this);
    connect(ActExportShop, &QAction::triggered, this, [this] { runCommand([this] { ActExportExecute(true); }); });
    ActImport = action(QStringLiteral("导入购物…"), &LedgerCommands::ActImportExecute);
    ActBackup = action(QStringLiteral("备份…"), &LedgerCommands::ActBackupExecute);
    ActRestore = action(QStringLiteral("恢复…"), &LedgerCommands::ActRestoreExecute);
    ActPassword = action(QStringLiteral("设置密码…"), &LedgerCommands::ActPasswordExecute);

    LedgerMenu = new QMenu(dialog);
    LedgerMenu->setObjectName(QStringLiteral("LedgerMenu"));
    LedgerMenu->addAction(ActAllPurchases);
    LedgerMenu->addAction(ActCharts);
    LedgerMenu->addSeparator();
    LedgerMenu->addAction(ActExportAll);
    LedgerMenu->addAction(ActExportShop);
    LedgerMenu->addAction(ActImport);
    LedgerMenu->addSeparator();
    LedgerMenu->addAction(ActBackup);
    LedgerMenu->addAction(ActRestore);
    LedgerMenu->addAction(ActPassword);

    BtnLedger = new QToolButton(dialog);
    BtnLedger->setObjectName(QStringLiteral("BtnLedger"));
    BtnLedger->setText(QStringLiteral("账本"));
    BtnLedger->setToolTip(QStringLiteral("全部购物、图表、导出导入、备份恢复、密码"));
    BtnLedger->setMenu(LedgerMenu);
    BtnLedger->setPopupMode(QToolButton::InstantPopup);
    BtnLedger->setToolButtonStyle(Qt::ToolButtonTextOnly);

    BtnCharts = new QPushButton(QStringLiteral("图表…"), dialog);
    BtnCharts->setObjectName(QStringLiteral("BtnCharts"));
    BtnCharts->setAutoDefault(false);
    BtnCharts->setVisible(dialog->TabSet1->currentIndex() == StatisticsTab);
    connect(BtnCharts, &QPushButton::clicked, ActCharts, &QAction::trigger);
    connect(dialog->TabSet1, &QTabBar::currentChanged, BtnCharts,
            [this](int tab) { BtnCharts->setVisible(tab == StatisticsTab); });

    dialog->installEventFilter(this);
    dialog->TabSet1->installEventFilter(this);
    place();
}

bool LedgerCommands::eventFilter(QObject *watched, QEvent *event)
{
    // The tabs are laid out by the dialog after its own resize event: follow them.
    if ((watched == m_dialog || watched == m_dialog->TabSet1)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        place();
    return QObject::eventFilter(watched, event);
}

void LedgerCommands::place()
{
    // In the free room right of the page tabs, whatever size the dialog has.
    const QRect tabs = m_dialog->TabSet1->geometry();
    const int height = tabs.height();
    const int ledgerWidth = BtnLedger->sizeHint().width() + 14;
    const int chartsWidth = BtnCharts->sizeHint().width();
    BtnLedger->setGeometry(m_dialog->width() - ledgerWidth - 2, tabs.y(), ledgerWidth, height);
    BtnCharts->setGeometry(BtnLedger->x() - chartsWidth - 4, tabs.y(), chartsWidth, height);
    BtnLedger->raise();
    BtnCharts->raise();
}

QString LedgerCommands::chooseFile(bool save, const QString &caption, const QString &suggested, const QString &filter)
{
    return m_chooseFile(m_dialog, save, caption, suggested, filter);
}

void LedgerCommands::settleEdits()
{
    DM->ADOTbVorn->checkBrowseMode();
    DM->ADOTbShop->checkBrowseMode();
}

void LedgerCommands::rereadTables()
{
    // The tables hold the rows they read when they opened: closed, they read them again.
    DM->ADOTbVorn->close();
    DM->ADOTbShop->close();
    m_dialog->FillShopList();
}

void LedgerCommands::ActAllPurchasesExecute()
{
    settleEdits();
    AllPurchasesWindow window(*DM->ADOConnection1, LedgerSettings::inHome(), m_dialog);
    window.reload();
    connect(&window, &AllPurchasesWindow::purchaseChosen, &window, [this, &window](qint64 shopId, qint64 vornId) {
        runCommand([&] {
            GoToPurchase(shopId, vornId);
            window.accept();
        });
    });
    window.exec();
}

void LedgerCommands::ActChartsExecute()
{
    settleEdits();
    ChartsWindow window(*DM->ADOConnection1, [this](QWidget *, const QString &suggested) {
        return chooseFile(true, QStringLiteral("保存图片"), suggested, QStringLiteral("PNG 图片 (*.png)"));
    }, m_dialog);
    window.reload();
    window.exec();
}

void LedgerCommands::ActExportExecute(bool oneShop)
{
    settleEdits();
    qint64 shopId = 0;
    QString suggested = QStringLiteral("购物纪录.csv");
    if (oneShop) {
        const TField *key = DM->ADOTbShop->active() ? DM->ADOTbShop->findField(QStringLiteral("EShopID")) : nullptr;
        if (!key || key->isNull()) {
            Messages::information(m_dialog, QStringLiteral("请先选择一个网店。"));
            return;
        }
        shopId = key->asInteger();
        suggested = DM->ADOTbShop->fieldByName(QStringLiteral("EShopName"))->asString() + QStringLiteral(" 购物纪录.csv");
    }
    const QString path = chooseFile(true, QStringLiteral("导出购物"), suggested, kCsvFilter);
    if (path.isEmpty())
        return;
    const QList<LedgerPurchase> purchases = PurchaseBook::read(*DM->ADOConnection1, shopId);
    writeWhole(path, PurchaseCsv::write(purchases));
    Messages::information(m_dialog, QStringLiteral("已导出 %1 项购物到 %2。").arg(purchases.size()).arg(path));
}

void LedgerCommands::ActImportExecute()
{
    settleEdits();
    const QString path = chooseFile(false, QStringLiteral("导入购物"), QString(), kCsvFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TendroError(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
    const PurchaseCsv::ImportPlan plan = PurchaseCsv::read(file.readAll());
    if (!plan.error.isEmpty()) {
        Messages::information(m_dialog, QStringLiteral("无法导入 %1：%2").arg(path, plan.error));
        return;
    }
    ImportDialog preview(*DM->ADOConnection1, plan, path, m_dialog);
    if (preview.exec() != QDialog::Accepted)
        return;
    rereadTables();
    Messages::information(m_dialog, QStringLiteral("已导入 %1 项购物。").arg(preview.stored()));
}

void LedgerCommands::ActBackupExecute()
{
    settleEdits();
    const QString suggested = QStringLiteral("tq4m-备份-%1").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    const QString path = chooseFile(true, QStringLiteral("备份购物纪录"), suggested, QStringLiteral("所有文件 (*)"));
    if (path.isEmpty())
        return;
    const auto sameFile = [](const QString &a, const QString &b) {
        const QFileInfo first(a), second(b);
        return first.absoluteFilePath() == second.absoluteFilePath()
            || (first.exists() && first.canonicalFilePath() == second.canonicalFilePath());
    };
    if (sameFile(path, databasePath())) {
        Messages::information(m_dialog, QStringLiteral("备份不能写到数据库自己的文件上。"));
        return;
    }
    LedgerFile::backup(databasePath(), databaseKey(), path);
    Messages::information(m_dialog, QStringLiteral("购物纪录已备份到 %1。").arg(path));
}

void LedgerCommands::ActRestoreExecute()
{
    settleEdits();
    const QString path = chooseFile(false, QStringLiteral("恢复购物纪录"), QString(), QStringLiteral("所有文件 (*)"));
    if (path.isEmpty())
        return;
    const QString target = databasePath();
    const QString key = databaseKey();
    LedgerFile::verify(path, key);
    if (!Messages::askYesNo(m_dialog, QStringLiteral("要用备份 %1 替换现在的购物纪录吗？\n现在的数据库文件会保留在它旁边。").arg(path)))
        return;
    DM->CloseConnection();
    QString kept;
    try {
        kept = LedgerFile::restore(path, key, target);
    } catch (...) {
        runCommand([] { DM->OpenConnection(); });
        runCommand([this] { m_dialog->FillShopList(); });
        throw;
    }
    DM->OpenConnection();
    m_dialog->FillShopList();
    Messages::information(m_dialog, QStringLiteral("购物纪录已从备份恢复。原来的数据库保留为 %1。").arg(kept));
}

void LedgerCommands::ActPasswordExecute()
{
    if (!Messages::askOkCancel(m_dialog, QStringLiteral("设置自己的密码后，每次使用购物纪录都要输入它。\n"
                                                        "密码一旦忘记，购物纪录就无法恢复，任何人都无法找回。\n要继续吗？")))
        return;
    PasswordDialog ask(PasswordDialog::Mode::Choose, m_dialog);
    if (ask.exec() != QDialog::Accepted)
        return;
    settleEdits();
    const bool own = !ask.password().isEmpty();
    const QString password = own ? ask.password() : LedgerFile::defaultPassword();
    LedgerSettings settings = LedgerSettings::inHome();
    const bool wasOwn = settings.ownPassword();
    // The mark goes first: were it missing after the key changed, the program could not tell
    // that it has to ask.
    if (own)
        settings.setOwnPassword(true);
    try {
        LedgerFile::changePassword(*DM->ADOConnection1, password);
    } catch (...) {
        if (own && !wasOwn)
            runCommand([&settings] { settings.setOwnPassword(false); });
        throw;
    }
    if (!own)
        settings.setOwnPassword(false);
    Messages::information(m_dialog, own ? QStringLiteral("密码已设置。以后打开购物纪录时要输入这个密码。")
                                        : QStringLiteral("已恢复为默认密码，打开购物纪录不再需要输入密码。"));
}

void LedgerCommands::GoToPurchase(qint64 shopId, qint64 vornId)
{
    const QString name = DM->QueryFirstField(QStringLiteral("select EShopName from EShop where EShopID=")
                                             + QString::number(shopId))->asString();
    int entry = m_dialog->CmbShopName->findText(name, Qt::MatchExactly);
    if (entry < 0) {
        m_dialog->FillShopList();
        entry = m_dialog->CmbShopName->findText(name, Qt::MatchExactly);
    }
    if (entry >= 0) {
        m_dialog->CmbShopName->setCurrentIndex(entry);
        m_dialog->CmbShopNameSelect();
    }
    TDbTable *shops = DM->ADOTbShop;
    if (shops->fieldByName(QStringLiteral("EShopID"))->asInteger() != shopId) {
        // Another shop of the same name comes first by name: select this one by its key.
        shops->close();
        shops->setFiltered(true);
        shops->setFilter(QStringLiteral("EShopID=") + QString::number(shopId));
        shops->open();
        DM->ADOTbVorn->open();
        m_dialog->Evaluate();
    }
    TDbTable *purchases = DM->ADOTbVorn;
    const int key = purchases->fieldByName(QStringLiteral("VornID"))->index();
    for (int row = 0; row < purchases->recordCount(); ++row) {
        if (purchases->rowValue(row, key).toLongLong() == vornId) {
            purchases->setCurrentRow(row);
            break;
        }
    }
    m_dialog->TabSet1->setCurrentIndex(0);
}

bool UnlockRecords(QWidget *parent)
{
    if (!DM || DM->Connected() || !LedgerSettings::inHome().ownPassword())
        return true;
    PasswordDialog ask(PasswordDialog::Mode::Ask, parent);
    if (ask.exec() != QDialog::Accepted)
        return false;
    TDbConnection *connection = DM->ADOConnection1;
    const QString previous = connection->connectionString();
    connection->setConnectionString(LedgerFile::withPassword(previous, ask.password()));
    try {
        DM->OpenConnection();
    } catch (const TendroError &error) {
        connection->setConnectionString(previous);
        showGeneralError(error.text());
        return false;
    }
    // The count the status bar could not give at start.
    if (frmMain)
        runCommand([] { frmMain->ShowOverduePurchases(); });
    return true;
}
