/*
 * Opens the shared connection around one piece of database work and always closes it again. The
 * audit-row writer runs on that path and, when the write fails, asks accessLogRowLost whether the
 * answer was lost; that sentence then replaces the plain failure text.
 */
#include "reports/common/SharedDatabaseTask.h"

#include "shared/AccessLog.h"
#include "shared/Database.h"

#include <optional>

namespace Reports {

bool onSharedDatabase(const std::function<bool(QString* error)>& work, QString* error)
{
    QString failure;
    // The && short-circuits, so work never runs when OpenDatabase fails, while CloseDatabase below
    // runs in both cases.
    const bool done = OpenDatabase(&failure) && work(&failure);
    CloseDatabase();
    if (!done && error)
        *error = failure;
    return done;
}

bool writeAccessLogRow(const QString& user, const QString& eventText, QString* error, bool* unknown)
{
    std::optional<QString> lost;
    QString why;
    const bool written = onSharedDatabase(
        [&](QString* failure) {
            if (WriteAccessLog(user, eventText, failure))
                return true;
            // A value here marks the outcome as unknown rather than refused, and it becomes the
            // error text in place of the generic sentence.
            lost = accessLogRowLost(DbConnection, eventText, *failure);
            return false;
        },
        &why);
    if (unknown)
        *unknown = !written && lost.has_value();
    if (!written && error)
        *error = lost.value_or(QStringLiteral("The access log row \"%1\" could not be written: %2").arg(eventText, why));
    return written;
}

} // namespace Reports
