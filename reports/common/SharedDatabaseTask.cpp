#include "reports/common/SharedDatabaseTask.h"

#include "shared/AccessLog.h"
#include "shared/Database.h"

namespace Reports {

bool onSharedDatabase(const std::function<bool(QString* error)>& work, QString* error)
{
    QString failure;
    const bool done = OpenDatabase(&failure) && work(&failure);
    CloseDatabase();
    if (!done && error)
        *error = failure;
    return done;
}

bool writeAccessLogRow(const QString& user, const QString& eventText, QString* error)
{
    return onSharedDatabase([&](QString* why) { return WriteAccessLog(user, eventText, why); }, error);
}

} // namespace Reports
