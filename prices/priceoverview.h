#pragma once

#include "prices/offer.h"
#include "prices/offerreader.h"
#include "prices/pricehistory.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class QAction;
class QDockWidget;
class QTimer;
class OfferFilterModel;
class OfferTableModel;
class OverviewPanel;
class ReadingQueue;
class TDM;
class TWebBrowser;
class TfrmMain;

// The price overview ("价格一览") beside the result tabs: reads the offers of every result
// page as it loads, lists them cheapest first, remembers every price seen in the purchase
// database and shows what the same offer cost before. Its commands sit in the main window's
// menus: the overview itself under 查看, and under 我的网购 "记入我的网购" (for the current
// tab) and "清除价格记录". The tab popup keeps its four items.
class PriceOverview : public QObject {
    Q_OBJECT

public:
    // Adds the overview to `window` (which owns it) over the record store's database.
    PriceOverview(TfrmMain *window, TDM *store);
    ~PriceOverview() override;

    // The program's clock; tests hand in their own. Also the environment variable
    // TENDRO_NOW (an ISO date and time) sets it for a whole run.
    void setClock(OfferReader::Clock clock) { m_clock = std::move(clock); }
    QDateTime now() const;
    // Where a shop's pages hold title and price, for shops that need telling; by shop name.
    void setSelectorLookup(std::function<OfferSelectors(const QString &shop)> lookup) { m_selectors = std::move(lookup); }

    OfferTableModel *offers() const { return m_model; }
    OfferFilterModel *shownOffers() const { return m_shown; }
    OverviewPanel *panel() const { return m_panel; }
    QDockWidget *dock() const { return m_dock; }
    bool isOn() const;

    // --- commands
    void ActPriceOverviewExecute();
    // Brings the tab of row `row` of the shown table to the front and marks the offer there.
    void ShowOffer(int row);
    // Opens the product address of row `row` in a new result tab.
    void OpenOfferLink(int row);
    void CopyTable();
    void SaveTableAsCsv();
    // "记入我的网购" for a row of the shown table, or (row -1) for the current tab.
    void RecordPurchase(int row);
    void ActClearPricesExecute();

    QAction *ActPriceOverview = nullptr;
    QAction *ActRecordPurchase = nullptr;
    QAction *ActClearPrices = nullptr;

    // Asks where to save the table; tests answer without a dialog. Returns the previous hook.
    using SaveFileNameHook = std::function<QString(QWidget *parent, const QString &suggested)>;
    static SaveFileNameHook setSaveFileNameHook(SaveFileNameHook hook);
    // Asks for what to clear: all (an invalid time) or the prices seen before a time; false
    // for Cancel. Tests answer without a dialog. Returns the previous hook.
    using ClearChoiceHook = std::function<bool(QWidget *parent, QDateTime &before)>;
    static ClearChoiceHook setClearChoiceHook(ClearChoiceHook hook);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static SaveFileNameHook &saveFileNameHook();
    static ClearChoiceHook &clearChoiceHook();
    void CreateActions();
    void watchBrowser(TWebBrowser *browser, const QString &shop);
    void offersRead(int tabTag, QList<Offer> offers, const QDateTime &opened);
    // Keeps at most `most` of the offers seen (all: -1) in the history.
    void flushHistory(int most = -1);
    QWidget *sheetOfTab(int tabTag) const;

    TfrmMain *m_window;
    QPointer<TDM> m_store;
    PriceHistory m_history;
    OfferTableModel *m_model;
    OfferFilterModel *m_shown;
    OverviewPanel *m_panel;
    QDockWidget *m_dock;
    OfferReader::Clock m_clock;
    std::function<OfferSelectors(const QString &)> m_selectors;
    QHash<int, QPointer<OfferReader>> m_readers;
    ReadingQueue *m_queue;
    QHash<int, int> m_marked;             // tab -> page index of the offer last shown there
    QHash<int, QSet<QString>> m_recorded; // tab -> offers already kept in the history
    QList<Offer> m_pending;               // seen, not yet kept
    QTimer *m_flush;
    bool m_openingOwnTab = false;
};
