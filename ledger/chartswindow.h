#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class QChart;
class QChartView;
class QCheckBox;
class QPushButton;
class QTabWidget;
class TDbConnection;

// Pictures of the purchases: the money spent per month over the last twelve months (bars,
// stacked by shop or not), and per shop the average delivery days and the average rating.
// The picture shown can be saved as a PNG file.
class ChartsWindow : public QDialog {
    Q_OBJECT

public:
    // Asks for a file name to save under; empty when the user gave none.
    using FileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;

    ChartsWindow(TDbConnection &connection, FileChooser chooseFile, QWidget *parent = nullptr);

    // Reads the figures again. Throws TendroError with the engine's text.
    void reload(const QDate &today = QDate::currentDate());
    // Writes the chart shown to `path` as PNG; throws TendroError when it cannot be written.
    void savePicture(const QString &path);

    QTabWidget *Pages = nullptr;
    QChartView *MonthlyView = nullptr;
    QChartView *DaysView = nullptr;
    QChartView *RatingView = nullptr;
    QCheckBox *ChkByShop = nullptr;
    QPushButton *BtnSavePng = nullptr;

private:
    void showMonthly();
    void showShops();

    TDbConnection &m_connection;
    FileChooser m_chooseFile;
    QDate m_today;
};
