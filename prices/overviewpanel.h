#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
class OfferFilterModel;

// The overview's face: a filter box over a table of offers, cheapest first, and the buttons
// that act on the chosen row or on the whole table. Choosing a row (double click, Enter)
// asks for its tab; the buttons ask for the rest.
class OverviewPanel : public QWidget {
    Q_OBJECT

public:
    explicit OverviewPanel(OfferFilterModel *offers, QWidget *parent = nullptr);

    // The row of the filtered, sorted table that is current, or -1.
    int currentRow() const;

    QLineEdit *EdtFilter = nullptr;
    QTableView *GridOffers = nullptr;
    QPushButton *BtnShowOffer = nullptr;
    QPushButton *BtnOpenLink = nullptr;
    QPushButton *BtnCopy = nullptr;
    QPushButton *BtnSaveCsv = nullptr;
    QPushButton *BtnRecordPurchase = nullptr;

signals:
    void showOfferRequested(int row);
    void openLinkRequested(int row);
    void copyRequested();
    void saveCsvRequested();
    void recordPurchaseRequested(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateButtons();

    OfferFilterModel *m_offers;
};
