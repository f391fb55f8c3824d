#include "ledger/purchasecsv.h"

#include "ledger/csv.h"
#include "platform/db/dbconnection.h"
#include "platform/db/dbfield.h"
#include "platform/db/sqlite.h"
#include "platform/db/sqltext.h"
#include "platform/errors.h"
#include "platform/texttrim.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace PurchaseCsv {

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
constexpr int kColumns = 7;

QString dayText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// A day as YYYY-MM-DD; blank is none. False for anything else.
bool readDay(const QString &text, QDate &date)
{
    const QString trimmed = text.trimmed();
    date = QDate();
    if (trimmed.isEmpty())
        return true;
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!form.match(trimmed).hasMatch())
        return false;
    date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    return date.isValid();
}

// Yes and no as this file writes them, and as other programs commonly do.
bool readYesNo(const QString &text, bool &value)
{
    const QString t = text.trimmed().toLower();
    if (t == kYes || t == QLatin1String("true") || t == QLatin1String("1")) {
        value = true;
        return true;
    }
    if (t.isEmpty() || t == kNo || t == QLatin1String("false") || t == QLatin1String("0")) {
        value = false;
        return true;
    }
    return false;
}

QString check(const QStringList &fields, LedgerPurchase &p)
{
    if (fields.size() != kColumns)
        return QStringLiteral("应有 %1 个字段，这一行有 %2 个").arg(kColumns).arg(fields.size());
    p.shop = fields[0];
    p.product = fields[1];
    if (TrimBlanks(p.shop).isEmpty())
        return QStringLiteral("商店名不应为空！");
    if (TrimBlanks(p.product).isEmpty())
        return QStringLiteral("购物纪录不应为空！");
    if (!readDay(fields[2], p.ordered))
        return QStringLiteral("购买日期“%1”不是 YYYY-MM-DD 形式的日期").arg(fields[2]);
    const QString paid = fields[3].trimmed();
    if (!paid.isEmpty()) {
        bool ok = false;
        const double amount = paid.toDouble(&ok);
        if (!ok || !std::isfinite(amount))
            return QStringLiteral("付款金额“%1”不是数字").arg(fields[3]);
        p.paid = amount;
    }
    if (!readYesNo(fields[4], p.received))
        return QStringLiteral("“货物已收到”一栏应为“是”或“否”，而不是“%1”").arg(fields[4]);
    if (!readDay(fields[5], p.arrived))
        return QStringLiteral("到货日期“%1”不是 YYYY-MM-DD 形式的日期").arg(fields[5]);
    const QString rating = fields[6].trimmed();
    if (!rating.isEmpty()) {
        bool ok = false;
        const int value = rating.toInt(&ok);
        if (!ok || value < 0 || value > 5)
            return QStringLiteral("服务评分“%1”应为 0 到 5 的整数").arg(fields[6]);
        p.rating = value;
    }
    if (p.received && (!p.arrived.isValid() || p.rating.isNull()))
        return QStringLiteral("请输入收货日期及服务评价！");
    if (!p.received) {
        // What the store does to a purchase that has not arrived: no arrival day, no rating.
        p.arrived = QDate();
        p.rating = QVariant();
    }
    return {};
}

QVariant dayValue(const QDate &date)
{
    return date.isValid() ? QVariant(FieldValue::julianDayOf(date)) : QVariant();
}

} // namespace

QStringList header()
{
    return {QStringLiteral("网店"),     QStringLiteral("购物纪录"), QStringLiteral("购买日期"),
            QStringLiteral("付款金额"), QStringLiteral("货物已收到"), QStringLiteral("到货日期"),
            QStringLiteral("服务评分")};
}

QByteArray write(const QList<LedgerPurchase> &purchases)
{
    QList<QStringList> records;
    records.reserve(purchases.size() + 1);
    records << header();
    for (const LedgerPurchase &p : purchases) {
        records << QStringList{p.shop,
                               p.product,
                               dayText(p.ordered),
                               p.paid.isNull() ? QString() : SqlText::formatNumber(p.paid.toDouble()),
                               p.received ? kYes : kNo,
                               dayText(p.arrived),
                               p.rating.isNull() ? QString() : QString::number(p.rating.toLongLong())};
    }
    return Csv::write(records);
}

int ImportPlan::firstRefused() const
{
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].refusal.isEmpty())
            return i;
    return -1;
}

QString ImportPlan::firstRefusalText() const
{
    if (!error.isEmpty())
        return error;
    const int refused = firstRefused();
    if (refused < 0)
        return {};
    return QStringLiteral("第 %1 行：%2").arg(rows[refused].line).arg(rows[refused].refusal);
}

ImportPlan read(const QByteArray &bytes)
{
    ImportPlan plan;
    const Csv::Parsed parsed = Csv::parse(bytes);
    if (!parsed.error.isEmpty()) {
        plan.error = parsed.error;
        return plan;
    }
    for (int i = 0; i < parsed.records.size(); ++i) {
        const QStringList &fields = parsed.records[i];
        if (i == 0 && !fields.isEmpty() && fields.first().trimmed() == header().first())
            continue;
        // A spreadsheet program often leaves an empty last line.
        if (fields.size() == 1 && fields.first().trimmed().isEmpty())
            continue;
        ImportRow row;
        row.line = parsed.lines[i];
        row.fields = fields;
        row.refusal = check(fields, row.purchase);
        plan.rows << row;
    }
    if (plan.rows.isEmpty())
        plan.error = QStringLiteral("文件中没有购物纪录。");
    return plan;
}

int store(TDbConnection &connection, const ImportPlan &plan)
{
    const QString refusal = plan.firstRefusalText();
    if (!refusal.isEmpty())
        throw TendroError(refusal);
    sqlite3 *db = connection.handle();
    Sqlite::execute(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        QHash<QString, qint64> shops;
        {
            // The first shop of a name in table order, as choosing the name in the records
            // dialog selects it.
            Sqlite::Statement existing(db, QStringLiteral("SELECT EShopName, min(EShopID) FROM EShop GROUP BY EShopName"));
            while (existing.step())
                shops.insert(existing.value(0).toString(), existing.value(1).toLongLong());
        }
        for (const ImportRow &row : plan.rows) {
            const LedgerPurchase &p = row.purchase;
            qint64 shopId = shops.value(p.shop, 0);
            if (shopId == 0) {
                Sqlite::Statement insertShop(db, QStringLiteral("INSERT INTO EShop (EShopName, EShopURL) VALUES (?, '')"));
                insertShop.bind(1, p.shop);
                insertShop.step();
                shopId = connection.lastInsertRowId();
                shops.insert(p.shop, shopId);
            }
            Sqlite::Statement insert(db, QStringLiteral(
                "INSERT INTO Vorn (EShopID, Product, OrderDate, Paid, GetProduct, GetDate, EValuation) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)"));
            insert.bind(1, shopId);
            insert.bind(2, p.product);
            insert.bind(3, dayValue(p.ordered));
            insert.bind(4, p.paid);
            insert.bind(5, qint64(p.received ? 1 : 0));
            insert.bind(6, dayValue(p.arrived));
            insert.bind(7, p.rating);
            insert.step();
        }
        Sqlite::execute(db, QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            Sqlite::execute(db, QStringLiteral("ROLLBACK"));
        } catch (const TendroError &) {
            // The engine has rolled back by itself already.
        }
        throw;
    }
    return int(plan.rows.size());
}

} // namespace PurchaseCsv
