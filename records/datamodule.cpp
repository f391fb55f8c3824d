#include "records/datamodule.h"

#include "platform/db/connectionstring.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/texttrim.h"

#include <QDate>
#include <QStringList>

TDM *DM = nullptr;

namespace {

// Laid out when the database file is created (or found without any table). Dates are REAL
// Julian days of midnight, booleans 1 or 0; both keys are assigned by the database and never
// reused, so a stale key can never reach another row.
const QStringList kSchema = {
    QStringLiteral("CREATE TABLE EShop ("
                   "EShopID INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "EShopName TEXT, "
                   "EShopURL TEXT)"),
    QStringLiteral("CREATE TABLE Vorn ("
                   "VornID INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "EShopID INTEGER, "
                   "Product TEXT, "
                   "OrderDate DATE, "
                   "Paid REAL, "
                   "GetProduct BOOLEAN, "
                   "GetDate DATE, "
                   "EValuation INTEGER)"),
    QStringLiteral("CREATE INDEX VornEShopID ON Vorn (EShopID)"),
};

bool isReceived(const TField *getProduct)
{
    return !getProduct->isNull() && getProduct->asBoolean();
}

} // namespace

TDM::TDM(QObject *parent)
    : QObject(parent)
{
    ADOConnection1 = new TDbConnection(this);
    ADOConnection1->setSchema(kSchema);
    ADOTbShop = new TDbTable(ADOConnection1, QStringLiteral("EShop"), this);
    ADOTbVorn = new TDbTable(ADOConnection1, QStringLiteral("Vorn"), this);
    DSShop = new TDataSource(ADOTbShop, this);
    DSVorn = new TDataSource(ADOTbVorn, this);
    ADOQuery1 = new TDbQuery(ADOConnection1, this);

    ADOTbVorn->setMasterSource(DSShop);
    ADOTbVorn->setMasterFields(QStringLiteral("EShopID"));
    ADOTbVorn->events.afterInsert = [this](TDbTable &) { ADOTbVornAfterInsert(); };
    ADOTbVorn->events.afterScroll = [this](TDbTable &) { ADOTbVornAfterScroll(); };
    ADOTbVorn->events.beforeEdit = [this](TDbTable &) { ADOTbVornBeforeEdit(); };
    ADOTbVorn->events.beforePost = [this](TDbTable &) { ADOTbVornBeforePost(); };
    ADOTbVorn->events.beforeDelete = [this](TDbTable &) { ADOTbVornBeforeDelete(); };

    DataModuleCreate();
}

TDM::~TDM()
{
    CloseConnection();
    if (DM == this)
        DM = nullptr;
}

void TDM::DataModuleCreate()
{
    RecordsDialogShown = false;
    ADOConnection1->setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
        // Quoted only when the directory holds a ';' or a leading quote, which would split
        // the string; any other path stands as it is.
        + ConnectionString::quoteValue(ExeDirectory() + QStringLiteral("tq4m"))
        + QStringLiteral(";Jet OLEDB:Database Password=mtqorevaxb;Persist Security Info=False"));
}

void TDM::OpenConnection()
{
    ADOConnection1->close();
    ADOConnection1->open();
}

void TDM::CloseConnection()
{
    ADOConnection1->close();
}

bool TDM::Connected() const
{
    return ADOConnection1->connected();
}

QString TDM::ConnectionError() const
{
    return ADOConnection1->openError();
}

void TDM::InTransaction(const std::function<void()> &work)
{
    // A savepoint opens a transaction outside one and nests inside one.
    ADOConnection1->execute(QStringLiteral("SAVEPOINT TendroWork"));
    try {
        work();
        ADOConnection1->execute(QStringLiteral("RELEASE TendroWork"));
    } catch (...) {
        try {
            ADOConnection1->execute(QStringLiteral("ROLLBACK TO TendroWork; RELEASE TendroWork"));
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
}

void TDM::ExecStatement(const QString &statement)
{
    ADOQuery1->clearSql();
    ADOQuery1->addSql(statement);
    ADOQuery1->execSql();
}

TField *TDM::QueryFirstField(const QString &statement)
{
    ADOQuery1->clearSql();
    ADOQuery1->addSql(statement);
    ADOQuery1->open();
    return ADOQuery1->field(0);
}

QString TDM::dateEditMask()
{
    return QStringLiteral("!9999\\-!99\\-!99;1; ");
}

void TDM::ADOTbVornAfterInsert()
{
    ADOTbVorn->fieldByName(QStringLiteral("OrderDate"))->setAsDate(QDate::currentDate());
    ADOTbVorn->fieldByName(QStringLiteral("GetProduct"))->setAsBoolean(false);
}

void TDM::ADOTbVornAfterScroll()
{
    // The dates are typed through their mask from the first keystroke, also into a purchase
    // inserted before any was edited; the table's open is its first move.
    ApplyDateMasks();
    if (!RecordsDialogShown)
        return;
    emit ReceivedFieldsRule(isReceived(ADOTbVorn->fieldByName(QStringLiteral("GetProduct"))));
}

void TDM::ADOTbVornBeforeEdit()
{
    ApplyDateMasks();
}

void TDM::ApplyDateMasks()
{
    ADOTbVorn->fieldByName(QStringLiteral("OrderDate"))->setEditMask(dateEditMask());
    ADOTbVorn->fieldByName(QStringLiteral("GetDate"))->setEditMask(dateEditMask());
}

void TDM::ADOTbVornBeforePost()
{
    if (TrimBlanks(ADOTbVorn->fieldByName(QStringLiteral("Product"))->asString()).isEmpty()) {
        Messages::information(nullptr, QStringLiteral("购物纪录不应为空！"));
        throw SilentAbort();
    }
    const bool received = isReceived(ADOTbVorn->fieldByName(QStringLiteral("GetProduct")));
    TField *getDate = ADOTbVorn->fieldByName(QStringLiteral("GetDate"));
    TField *evaluation = ADOTbVorn->fieldByName(QStringLiteral("EValuation"));
    if (!received && !getDate->isNull()) {
        // A purchase that never reached the database has no key yet: there is no stored row to
        // clear, and a statement ending in "VornID=" would only fail.
        const TField *vornId = ADOTbVorn->fieldByName(QStringLiteral("VornID"));
        if (!vornId->isNull())
            ExecStatement(QStringLiteral("Update Vorn Set GetDate=NULL,EValuation=Null Where VornID=") + vornId->asString());
        // The post then writes the record's own values; were they kept, an edited arrival day
        // or a new purchase would put them straight back. Clearing them makes the stored row
        // and the one on screen agree: no arrival day, no rating.
        getDate->clear();
        evaluation->clear();
    }
    if (!received)
        return;
    if (getDate->isNull() || evaluation->isNull()) {
        Messages::information(nullptr, QStringLiteral("请输入收货日期及服务评价！"));
        throw SilentAbort();
    }
    // A delivery cannot take less than no days; one that did would drag the day averages of
    // the statistics below the truth.
    const QDate ordered = ADOTbVorn->fieldByName(QStringLiteral("OrderDate"))->asDate();
    if (ordered.isValid() && getDate->asDate() < ordered) {
        Messages::information(nullptr, QStringLiteral("到货日期不应早于购买日期！"));
        throw SilentAbort();
    }
}

void TDM::ADOTbVornBeforeDelete()
{
    if (!Messages::askYesNo(nullptr, QStringLiteral("确定要删除本项交易信息吗？")))
        throw SilentAbort();
}
