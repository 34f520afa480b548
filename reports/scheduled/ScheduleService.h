#pragma once

#include "reports/scheduled/ScheduledTask.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

// What the scheduled reports window does, without the window: the two
// lists, the filters a report allows, the checks of Save Schedule, saving
// and deleting a task (its file and its cron task together).
namespace ScheduleService {

inline const QString MessageTitle = QStringLiteral("Orvane Reports");
inline const QString NoNameMessage =
    QStringLiteral("You have not entered a name for this task. Schedule Not Saved!");
inline const QString NoFrequencyMessage = QStringLiteral("You have not selected a frequency. Schedule Not Saved!");
inline const QString NoReportMessage =
    QStringLiteral("You have not selected a report to be run. Schedule Not Saved!");
inline const QString BadNameMessage = QStringLiteral(
    "The task name may hold only letters, digits, blanks, \"_\" and \"-\". Schedule Not Saved!");
inline const QString NoSiteMessage = QStringLiteral(
    "You have not entered a site. Enter a site's code, or \"ALL\" to select every site. Schedule Not Saved!");
inline const QString DeleteTitle = QStringLiteral("Delete Report?");
// The question before a task is deleted.
QString deleteQuestion(const QString& name);

// Reports/Standard below the program's folder.
QString standardFolder();

// The names the report list shows: every file of folder (hidden ones
// aside), in name order, without its first four and last four characters;
// a name of fewer than eight characters is left out.
QStringList reportNames(const QString& folder);
// The names the task list shows: the task files (".ovr") of folder, in
// name order, without the extension.
QStringList taskNames(const QString& folder);
// A message naming the folders of the window that are missing; nothing
// when both are there.
std::optional<QString> missingFolders();

// The filters a report allows: its definition's [Options] switches equal to
// "True" exactly. A missing definition or key allows none.
struct Filters {
    bool account = false;
    bool duration = false;
    bool date = false;
    bool extension = false;
    bool site = false;
    bool time = false;
    bool operator==(const Filters&) const = default;
};
Filters filtersOf(const QString& report);

// The message of the first check of Save Schedule that fails, in order:
// a name, a frequency, a report, then the name's characters.
std::optional<QString> checkSave(const QString& name, bool frequencyChosen, const QString& report);
// The message when the report allows the site filter and site is empty (a
// task that would select no call); "ALL" selects every site.
std::optional<QString> checkSite(const QString& report, const QString& site);

// Saves the task: writes its file, creates (or replaces) its cron task
// and, for an edit that renamed the task, removes the cron task of the
// earlier name (its file stays). False, with what failed and why, when a
// step fails; a failed cron task leaves the file as it was before.
bool save(const ScheduledTask& task, Frequency frequency, const std::optional<QString>& earlierName,
          QString* error);

// Deletes the task: its cron task, then its file. False with the reason.
bool remove(const QString& name, QString* error);

} // namespace ScheduleService

} // namespace Reports
