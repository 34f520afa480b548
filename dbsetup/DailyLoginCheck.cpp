#include "dbsetup/DailyLoginCheck.h"

#include "shared/Database.h"
#include "shared/DatabaseSettings.h"
#include "shared/Recordset.h"

namespace DbSetup {

namespace {

const QString CheckConnection = QStringLiteral("orvane_dbsetup_daily_login");

} // namespace

bool CheckDailyLogin(QString* error)
{
    DatabaseSettings settings = DatabaseSettings::read();
    // One short read, with the login's limits.
    settings.timeouts = WindowTimeouts;
    QString why;
    bool ok = Database::openConnection(settings, CheckConnection, &why);
    if (ok) {
        Recordset rs(CheckConnection);
        ok = rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM tblusers"));
        if (!ok)
            why = rs.lastError();
    }
    Database::closeConnection(CheckConnection);
    if (ok)
        return true;
    // The server's text may echo what it was given; keep the password out.
    if (!settings.password.isEmpty())
        why.replace(settings.password, QStringLiteral("****"));
    if (error)
        *error = QStringLiteral("The daily login %1 cannot use the Orvane database: %2").arg(settings.user, why);
    return false;
}

} // namespace DbSetup
