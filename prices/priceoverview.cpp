#include "prices/priceoverview.h"

#include "app/mainwindow.h"
#include "platform/errors.h"
#include "platform/filestore.h"
#include "platform/messages.h"
#include "platform/webbrowser.h"
#include "prices/offermodel.h"
#include "prices/overviewpanel.h"
#include "prices/readingqueue.h"
#include "records/datamodule.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// Offers seen are kept together a moment later, so that a page read again and again while it
// grows costs one write.
constexpr int FlushDelayMs = 1500;
// The offers of a few pages at a time, so that no one write holds up the window long.
constexpr int FlushChunk = 300;

QString offerKey(const Offer &offer)
{
    return offer.link + QLatin1Char('\n') + offer.title + QLatin1Char('\n') + PriceText::format(offer.price);
}

} // namespace

PriceOverview::PriceOverview(TfrmMain *window, TDM *store)
    : QObject(window)
    , m_window(window)
    , m_store(store)
    , m_history(store ? store->ADOConnection1 : nullptr)
    , m_model(new OfferTableModel(this))
    , m_shown(new OfferFilterModel(this))
    , m_queue(new ReadingQueue(this))
    , m_flush(new QTimer(this))
{
    setObjectName(QStringLiteral("PriceOverview"));
    m_shown->setSourceModel(m_model);
    const QDateTime fixed = QDateTime::fromString(qEnvironmentVariable("TENDRO_NOW"), Qt::ISODate);
    if (fixed.isValid()) {
        // A run that is told the time lets it pass from there.
        const qint64 offset = QDateTime::currentDateTime().msecsTo(fixed);
        m_clock = [offset] { return QDateTime::currentDateTime().addMSecs(offset); };
    }

    m_dock = new QDockWidget(QStringLiteral("价格一览"), window);
    m_dock->setObjectName(QStringLiteral("DockPriceOverview"));
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_panel = new OverviewPanel(m_shown, m_dock);
    m_dock->setWidget(m_panel);
    window->addDockWidget(Qt::BottomDockWidgetArea, m_dock);
    m_dock->hide();

    CreateActions();
    m_flush->setSingleShot(true);
    m_flush->setInterval(FlushDelayMs);
    connect(m_flush, &QTimer::timeout, this, [this] {
        // Writing to the database would hold up the window while result pages still load.
        if (m_queue->anyLoading())
            m_flush->start();
        else
            runCommand([this] { flushHistory(FlushChunk); });
    });
    // What was seen is kept before the main window closes the database.
    window->installEventFilter(this);

    connect(window, &TfrmMain::resultBrowserOpened, this, [this](TWebBrowser *browser, const QString &caption) {
        if (!m_openingOwnTab && isOn())
            watchBrowser(browser, caption);
    });
    connect(m_panel, &OverviewPanel::showOfferRequested, this, [this](int row) { runCommand([this, row] { ShowOffer(row); }); });
    connect(m_panel, &OverviewPanel::openLinkRequested, this, [this](int row) { runCommand([this, row] { OpenOfferLink(row); }); });
    connect(m_panel, &OverviewPanel::copyRequested, this, [this] { runCommand([this] { CopyTable(); }); });
    connect(m_panel, &OverviewPanel::saveCsvRequested, this, [this] { runCommand([this] { SaveTableAsCsv(); }); });
    connect(m_panel, &OverviewPanel::recordPurchaseRequested, this,
            [this](int row) { runCommand([this, row] { RecordPurchase(row); }); });
}

PriceOverview::~PriceOverview() = default;

QDateTime PriceOverview::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool PriceOverview::isOn() const
{
    return ActPriceOverview->isChecked();
}

