#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ShopDirectory;

// A search given on the command line: `tendro [--music] [--shop NAME]... [--] [GOODS]`.
struct CommandLineSearch {
    bool music = false;
    QList<int> shops; // catalogue indexes, in the order given
    QString goods;
    bool requested() const { return !goods.isEmpty() && (music || !shops.isEmpty()); }
};

// Parses the arguments (the program name first). On a bad argument returns false with a
// message for standard error in `error`; `--help` returns false with the usage in `usage`.
// Shop names are looked up among `shops` (pickable shops only), else in the catalogue, which
// must be filled. Needs no application object, so it runs before anything asks for a display.
bool ParseCommandLine(const QStringList &arguments, CommandLineSearch &search, QString &error,
                      QString &usage, const ShopDirectory *shops = nullptr);

// The program's arguments as text, the program name first.
QStringList CommandLineArguments(int argc, char **argv);
