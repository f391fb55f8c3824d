#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;
class TfrmShopping;

// The ledger's commands in the records dialog: a "账本" button with a menu at the right of the
// page tabs (all purchases, charts, export, import, backup, restore, password), and "图表…"
// beside it while the statistics page is shown. Each command works on the record store the
// dialog is bound to and brings the dialog up to date afterwards.
class LedgerCommands : public QObject {
    Q_OBJECT

public:
    // Asks for a file: `save` for one to write, `suggested` its proposed name. Empty: none.
    using FileChooser = std::function<QString(QWidget *parent, bool save, const QString &caption,
                                              const QString &suggested, const QString &filter)>;

    explicit LedgerCommands(TfrmShopping *dialog);

    // The file dialogs by default; tests hand in their own answers.
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void ActAllPurchasesExecute();
    void ActChartsExecute();
    void ActExportExecute(bool oneShop);
    void ActImportExecute();
    void ActBackupExecute();
    void ActRestoreExecute();
    void ActPasswordExecute();
    // Shows the purchase `vornId` of shop `shopId` on the dialog's purchase page.
    void GoToPurchase(qint64 shopId, qint64 vornId);

    QToolButton *BtnLedger = nullptr;
    QPushButton *BtnCharts = nullptr;
    QMenu *LedgerMenu = nullptr;
    QAction *ActAllPurchases = nullptr;
    QAction *ActCharts = nullptr;
    QAction *ActExportAll = nullptr;
    QAction *ActExportShop = nullptr;
    QAction *ActImport = nullptr;
    QAction *ActBackup = nullptr;
    QAction *ActRestore = nullptr;
    QAction *ActPassword = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    // Stores or drops a pending purchase or shop edit the way moving away from it does.
    void settleEdits();
    void rereadTables();
    QString chooseFile(bool save, const QString &caption, const QString &suggested, const QString &filter);

    TfrmShopping *m_dialog;
    FileChooser m_chooseFile;
};

// With a password of the user's own, asks for it the first time the purchase records are
// needed and opens the record store with it. True when the store may be used (also when no
// password of the user's own is set, whatever the state of the store); false when the user
// cancelled or the password was refused, which is reported with the engine's text.
bool UnlockRecords(QWidget *parent);
