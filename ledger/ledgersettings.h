#pragma once

#include <QString>

// The ledger's own settings, kept in the section "Ledger" of the program's settings file.
class LedgerSettings {
public:
    explicit LedgerSettings(const QString &settingsPath);
    // In the program's home directory.
    static LedgerSettings inHome();

    // The user chose a password of their own for the purchase database.
    bool ownPassword() const;
    void setOwnPassword(bool on);
    // Purchases not received after more than this many days stand out (at least 1).
    int overdueDays() const;
    void setOverdueDays(int days);

private:
    QString m_path;
};
