#pragma once

#include "ledger/purchasebook.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TDbConnection;

// Purchases to and from CSV files: one header line, then one line per purchase with the shop's
// name, the product, the order day, the amount, whether the goods arrived ("是" or "否"), the
// arrival day and the rating. Days are written YYYY-MM-DD, amounts in general decimal form.
namespace PurchaseCsv {

QStringList header();
QByteArray write(const QList<LedgerPurchase> &purchases);

// One line of an import file, checked and converted.
struct ImportRow {
    int line = 0;  // in the file, from 1
    QStringList fields;
    LedgerPurchase purchase;
    QString refusal;  // empty when the row can be stored
};

struct ImportPlan {
    QList<ImportRow> rows;
    QString error;  // the file as a whole cannot be read
    // The first refused row, -1 when every row can be stored.
    int firstRefused() const;
    // "第 N 行：reason", or the file's error, or empty.
    QString firstRefusalText() const;
};

// Reads a file written by write() (or by a spreadsheet program in the same form). Each row is
// checked by the rules a typed purchase obeys: a shop name and a product that are not blank, a
// received purchase with both its arrival day and its rating; a purchase that is not received
// keeps neither. A header line, recognised by its first field, is skipped.
ImportPlan read(const QByteArray &bytes);

// Stores every row of `plan` in one transaction: all of them or, on any refusal or engine
// error, none. Rows name their shop; the first shop of that name in table order is used, and a
// shop that does not exist yet is added. Returns the number of purchases stored. Throws
// TendroError (the plan's first refusal, or the engine's text) with nothing changed.
int store(TDbConnection &connection, const ImportPlan &plan);

} // namespace PurchaseCsv
