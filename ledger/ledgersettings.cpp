#include "ledger/ledgersettings.h"

#include "app/settingsfile.h"
#include "platform/paths.h"

namespace {

const QString kSection = QStringLiteral("Ledger");
constexpr int kDefaultOverdueDays = 7;

} // namespace

LedgerSettings::LedgerSettings(const QString &settingsPath)
    : m_path(settingsPath)
{
}

LedgerSettings LedgerSettings::inHome()
{
    return LedgerSettings(ExeDirectory() + QStringLiteral("tq4m.ini"));
}

bool LedgerSettings::ownPassword() const
{
    return SettingsFile(m_path).ReadBool(kSection, QStringLiteral("OwnPassword"), false);
}

void LedgerSettings::setOwnPassword(bool on)
{
    SettingsFile(m_path).WriteBool(kSection, QStringLiteral("OwnPassword"), on);
}

int LedgerSettings::overdueDays() const
{
    const int days = SettingsFile(m_path).ReadInteger(kSection, QStringLiteral("OverdueDays"), kDefaultOverdueDays);
    return days >= 1 ? days : kDefaultOverdueDays;
}

void LedgerSettings::setOverdueDays(int days)
{
    SettingsFile(m_path).WriteInteger(kSection, QStringLiteral("OverdueDays"), std::max(1, days));
}
