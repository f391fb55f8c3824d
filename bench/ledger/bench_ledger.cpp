// Times the purchase records with a large, realistic database: 20,000 purchases over 200
// shops across three years. Generates the database in a temporary home directory, then
// measures opening "我的网购", switching shops, the statistics page, the all-purchases window
// and the monthly chart, each as the user meets it (the window drawn). Prints a Markdown table
// of medians; nothing is asserted.
#include "ledger/allpurchaseswindow.h"
#include "ledger/chartswindow.h"
#include "ledger/ledgersettings.h"
#include "ledger/purchasebook.h"
#include "platform/db/dbfield.h"
#include "records/datamodule.h"
#include "records/recordsdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kShops = 200;
constexpr int kPurchases = 20000;
constexpr int kRuns = 7;

const QStringList kBrands = {u"京东"_qs, u"当当"_qs, u"淘宝"_qs, u"苏宁"_qs, u"国美"_qs, u"亚马逊"_qs, u"唯品会"_qs, u"拼多多"_qs};
const QStringList kGoods = {u"显示器"_qs, u"机械键盘"_qs, u"无线鼠标"_qs, u"《红楼梦》"_qs, u"电饭煲"_qs, u"跑步鞋"_qs,
                            u"保温杯"_qs, u"蓝牙耳机"_qs, u"台灯"_qs, u"茶叶 250g"_qs, u"洗发水, 2 瓶"_qs, u"U 盘 64G"_qs};

void generate(TDM &dm)
{
    QRandomGenerator random(20261212);
    TDbConnection &connection = *dm.ADOConnection1;
    connection.execute(u"BEGIN"_qs);
    for (int s = 1; s <= kShops; ++s)
        connection.execute(u"insert into EShop (EShopName, EShopURL) values ('%1 %2号店', 'http://shop%2.example')"_qs
                               .arg(kBrands[s % kBrands.size()]).arg(s));
    const QDate today = QDate::currentDate();
    for (int i = 0; i < kPurchases; ++i) {
        // A few shops get most purchases, as in life.
        const int shop = 1 + int(std::pow(random.generateDouble(), 2.5) * kShops);
        const QDate ordered = today.addDays(-int(random.bounded(3 * 365)));
        const bool received = ordered.daysTo(today) > 14 || random.bounded(3) == 0;
        const QDate arrived = ordered.addDays(1 + random.bounded(9));
        connection.execute(
            u"insert into Vorn (EShopID, Product, OrderDate, Paid, GetProduct, GetDate, EValuation) values "
            "(%1, '%2 %3', %4, %5, %6, %7, %8)"_qs.arg(std::min(shop, kShops))
                .arg(kGoods[random.bounded(kGoods.size())]).arg(i)
                .arg(FieldValue::julianDayOf(ordered), 0, 'f', 1)
                .arg(double(random.bounded(100000)) / 100.0, 0, 'f', 2)
                .arg(received ? 1 : 0)
                .arg(received ? QString::number(FieldValue::julianDayOf(arrived), 'f', 1) : u"NULL"_qs)
                .arg(received ? QString::number(random.bounded(6)) : u"NULL"_qs));
    }
    connection.execute(u"COMMIT"_qs);
}

// Runs `step` and waits until everything it asked to be drawn is drawn.
double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("TENDRO_HOME", QFile::encodeName(home.path()));

    QElapsedTimer generation;
    generation.start();
    {
        TDM dm;
        dm.OpenConnection();
        generate(dm);
    }
    const double generated = double(generation.elapsed()) / 1000.0;

    DM = new TDM;
    QList<double> openConnection, overdueCount, openDialog, switchShop, statistics, allPurchases, monthlyChart;
    for (int run = 0; run < kRuns; ++run) {
        openConnection << timed([] { DM->OpenConnection(); });
        overdueCount << timed([] { PurchaseBook::countOverdue(*DM->ADOConnection1, QDate::currentDate(), 7); });
        auto *dialog = new TfrmShopping;
        frmShopping = dialog;
        openDialog << timed([dialog] { dialog->show(); });
        // The shop with most purchases, then back to the first.
        const int busiest = 1;
        switchShop << timed([dialog, busiest] {
            dialog->CmbShopName->setCurrentIndex(busiest);
            emit dialog->CmbShopName->activated(busiest);
        });
        statistics << timed([dialog] { dialog->TabSet1->setCurrentIndex(1); });
        dialog->TabSet1->setCurrentIndex(0);
        allPurchases << timed([dialog] {
            auto *window = new AllPurchasesWindow(*DM->ADOConnection1, LedgerSettings::inHome(), dialog);
            window->reload();
            window->show();
            QCoreApplication::processEvents();
            delete window;
        });
        monthlyChart << timed([dialog] {
            auto *window = new ChartsWindow(*DM->ADOConnection1, {}, dialog);
            window->reload();
            window->show();
            QCoreApplication::processEvents();
            delete window;
        });
        dialog->hide();
        delete dialog;
        frmShopping = nullptr;
        DM->CloseConnection();
    }
    delete DM;
    DM = nullptr;

    QTextStream out(stdout);
    out << "Database: " << kPurchases << " purchases over " << kShops << " shops, generated in "
        << QString::number(generated, 'f', 1) << " s; " << QFileInfo(home.filePath(u"tq4m"_qs)).size() / 1024
        << " KiB. Medians of " << kRuns << " runs, platform " << QGuiApplication::platformName() << ".\n\n";
    out << "| Step | Median | Slowest |\n|---|---|---|\n";
    const auto row = [&out](const char *name, const QList<double> &values) {
        out << "| " << name << " | " << QString::number(median(values), 'f', 1) << " ms | "
            << QString::number(*std::max_element(values.begin(), values.end()), 'f', 1) << " ms |\n";
    };
    row("Opening the database (start-up)", openConnection);
    row("Counting the overdue purchases for the status bar", overdueCount);
    row("Opening 我的网购 (shop list, first shop, statistics, drawn)", openDialog);
    row("Switching to the second-busiest shop", switchShop);
    row("Statistics page", statistics);
    row("All-purchases window (read, sorted, drawn)", allPurchases);
    row("Charts window (monthly chart and per-shop charts, drawn)", monthlyChart);
    return 0;
}
