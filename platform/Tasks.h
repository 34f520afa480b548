#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// Scheduled tasks as cron entries: one file per task in the cron folder
// (ORVANE_CRON_DIR, default /etc/cron.d), named after the task. The task runs
// as the owner of the installation, never as root unless root owns it.
//
//   Tasks::Task task{"Orvane Processor", "/opt/orvane/Processor/orvane_processor"};
//   task.time = QTime(0, 1);
//   task.user = Tasks::ownerOf("/opt/orvane");
//   if (!Tasks::create(task, &error)) report(error);
namespace Tasks {

// Hourly runs at the minute of time in every hour; the others at time on
// their days.
enum class Schedule {
    Hourly,
    Daily,
    Weekly,
    Monthly
};

struct Task {
    QString name;    // "Orvane Processor": letters, digits, blanks, "_" and "-"
    QString program; // absolute path of an executable file
    QStringList arguments;
    Schedule schedule = Schedule::Daily;
    QTime time{0, 0};   // hours and minutes
    int dayOfWeek = 1;  // Weekly: 1 Monday .. 7 Sunday
    int dayOfMonth = 1; // Monthly: 1 .. 31
    QString user;       // the account it runs as
    // Variables the program needs in its environment (ORVANE_REGISTRY, say).
    QList<QPair<QString, QString>> environment;

    bool operator==(const Task&) const = default;
};

// The folder of the cron entries.
QString cronFolder();

// The entry's file name for a task name ("Orvane Processor" gives
// "Orvane_Processor"); nothing for a name that cannot be one.
std::optional<QString> fileNameFor(const QString& taskName);

// The owner's account name of a file or folder; empty when unknown.
QString ownerOf(const QString& path);

// The text of the entry (the validation of create() applies).
std::optional<QString> entryText(const Task& task, QString* error = nullptr);

// Creates the task, or replaces the one of the same name. Names that share
// one entry file ("A B" and "A_B") never replace each other: an entry that
// another name (or no task of this layer) wrote is refused.
bool create(const Task& task, QString* error = nullptr);

// Removes the task; true when it is gone (also when there was none). An
// entry that belongs to another name is left alone.
bool remove(const QString& taskName, QString* error = nullptr);

// True when a task of that name exists.
bool exists(const QString& taskName);

// The task of that name as its entry describes it; nothing when there is none
// or its entry is not one this layer wrote.
std::optional<Task> query(const QString& taskName);

} // namespace Tasks
