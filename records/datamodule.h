#pragma once

#include <QObject>

// Placeholder until the record store lands: the data module with its connection.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    // Closes the connection if it is open, then opens it. Throws TendroError on failure.
    void OpenConnection();
    void CloseConnection();
    bool RecordsDialogShown = false;
};

extern TDM *DM;
