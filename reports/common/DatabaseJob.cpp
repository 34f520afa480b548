/*
 * Wraps a database work function in Job::start, giving each run a connection name of its own. The
 * connection is opened on the worker before the work runs and closed after it, whether the work
 * returns or throws. The name is made on the calling thread, before the job starts.
 */
#include "reports/common/DatabaseJob.h"

#include "shared/Database.h"

#include <QSqlDatabase>

#include <atomic>

namespace Reports {

namespace {

QString nextConnectionName()
{
    // The atomic counter gives distinct names, Job1, Job2 and so on, even when jobs are started
    // from several threads.
    static std::atomic_int counter{0};
    return QStringLiteral("Job%1").arg(++counter);
}

} // namespace

Job* startDatabaseJob(QWidget* window, const DatabaseSettings& settings, DatabaseWork work,
                      QList<QWidget*> keepEnabled)
{
    const QString connectionName = nextConnectionName();
    return Job::start(
        window,
        [settings, work = std::move(work), connectionName](JobContext& context) {
            QString error;
            if (!Database::openConnection(settings, connectionName, &error)) {
                // On a failed open the name is removed rather than closed, and the work never
                // runs.
                QSqlDatabase::removeDatabase(connectionName);
                return JobResult::failed(error);
            }
            JobResult result;
            try {
                result = work(context, connectionName);
            } catch (...) {
                Database::closeConnection(connectionName);
                throw;
            }
            Database::closeConnection(connectionName);
            return result;
        },
        std::move(keepEnabled));
}

} // namespace Reports
