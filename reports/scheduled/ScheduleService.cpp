/*
 * Backs the scheduled reports window with plain functions: listing report definitions and task
 * files, reading which filters a definition allows, checking the Save Schedule fields, and saving
 * or deleting a task as a pair of its file and its cron task. save checks the cron entry first,
 * then writes the file, then creates the cron task. If the cron task fails, it puts back the
 * file's earlier bytes or removes the file, so the two stay together. remove works in the opposite
 * order: the cron task first, then the file.
 */
#include "reports/scheduled/ScheduleService.h"

#include "reports/common/ProgramValues.h"
#include "shared/Modini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Reports {

namespace ScheduleService {

namespace {

// True only for exactly "True" under [Options]; "true", "1" or a missing key count as off.
bool allowed(const QString& definition, const char* key)
{
    return ReadIni(QStringLiteral("Options"), QLatin1String(key), definition) == QLatin1String("True");
}

// Gives nothing when the file cannot be opened, which restore takes to mean there was no earlier
// file.
std::optional<QByteArray> contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Puts back what a file held before a failed save: its earlier bytes, or
// no file at all.
void restore(const QString& path, const std::optional<QByteArray>& earlier)
{
    if (!earlier) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(*earlier);
}

} // namespace

QString deleteQuestion(const QString& name)
{
    return QStringLiteral("Are you sure you wish to delete the scheduled report ") + name + QLatin1Char('?');
}

QString standardFolder()
{
    return subFolder(programFolder(), QStringLiteral("Reports/Standard"));
}

QStringList reportNames(const QString& folder)
{
    QStringList names;
    // QDir::Files without QDir::Hidden leaves hidden files out. For example, "STD_Calls.ovt" (13
    // characters) gives mid(4, 5) = "Calls".
    for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        // A name of exactly eight characters yields an empty entry.
        if (file.size() >= 8)
            names.append(file.mid(4, file.size() - 8));
    }
    return names;
}

QStringList taskNames(const QString& folder)
{
    QDir dir(folder);
    // The match is case-sensitive, so a file ending in an upper-case extension is not listed.
    dir.setNameFilters({QLatin1Char('*') + ScheduledTasks::FileExtension});
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    dir.setSorting(QDir::Name);
    QStringList names;
    for (const QString& file : dir.entryList())
        names.append(file.chopped(ScheduledTasks::FileExtension.size()));
    return names;
}

std::optional<QString> missingFolders()
{
    QStringList missing;
    // Both folders are always tested, so one message can name the two of them.
    for (const QString& folder : {standardFolder(), ScheduledTasks::folder()}) {
        if (!QFileInfo(folder).isDir())
            missing.append(folder);
    }
    if (missing.isEmpty())
        return std::nullopt;
    // Two missing folders are joined as "A and the folder B" inside the one sentence.
    return QStringLiteral("The folder %1 is missing, so scheduled reports cannot be listed or saved there. "
                          "Please reinstall Orvane Reports.")
        .arg(missing.join(QStringLiteral(" and the folder ")));
}

Filters filtersOf(const QString& report)
{
    // The reverse of reportNames: report "Calls" reads Reports/Standard/STD_Calls.ovt.
    const QString definition = QDir(standardFolder()).filePath(QStringLiteral("STD_") + report + QStringLiteral(".ovt"));
    Filters filters;
    filters.account = allowed(definition, "Account");
    filters.duration = allowed(definition, "Duration");
    filters.date = allowed(definition, "Date");
    filters.extension = allowed(definition, "Extension");
    filters.site = allowed(definition, "Site");
    filters.time = allowed(definition, "Time");
    return filters;
}

std::optional<QString> checkSave(const QString& name, bool frequencyChosen, const QString& report)
{
    if (name.isEmpty())
        return NoNameMessage;
    if (!frequencyChosen)
        return NoFrequencyMessage;
    if (report.isEmpty())
        return NoReportMessage;
    if (!ScheduledTasks::isValidName(name))
        return BadNameMessage;
    return std::nullopt;
}

std::optional<QString> checkSite(const QString& report, const QString& site)
{
    // Because of the short-circuit, the definition is read only when site is blank.
    if (site.trimmed().isEmpty() && filtersOf(report).site)
        return NoSiteMessage;
    return std::nullopt;
}

bool save(const ScheduledTask& task, Frequency frequency, const std::optional<QString>& earlierName, QString* error)
{
    const Tasks::Task cron = ScheduledTasks::cronTask(task.name, frequency);
    QString reason;
    // The cron entry is checked before any file is touched, so a task that cannot be scheduled
    // leaves nothing written.
    if (!Tasks::entryText(cron, &reason)) {
        *error = QStringLiteral("The scheduled task cannot be created: ") + reason;
        return false;
    }
    const QString path = ScheduledTasks::filePath(task.name);
    // Read before writeFile, so a failed cron task can put the file back exactly as it was.
    const std::optional<QByteArray> earlier = contentsOf(path);
    if (!ScheduledTasks::writeFile(task, &reason)) {
        *error = reason;
        return false;
    }
    if (!Tasks::create(cron, &reason)) {
        restore(path, earlier);
        *error = reason;
        return false;
    }
    // Runs only after a rename. The new task is then fully saved, so a failure here still returns
    // false, but with a message saying the save itself succeeded.
    if (earlierName && *earlierName != task.name && !Tasks::remove(ScheduledTasks::cronName(*earlierName), &reason)) {
        *error = QStringLiteral("The task is saved, but the scheduled task of its earlier name could not be "
                                "removed: ")
            + reason;
        return false;
    }
    return true;
}

bool remove(const QString& name, QString* error)
{
    QString reason;
    // A name no cron task can carry (a file put there by hand) has none to remove.
    if (ScheduledTasks::isValidName(name) && !Tasks::remove(ScheduledTasks::cronName(name), &reason)) {
        *error = reason;
        return false;
    }
    QFile file(ScheduledTasks::filePath(name));
    // A missing file is not an error, so deleting a task whose file is already gone succeeds once
    // its cron task is removed.
    if (file.exists() && !file.remove()) {
        *error = QStringLiteral("The task file %1 cannot be deleted: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

} // namespace ScheduleService

} // namespace Reports
