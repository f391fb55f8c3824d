#include "ledger/importdialog.h"

#include "platform/errors.h"

#include <QBrush>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ImportDialog::ImportDialog(TDbConnection &connection, const PurchaseCsv::ImportPlan &plan, const QString &fileName,
                           QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_plan(plan)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Tendro - 导入购物：%1").arg(QFileInfo(fileName).fileName()));
    resize(760, 420);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    const QString refusal = plan.firstRefusalText();
    if (refusal.isEmpty())
        lblSummary->setText(QStringLiteral("共 %1 项购物，都可以导入。").arg(plan.rows.size()));
    else
        lblSummary->setText(QStringLiteral("<b>不能导入：</b>%1<br>请改正文件后再导入；一项也不会存入。")
                                .arg(refusal.toHtmlEscaped()));

    QStringList titles = PurchaseCsv::header();
    titles.prepend(QStringLiteral("行"));
    titles.append(QStringLiteral("检查结果"));
    Preview = new QTableWidget(int(plan.rows.size()), int(titles.size()), this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setHorizontalHeaderLabels(titles);
    Preview->verticalHeader()->hide();
    Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Preview->setWordWrap(false);
    for (int r = 0; r < plan.rows.size(); ++r) {
        const PurchaseCsv::ImportRow &row = plan.rows[r];
        QStringList cells = row.fields;
        cells.prepend(QString::number(row.line));
        while (cells.size() < titles.size() - 1)
            cells << QString();
        cells = cells.mid(0, titles.size() - 1);
        cells << (row.refusal.isEmpty() ? QStringLiteral("可以导入") : row.refusal);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (!row.refusal.isEmpty())
                item->setBackground(QBrush(QColor(255, 214, 214)));
            Preview->setItem(r, c, item);
        }
    }
    Preview->resizeColumnsToContents();

    BtnImport = new QPushButton(QStringLiteral("导入"), this);
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    BtnImport->setEnabled(refusal.isEmpty());
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnImport);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(Preview, 1);
    layout->addLayout(buttons);

    connect(BtnImport, &QPushButton::clicked, this, [this] { runCommand([this] { BtnImportClick(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ImportDialog::BtnImportClick()
{
    m_stored = PurchaseCsv::store(m_connection, m_plan);
    accept();
}
