#include "app/commandline.h"

#include "search/catalogue.h"
#include "usershops/shopdirectory.h"

namespace {

QString usageText()
{
    return QStringLiteral(
        "用法：tendro [--music] [--shop 网店名]... [--] [商品]\n"
        "在所选的网上商店中搜索商品，每个网店一个结果页。\n"
        "\n"
        "  --shop 网店名   在这家网店中搜索（可重复；大小写与两端空格可以不同）\n"
        "  --music         在音乐搜索引擎中搜索，而不是在网店中\n"
        "  -h, --help      显示本说明\n"
        "  --              其后的参数都是商品名，即使以“-”开头\n");
}

bool isHelp(const QString &argument)
{
    return argument == QLatin1String("-h") || argument == QLatin1String("--help")
        || argument == QLatin1String("-?") || argument == QLatin1String("--help-all");
}

} // namespace

bool ParseCommandLine(const QStringList &arguments, CommandLineSearch &search, QString &error,
                      QString &usage, const ShopDirectory *shops)
{
    QStringList shopNames;
    QStringList goods;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            goods << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (isHelp(argument)) {
            usage = usageText();
            return false;
        } else if (argument == QLatin1String("--music")) {
            search.music = true;
        } else if (argument == QLatin1String("--shop")) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("tendro：选项“--shop”后缺少网店名");
                return false;
            }
            shopNames << arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--shop="))) {
            shopNames << argument.mid(7);
        } else {
            error = QStringLiteral("tendro：未知选项“%1”（用“--”把以“-”开头的商品名与选项分开）").arg(argument);
            return false;
        }
    }
    for (const QString &name : shopNames) {
        const QList<int> rows = shops ? shops->matchName(name) : QList<int>{FindShop(name)};
        if (rows.size() > 1) {
            error = QStringLiteral("tendro：有几家网店的名称与“%1”相近，请给出确切的名称").arg(name);
            return false;
        }
        if (rows.isEmpty() || rows.first() < 0) {
            // The English words stay for scripts that look for them.
            error = QStringLiteral("tendro：没有名为“%1”的网店（no shop named \"%1\"）").arg(name);
            return false;
        }
        search.shops << rows.first();
    }
    if (goods.size() > 1) {
        error = QStringLiteral("tendro：商品名只能是一个参数（请加引号）");
        return false;
    }
    search.goods = goods.value(0);
    return true;
}

QStringList CommandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