void PriceOverview::CreateActions()
{
    ActPriceOverview = new QAction(QStringLiteral("价格一览(&J)"), m_window);
    ActPriceOverview->setObjectName(QStringLiteral("ActPriceOverview"));
    ActPriceOverview->setStatusTip(QStringLiteral("在各结果页旁列出所有商品的价格，便宜的在前"));
    ActPriceOverview->setCheckable(true);
    // The benchmark switches the overview off for a whole run to measure what it costs.
    ActPriceOverview->setChecked(qEnvironmentVariable("TENDRO_PRICE_OVERVIEW") != QStringLiteral("0"));
    m_window->N3->addSeparator();
    m_window->N3->addAction(ActPriceOverview);
    connect(ActPriceOverview, &QAction::triggered, this, [this] { runCommand([this] { ActPriceOverviewExecute(); }); });

    ActRecordPurchase = new QAction(QStringLiteral("记入我的网购(&R)"), m_window);
    ActRecordPurchase->setObjectName(QStringLiteral("ActRecordPurchase"));
    ActRecordPurchase->setStatusTip(QStringLiteral("把当前页的商品记为一笔新的网购"));
    ActClearPrices = new QAction(QStringLiteral("清除价格记录..."), m_window);
    ActClearPrices->setObjectName(QStringLiteral("ActClearPrices"));
    ActClearPrices->setStatusTip(QStringLiteral("删除以前看到的价格"));
    QAction *after = m_window->N11;
    m_window->N7->insertAction(after, ActRecordPurchase);
    m_window->N7->insertAction(after, ActClearPrices);
    m_window->N7->insertSeparator(after);
    connect(ActRecordPurchase, &QAction::triggered, this, [this] { runCommand([this] { RecordPurchase(-1); }); });
    connect(ActClearPrices, &QAction::triggered, this, [this] { runCommand([this] { ActClearPricesExecute(); }); });
    // Recording a purchase from a tab needs a tab.
    connect(m_window->PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        ActRecordPurchase->setEnabled(m_window->PageControl1->count() > 0);
        // A page shown is read at once, whatever the others are doing.
        if (QWidget *sheet = m_window->PageControl1->widget(index)) {
            for (TWebBrowser *browser : sheet->findChildren<TWebBrowser *>()) {
                if (OfferReader *reader = m_readers.value(browser->Tag()))
                    m_queue->bringForward(reader);
            }
        }
    });
    ActRecordPurchase->setEnabled(false);
}

