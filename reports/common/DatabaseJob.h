#pragma once

#include "platform/gui/Job.h"
#include "shared/DatabaseSettings.h"

#include <QString>

#include <functional>

namespace Reports {

// Work of the reports tool's windows on the program's database, run as a
// Job: a named QODBC connection of its own is opened on the worker before
// the work runs and closed after it. A connection that cannot be opened
// ends the job failed, the work unrun.
//
//   auto* job = startDatabaseJob(this, jobDatabaseSettings(),
//       [](JobContext& context, const QString& connection) { ... }, {frame28});
using DatabaseWork = std::function<JobResult(JobContext& context, const QString& connectionName)>;

Job* startDatabaseJob(QWidget* window, const DatabaseSettings& settings, DatabaseWork work,
                      QList<QWidget*> keepEnabled = {});

} // namespace Reports
