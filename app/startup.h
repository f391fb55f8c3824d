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
// Shop names are looked up among `shops` (pickable shops only), else in the catalogue.
bool ParseCommandLine(const QStringList &arguments, CommandLineSearch &search, QString &error,
                      QString &usage, const ShopDirectory *shops = nullptr);

// Creates the data module, the main window and both dialogs, in the start-up order. `shops`
// lives as long as the windows; when null the main window reads the shop file itself.
void CreateProgramObjects(ShopDirectory *shops = nullptr);
// Releases them (the main window owns the dialogs) and the global arrays.
void ReleaseProgramObjects();

// The whole run of the program: start-up order, message loop, release at the end.
int RunTendro(int argc, char **argv);