void PriceOverview::ActPriceOverviewExecute()
{
    if (!isOn()) {
        m_dock->hide();
        for (const QPointer<OfferReader> &reader : std::as_const(m_readers))
            delete reader.data();
        m_readers.clear();
        m_marked.clear();
        m_model->clear();
        return;
    }
    // Switched on during a search: the tabs open now are read at once.
    for (int i = 0; i < m_window->PageControl1->count(); ++i) {
        QWidget *sheet = m_window->PageControl1->widget(i);
        for (TWebBrowser *browser : sheet->findChildren<TWebBrowser *>()) {
            if (!m_readers.contains(browser->Tag())) {
                watchBrowser(browser, m_window->PageControl1->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")));
                if (browser->Document())
                    m_readers.value(browser->Tag())->read();
            }
        }
    }
    m_dock->show();
}

void PriceOverview::watchBrowser(TWebBrowser *browser, const QString &shop)
{
    const int tag = browser->Tag();
    const QDateTime opened = now();
    auto *reader = new OfferReader(browser, shop, tag, [this] { return now(); }, browser);
    if (m_selectors)
        reader->setSelectors(m_selectors(shop));
    m_readers.insert(tag, reader);
    m_queue->add(reader);
    connect(reader, &OfferReader::offersRead, this, [this, tag, opened](const QList<Offer> &offers) {
        runCommand([&] { offersRead(tag, offers, opened); });
    });
    connect(browser, &QObject::destroyed, this, [this, tag] {
        m_readers.remove(tag);
        m_marked.remove(tag);
        m_recorded.remove(tag);
        m_model->removeTab(tag);
    });
}

void PriceOverview::offersRead(int tabTag, QList<Offer> offers, const QDateTime &opened)
{
    QSet<QString> &recorded = m_recorded[tabTag];
    for (Offer &offer : offers) {
        // What the same offer cost before this tab was opened: an earlier search, not this one.
        try {
            offer.earlier = m_history.recall(offer, opened);
        } catch (const TendroError &) {
            offer.earlier.reset(); // a database that cannot answer leaves the column empty
        }
        const QString key = offerKey(offer);
        if (!recorded.contains(key)) {
            recorded.insert(key);
            m_pending << offer;
        }
    }
    if (!m_pending.isEmpty())
        m_flush->start();
    m_model->setTabOffers(tabTag, offers);
    // The panel takes room beside the tabs once there is something to compare.
    if (!offers.isEmpty() && isOn())
        m_dock->show();
}

void PriceOverview::flushHistory(int most)
{
    m_flush->stop();
    const qsizetype count = most < 0 ? m_pending.size() : qMin<qsizetype>(most, m_pending.size());
    const QList<Offer> chunk = m_pending.first(count);
    m_pending.remove(0, count);
    if (!m_pending.isEmpty())
        QTimer::singleShot(0, this, [this] { runCommand([this] { flushHistory(FlushChunk); }); });
    m_history.record(chunk);
}

QWidget *PriceOverview::sheetOfTab(int tabTag) const
{
    for (int i = 0; i < m_window->PageControl1->count(); ++i) {
        QWidget *sheet = m_window->PageControl1->widget(i);
        for (TWebBrowser *browser : sheet->findChildren<TWebBrowser *>()) {
            if (browser->Tag() == tabTag)
                return sheet;
        }
    }
    return nullptr;
}

void PriceOverview::ShowOffer(int row)
{
    const QModelIndex index = m_shown->mapToSource(m_shown->index(row, 0));
    if (!index.isValid())
        return;
    const Offer &offer = m_model->offer(index.row());
    QWidget *sheet = sheetOfTab(offer.tabTag);
    if (!sheet)
        return;
    m_window->PageControl1->setCurrentWidget(sheet);
    m_marked.insert(offer.tabTag, offer.pageIndex);
    if (OfferReader *reader = m_readers.value(offer.tabTag))
        reader->highlight(offer.pageIndex);
}

void PriceOverview::OpenOfferLink(int row)
{
    const QModelIndex index = m_shown->mapToSource(m_shown->index(row, 0));
    if (!index.isValid() || m_model->offer(index.row()).link.isEmpty())
        return;
    const Offer offer = m_model->offer(index.row());
    // A product page is no list of offers: it is not read.
    m_openingOwnTab = true;
    TWebBrowser *browser = m_window->OpenResultTab(offer.shop);
    m_openingOwnTab = false;
    m_window->PageControl1->setCurrentIndex(m_window->PageControl1->count() - 1);
    m_window->ApplyResultVisibility();
    browser->Navigate(offer.link);
}

void PriceOverview::CopyTable()
{
    QApplication::clipboard()->setText(OfferTable::toText(m_shown, false));
}

PriceOverview::SaveFileNameHook &PriceOverview::saveFileNameHook()
{
    static SaveFileNameHook hook;
    return hook;
}

PriceOverview::ClearChoiceHook &PriceOverview::clearChoiceHook()
{
    static ClearChoiceHook hook;
    return hook;
}

PriceOverview::SaveFileNameHook PriceOverview::setSaveFileNameHook(SaveFileNameHook hook)
{
    return std::exchange(saveFileNameHook(), std::move(hook));
}

PriceOverview::ClearChoiceHook PriceOverview::setClearChoiceHook(ClearChoiceHook hook)
{
    return std::exchange(clearChoiceHook(), std::move(hook));
}

void PriceOverview::SaveTableAsCsv()
{
    const QString suggested = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/价格一览-") + now().toString(QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".csv");
    const QString path = saveFileNameHook()
        ? saveFileNameHook()(m_window, suggested)
        : QFileDialog::getSaveFileName(m_window, QStringLiteral("另存价格一览"), suggested,
                                       QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    // With a byte order mark, spreadsheet programs read the Chinese text as UTF-8.
    const QByteArray bytes = "\xEF\xBB\xBF" + OfferTable::toText(m_shown, true).toUtf8();
    const QString error = FileStore::replace(path, bytes);
    if (!error.isEmpty())
        Messages::information(m_window, QStringLiteral("无法保存文件“%1”：%2").arg(path, error));
}

bool PriceOverview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && !m_pending.isEmpty())
        runCommand([this] { flushHistory(); });
    return QObject::eventFilter(watched, event);
}
