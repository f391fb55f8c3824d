#include "ledger/chartswindow.h"

#include "ledger/purchasebook.h"
#include "platform/errors.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

QChartView *chartView(QWidget *parent, const QString &name)
{
    auto *view = new QChartView(new QChart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->legend()->setAlignment(Qt::AlignBottom);
    return view;
}

// Clears the chart and puts `series` in with a category axis and a value axis from 0.
void fill(QChart *chart, QAbstractBarSeries *series, const QStringList &categories, const QString &title,
          const QString &valueTitle, bool horizontal, double maximum = 0)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    chart->setTitle(title);
    chart->addSeries(series);
    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    auto *valueAxis = new QValueAxis;
    valueAxis->setTitleText(valueTitle);
    valueAxis->setLabelFormat(QStringLiteral("%.1f"));
    valueAxis->setMin(0);
    if (maximum > 0)
        valueAxis->setMax(maximum);
    chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    if (maximum <= 0)
        valueAxis->applyNiceNumbers();
}

} // namespace

ChartsWindow::ChartsWindow(TDbConnection &connection, FileChooser chooseFile, QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_chooseFile(std::move(chooseFile))
{
    setObjectName(QStringLiteral("frmCharts"));
    setWindowTitle(QStringLiteral("Tendro - 购物图表"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(760, 500);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    MonthlyView = chartView(Pages, QStringLiteral("MonthlyView"));
    DaysView = chartView(Pages, QStringLiteral("DaysView"));
    RatingView = chartView(Pages, QStringLiteral("RatingView"));
    Pages->addTab(MonthlyView, QStringLiteral("每月花费"));
    Pages->addTab(DaysView, QStringLiteral("到货天数"));
    Pages->addTab(RatingView, QStringLiteral("服务评价"));

    ChkByShop = new QCheckBox(QStringLiteral("按网店分开"), this);
    ChkByShop->setObjectName(QStringLiteral("ChkByShop"));
    BtnSavePng = new QPushButton(QStringLiteral("另存为 PNG…"), this);
    BtnSavePng->setObjectName(QStringLiteral("BtnSavePng"));
    BtnSavePng->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ChkByShop);
    buttons->addStretch(1);
    buttons->addWidget(BtnSavePng);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);

    connect(ChkByShop, &QCheckBox::toggled, this, [this] { runCommand([this] { showMonthly(); }); });
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) { ChkByShop->setEnabled(page == 0); });
    connect(BtnSavePng, &QPushButton::clicked, this, [this] {
        runCommand([this] {
            const QString path = m_chooseFile(this, Pages->tabText(Pages->currentIndex()) + QStringLiteral(".png"));
            if (!path.isEmpty())
                savePicture(path);
        });
    });
}

void ChartsWindow::reload(const QDate &today)
{
    m_today = today;
    showMonthly();
    showShops();
}

void ChartsWindow::showMonthly()
{
    const MonthlySpending spending = PurchaseBook::monthlySpending(m_connection, m_today, 12, ChkByShop->isChecked());
    QAbstractBarSeries *series = ChkByShop->isChecked() ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                                        : new QBarSeries;
    for (int s = 0; s < spending.series.size(); ++s) {
        auto *set = new QBarSet(spending.series[s]);
        for (double amount : spending.amounts[s])
            set->append(amount);
        series->append(set);
    }
    MonthlyView->chart()->legend()->setVisible(ChkByShop->isChecked());
    // "2026-03" is cut short under a narrow bar; the month alone is not, and the title gives
    // the years.
    QStringList months;
    for (const QString &month : spending.months)
        months << QString::number(month.mid(5).toInt()) + QStringLiteral("月");
    const QString title = QStringLiteral("最近 12 个月每月花费（%1 至 %2）").arg(spending.months.first(), spending.months.last());
    fill(MonthlyView->chart(), series, months, title, QStringLiteral("元"), false);
}

void ChartsWindow::showShops()
{
    const QList<ShopFigures> figures = PurchaseBook::shopFigures(m_connection);
    QStringList shops;
    auto *days = new QBarSet(QStringLiteral("平均到货天数"));
    auto *rating = new QBarSet(QStringLiteral("平均服务评价"));
    // The horizontal bars run from the bottom up: the shop with most purchases goes on top.
    for (auto it = figures.crbegin(); it != figures.crend(); ++it) {
        shops << it->shop;
        days->append(it->averageDays);
        rating->append(it->averageRating.isNull() ? 0.0 : it->averageRating.toDouble());
    }
    auto *daySeries = new QHorizontalBarSeries;
    daySeries->append(days);
    daySeries->setLabelsVisible(true);
    daySeries->setLabelsPrecision(2);
    DaysView->chart()->legend()->setVisible(false);
    fill(DaysView->chart(), daySeries, shops, QStringLiteral("各网店平均到货天数（已收到的购物）"), QStringLiteral("天"), true);
    auto *ratingSeries = new QHorizontalBarSeries;
    ratingSeries->append(rating);
    ratingSeries->setLabelsVisible(true);
    ratingSeries->setLabelsPrecision(2);
    RatingView->chart()->legend()->setVisible(false);
    fill(RatingView->chart(), ratingSeries, shops, QStringLiteral("各网店平均服务评价（0 到 5 分）"), QStringLiteral("分"), true, 5);
}

void ChartsWindow::savePicture(const QString &path)
{
    auto *view = static_cast<QChartView *>(Pages->currentWidget());
    const QPixmap picture = view->grab();
    if (!picture.save(path, "PNG"))
        throw TendroError(QStringLiteral("无法把图片存入 %1。").arg(path));
}
