#pragma once

#include "platform/Tasks.h"

#include <QString>

#include <optional>

namespace Reports {

// A scheduled report task. It lives in two places: the task file
// <name>.ovr in Reports/Scheduled (every value but the frequency; INI text,
// Windows-1252, CR LF) and the cron task "ORVANE_<name>", which starts
// orvane_reports with the task file's full path as its one argument.
//
//   ScheduledTask task{.name = "Daily calls", .report = "All Calls", .output = "File", ...};
//   if (ScheduledTasks::writeFile(task, &error)
//       && Tasks::create(ScheduledTasks::cronTask(task.name, Frequency::Daily), &error)) ...
struct ScheduledTask {
    QString name;           // the task's name, also the file's and the cron task's
    QString report;         // the preset report's name as listed ("All Calls")
    QString user;           // who saved it
    QString output;         // "File" or "Email"
    QString outputLocation; // the folder of output "File" (kept for "Email" too)
    QString account;        // the filters as typed, empty where the report has none
    QString duration;
    QString date;
    QString extension;
    QString site;
    QString timeFrom; // "hh:mm" or empty (TimeS)
    QString timeTo;   // (TimeF)

    bool operator==(const ScheduledTask&) const = default;
};

enum class Frequency {
    Hourly,
    Daily,
    Weekly,
    Monthly
};

namespace ScheduledTasks {

inline const QString Section = QStringLiteral("General");
inline const QString CronPrefix = QStringLiteral("ORVANE_");
inline const QString FileExtension = QStringLiteral(".ovr");
constexpr int MaxNameLength = 90;

// Reports/Scheduled below the program's folder.
QString folder();
// The task file of a name: folder()/<name>.ovr.
QString filePath(const QString& name);
// The cron task's name: "ORVANE_" + name.
QString cronName(const QString& name);

// A name that a file and a cron task can carry: letters, digits, blanks
// (neither first nor last), "_" and "-", 1 to 90 characters.
bool isValidName(const QString& name);

// The Report key's value for a report name: "Standard\STD_" name ".ovt".
QString reportValue(const QString& report);
// The report name back from such a value; nothing for another form.
std::optional<QString> reportOf(const QString& value);

// The file's fourteen lines, each ended by CR LF, values as they stand.
QString fileText(const ScheduledTask& task);
// Writes the task file whole (a reader never sees half of it). False, with
// the reason, when a value holds a character Windows-1252 cannot store or
// the file cannot be written.
bool writeFile(const ScheduledTask& task, QString* error);
// The task a file holds (missing keys read as empty); its name from the file's name.
ScheduledTask readFile(const QString& path);

// The cron task of a scheduled report: orvane_reports in the program's
// folder with the task file's full path, at 00:01 (hourly at minute 1 of
// each hour, weekly on Mondays, monthly on the 1st), as the owner of the
// installation, with ORVANE_REGISTRY when it is set.
Tasks::Task cronTask(const QString& name, Frequency frequency);
// The frequency of the cron task of that task name, when it exists.
std::optional<Frequency> currentFrequency(const QString& name);

} // namespace ScheduledTasks

} // namespace Reports
