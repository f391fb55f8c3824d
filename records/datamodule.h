#pragma once

#include "platform/db/datasource.h"
#include "platform/db/dbconnection.h"
#include "platform/db/dbquery.h"
#include "platform/db/dbtable.h"

#include <QObject>
#include <QString>

#include <functional>

// The record store: the purchase database with its connection, the shop and purchase tables,
// their data sources, one query object, and the rules every purchase obeys.
//
// Tables: EShop (EShopID key, EShopName, EShopURL) and Vorn (VornID key, EShopID, Product,
// OrderDate, Paid, GetProduct, GetDate, EValuation), in the file "tq4m" of the program's home
// directory, encrypted with the connection's password. A missing file is created with both
// tables; a file that cannot be opened is left exactly as it is.
class TDM : public QObject {
    Q_OBJECT

public:
    // Runs DataModuleCreate(); opens nothing.
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    void DataModuleCreate();
    // Closes the connection if it is open, then opens it. Throws TendroError with the engine's
    // text; the text stays available in ConnectionError(), and opening a table on the closed
    // connection throws it again, so the records dialog can report the failure too.
    void OpenConnection();
    // Closes both tables and the query with the connection; pending edits are dropped.
    void CloseConnection();
    bool Connected() const;
    QString ConnectionError() const;

    // Runs `work` in one transaction: everything it writes is kept, or nothing when it throws
    // (the error then goes on to the caller). Nests inside a transaction already open.
    void InTransaction(const std::function<void()> &work);

    // Runs one statement without a result through ADOQuery1.
    void ExecStatement(const QString &statement);
    // Runs one statement through ADOQuery1 and returns the first field of its first row,
    // valid until the next statement replaces it.
    TField *QueryFirstField(const QString &statement);

    // The events of ADOTbVorn. The before-handlers refuse by showing their message and
    // throwing SilentAbort.
    void ADOTbVornAfterInsert();
    void ADOTbVornAfterScroll();
    void ADOTbVornBeforeEdit();
    void ADOTbVornBeforePost();
    void ADOTbVornBeforeDelete();

    TDbConnection *ADOConnection1 = nullptr;
    TDbTable *ADOTbShop = nullptr;
    TDbTable *ADOTbVorn = nullptr;
    TDataSource *DSShop = nullptr;
    TDataSource *DSVorn = nullptr;
    TDbQuery *ADOQuery1 = nullptr;
    bool RecordsDialogShown = false;

    // The mask of the two date fields, set when the purchases open.
    static QString dateEditMask();
    void ApplyDateMasks();

signals:
    // After every move of the current purchase, once the records dialog has been shown: the
    // dialog shows or hides its arrival-day and rating controls. `received` is true when
    // GetProduct is not NULL and true.
    void ReceivedFieldsRule(bool received);
};

extern TDM *DM;
