// The journey script's helper: the local web server and proxy every page of the journey comes
// from, and a reader of the record database the program wrote.
//
//   journeytool serve LOGFILE   listens on 127.0.0.1, prints its port on the first line, and
//                               appends "host path" for every request to LOGFILE
//   journeytool records HOME    prints the shops ("shop<TAB>name<TAB>address") and purchases
//                               ("purchase<TAB>product<TAB>paid") stored in HOME's database
#include "localserver.h"
#include "records/datamodule.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <cstdio>

namespace {

int serve(const QString &logPath)
{
    LocalServer server;
    if (!server.start())
        return 1;
    auto *log = new QFile(logPath, &server);
    if (!log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return 1;
    static QMutex guard;
    server.setHandler([log](const LocalServer::Request &request) {
        {
            QMutexLocker lock(&guard);
            log->write(request.host + ' ' + request.path + '\n');
        }
        return LocalServer::defaultPage(request);
    });
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

QString firstField(const QString &statement)
{
    TField *field = DM->QueryFirstField(statement);
    return field ? field->asString() : QString();
}

int records(const QString &home)
{
    qputenv("TENDRO_HOME", home.toUtf8());
    DM = new TDM;
    DM->OpenConnection();
    QTextStream out(stdout);
    // One field at a time keeps to the record store's own way of asking.
    const int shops = firstField(QStringLiteral("select count(*) from EShop")).toInt();
    for (int i = 0; i < shops; ++i)
        out << "shop\t"
            << firstField(QStringLiteral("select EShopName from EShop order by EShopID limit 1 offset %1").arg(i)) << '\t'
            << firstField(QStringLiteral("select EShopURL from EShop order by EShopID limit 1 offset %1").arg(i)) << '\n';
    const int purchases = firstField(QStringLiteral("select count(*) from Vorn")).toInt();
    for (int i = 0; i < purchases; ++i)
        out << "purchase\t"
            << firstField(QStringLiteral("select Product from Vorn order by VornID limit 1 offset %1").arg(i)) << '\t'
            << firstField(QStringLiteral("select Paid from Vorn order by VornID limit 1 offset %1").arg(i)) << '\n';
    out.flush();
    DM->CloseConnection();
    delete DM;
    DM = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("serve"))
        return serve(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("records")) {
        try {
            return records(args.at(2));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "journeytool: %s\n", error.what());
            return 1;
        }
    }
    std::fprintf(stderr, "usage: journeytool serve LOGFILE | journeytool records HOME\n");
    return 2;
}
