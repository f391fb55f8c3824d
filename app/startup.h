#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A search given on the command line: `tendro [--music] [--shop NAME]... [--] [GOODS]`.
struct CommandLineSearch {
    bool music = false;
    QList<int> shops; // catalogue indexes, in the order given
    QString goods;
    bool requested() const { return !goods.isEmpty() && (music || !shops.isEmpty()); }
};

// Parses the arguments (the program name first). On a bad argument returns false with a
// message for standard error in `error`; `--help` returns false with the usage in `usage`.
bool ParseCommandLine(const QStringList &arguments, CommandLineSearch &search, QString &error,
                      QString &usage);

// Creates the data module, the main window and both dialogs, in the start-up order.
void CreateProgramObjects();
// Releases them (the main window owns the dialogs) and the global arrays.
void ReleaseProgramObjects();

// The whole run of the program: start-up order, message loop, release at the end.
int RunTendro(int argc, char **argv);
