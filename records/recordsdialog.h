#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBNavigator;
struct TDBGridColumn;

// The records dialog ("我的网购"): the shops the user buys from and, per shop, the purchases
// made there, every control bound to the record store's tables; its second page shows the
// shopping statistics. Created once at start-up after the record store, shown modally by the
// main window, closed with its close box; the chosen page and any pending edit carry over
// from one showing to the next.
class TfrmShopping : public QDialog {
    Q_OBJECT

public:
    explicit TfrmShopping(QWidget *parent = nullptr);

    // --- handlers. Each throws what the record store throws; the connections to the controls
    // run them as user commands.
    void FormCreate();
    void FormShow();
    // Reads the shop names again into the combo and selects the first shop.
    void FillShopList();
    void CmbShopNameSelect();
    void ActNewExecute();
    void ActPostExecute();
    void ActDeleteExecute();
    // Stores a shop being added or edited when it was changed (cancels it otherwise); a
    // changed shop without a name is refused with the save button's message. True when a
    // shop was stored.
    bool StorePendingShop();
    // At the end of the program: a pending purchase and a pending shop are stored through
    // their rules before the connection closes; what the rules refuse is dropped.
    void StorePendingRecords();
    // Enabling of the shop buttons and the purchase controls, at each idle moment.
    void ActionList1Update();
    void DBChkBoxGetProductClick();
    void DBGrid1DrawColumnCell(int row, const TDBGridColumn &column, QColor &textColor);
    void TabSet1Change(int newTab);
    // Fills the statistics page for the current shop and for all shops.
    void Evaluate();
    // Shows the arrival-day edit and the rating list for a received purchase, hides them (and
    // greys their labels) for one that is not.
    void ApplyReceivedFieldsRule(bool received);

    // --- layout (names of the window layout)
    QGroupBox *GroupBox1 = nullptr;
    QComboBox *CmbShopName = nullptr;
    TDBEdit *DBEdtName = nullptr;
    QLabel *Label1 = nullptr;
    TDBEdit *DBEdtURL = nullptr;
    QPushButton *BtnNewMain = nullptr;
    QPushButton *BtnSaveMain = nullptr;
    QPushButton *BtnDelete = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QTabBar *TabSet1 = nullptr;
    QStackedWidget *Notebook1 = nullptr;

    // Page 0: the purchases.
    QLabel *Label2 = nullptr;
    TDBEdit *DBEdtProduct = nullptr;
    QLabel *Label3 = nullptr;
    TDBEdit *DBEdtOrderDate = nullptr;
    QLabel *Label4 = nullptr;
    TDBEdit *DBEdtPaid = nullptr;
    TDBCheckBox *DBChkBoxGetProduct = nullptr;
    QLabel *lblGetProductDate = nullptr;
    TDBEdit *DBEdtGetDate = nullptr;
    QLabel *lblEvaluation = nullptr;
    TDBComboBox *DBCmbBoxEvaluation = nullptr;
    TDBNavigator *DBNavigator2 = nullptr;
    TDBGrid *DBGrid1 = nullptr;

    // Page 1: the statistics.
    QGroupBox *GBEvaluate = nullptr;
    QLabel *lblTotal = nullptr;
    QLabel *lblTotalValue = nullptr;
    QLabel *lblTotalGet = nullptr;
    QLabel *lblTotalGetValue = nullptr;
    QLabel *lblAVGGetDays = nullptr;
    QLabel *lblAVGGetDaysValue = nullptr;
    QLabel *lblServiceScore = nullptr;
    QLabel *lblServiceScoreValue = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *lblTotalSum = nullptr;
    QLabel *lblTotalSumValue = nullptr;
    QLabel *lblGetSum = nullptr;
    QLabel *lblGetSumValue = nullptr;
    QLabel *lblAVGGetDaysSum = nullptr;
    QLabel *lblAVGGetDaysSumValue = nullptr;
    QLabel *lblScore = nullptr;
    QLabel *lblScoreValue = nullptr;
    // Money, beside the counts: for the shop, then for all shops.
    QLabel *lblPaid = nullptr;
    QLabel *lblPaidValue = nullptr;
    QLabel *lblPaidAverage = nullptr;
    QLabel *lblPaidAverageValue = nullptr;
    QLabel *lblPaidSum = nullptr;
    QLabel *lblPaidSumValue = nullptr;
    QLabel *lblPaidAverageSum = nullptr;
    QLabel *lblPaidAverageSumValue = nullptr;

    // ActionList1.
    QAction *ActNew = nullptr;
    QAction *ActPost = nullptr;
    QAction *ActDelete = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateLayout();
    void CreateShopGroup();
    void CreatePurchasePage();
    void CreateStatisticsPage();
    void BindControls();
    void ConnectCommands();
    QString CurrentShopKey() const;
    // The grid's column widths as the user left them, kept in the settings file.
    void RestoreGridWidths();
    void StoreGridWidths();

    // The combo entry of the shop shown, to go back to when a choice is refused.
    int m_shownEntry = -1;
};

extern TfrmShopping *frmShopping;
