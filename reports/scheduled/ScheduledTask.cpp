/*
 * Maps a scheduled report task to its INI task file and to the cron task that runs it. fileText
 * lays out the fourteen lines, and writeFile checks them, encodes them with Ansi::fromUnicode and
 * saves the file whole. readFile reads the same keys back through ReadIni, turning the Report
 * value into a report name with reportOf. cronTask builds the platform task that starts
 * orvane_reports on the task file, and currentFrequency maps an existing cron task's schedule back
 * to a Frequency; both find the cron task by cronName.
 */
#include "reports/scheduled/ScheduledTask.h"

#include "platform/Ansi.h"
#include "platform/WriteError.h"
#include "reports/common/ProgramValues.h"
#include "shared/Modini.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace Reports {

namespace ScheduledTasks {

namespace {

const QString ReportPrefix = QStringLiteral("Standard\\STD_");
const QString ReportSuffix = QStringLiteral(".ovt");

} // namespace

QString folder()
{
    return subFolder(programFolder(), QStringLiteral("Reports/Scheduled"));
}

QString filePath(const QString& name)
{
    return QDir(folder()).filePath(name + FileExtension);
}

QString cronName(const QString& name)
{
    return CronPrefix + name;
}

bool isValidName(const QString& name)
{
    // A blank may only stand between two other characters, so "a b" matches but " a", "a " and the
    // empty name do not; a one-character name must be a letter, digit, "_" or "-". The length
    // limit is checked apart from the pattern.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]([A-Za-z0-9 _-]*[A-Za-z0-9_-])?$"));
    return name.size() <= MaxNameLength && pattern.match(name).hasMatch();
}

QString reportValue(const QString& report)
{
    return ReportPrefix + report + ReportSuffix;
}

std::optional<QString> reportOf(const QString& value)
{
    // "Standard\STD_.ovt" passes these tests and gives an empty name; the size test keeps the
    // length handed to mid from going negative.
    if (!value.startsWith(ReportPrefix) || !value.endsWith(ReportSuffix)
        || value.size() < ReportPrefix.size() + ReportSuffix.size())
        return std::nullopt;
    // Example: "Standard\STD_All Calls.ovt" gives "All Calls".
    return value.mid(ReportPrefix.size(), value.size() - ReportPrefix.size() - ReportSuffix.size());
}

QString fileText(const ScheduledTask& task)
{
    // Each value is written as it stands, so an empty field still writes its key, as in "Site=".
    const QStringList lines = {
        QStringLiteral(";Orvane - Scheduled Report"),
        QStringLiteral(";"),
        QStringLiteral("[General]"),
        QStringLiteral("Report=") + reportValue(task.report),
        QStringLiteral("User=") + task.user,
        QStringLiteral("Output=") + task.output,
        QStringLiteral("OutputLocation=") + task.outputLocation,
        QStringLiteral("Account=") + task.account,
        QStringLiteral("Duration=") + task.duration,
        QStringLiteral("Date=") + task.date,
        QStringLiteral("Extension=") + task.extension,
        QStringLiteral("Site=") + task.site,
        QStringLiteral("TimeS=") + task.timeFrom,
        QStringLiteral("TimeF=") + task.timeTo,
    };
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool writeFile(const ScheduledTask& task, QString* error)
{
    const QString text = fileText(task);
    // A line break inside a value would add lines of its own to the file.
    if (text.count(QLatin1Char('\n')) != 14 || text.count(QLatin1Char('\r')) != 14) {
        *error = QStringLiteral("A value of the task holds a line break.");
        return false;
    }
    bool encoded = true;
    // encoded is cleared when some character has no form in the file's encoding.
    const QByteArray bytes = Ansi::fromUnicode(text, &encoded);
    if (!encoded) {
        *error = QStringLiteral("A value of the task holds a character that the task file cannot store.");
        return false;
    }
    // QSaveFile only replaces the named file when it is committed, which is what lets an earlier
    // task file survive a failed write.
    QSaveFile file(filePath(task.name));
    QString reason;
    if (!writeWhole(file, bytes, &reason)) {
        *error = QStringLiteral("The task file %1 cannot be written: %2").arg(file.fileName(), reason);
        return false;
    }
    return true;
}

ScheduledTask readFile(const QString& path)
{
    const auto value = [&path](const char* key) { return ReadIni(Section, QLatin1String(key), path); };
    ScheduledTask task;
    // The name comes from the file's name, not from a key: "Daily calls.ovr" gives "Daily calls",
    // and a file without the extension keeps its whole name.
    task.name = QFileInfo(path).fileName();
    if (task.name.endsWith(FileExtension))
        task.name.chop(FileExtension.size());
    // A Report value in any other form reads as an empty report rather than failing the read.
    task.report = reportOf(value("Report")).value_or(QString());
    task.user = value("User");
    task.output = value("Output");
    task.outputLocation = value("OutputLocation");
    task.account = value("Account");
    task.duration = value("Duration");
    task.date = value("Date");
    task.extension = value("Extension");
    task.site = value("Site");
    task.timeFrom = value("TimeS");
    task.timeTo = value("TimeF");
    return task;
}

Tasks::Task cronTask(const QString& name, Frequency frequency)
{
    // The program path is made absolute and cleaned, so the cron task does not depend on the
    // folder it starts in.
    const QString program = QDir::cleanPath(QDir(programFolder()).absoluteFilePath(QStringLiteral("orvane_reports")));
    Tasks::Task task;
    task.name = cronName(name);
    task.program = program;
    // The one argument is the task file's absolute path, from which the started program reads the
    // task's keys.
    task.arguments = {QDir::cleanPath(QFileInfo(filePath(name)).absoluteFilePath())};
    switch (frequency) {
    case Frequency::Hourly:
        task.schedule = Tasks::Schedule::Hourly;
        // Every frequency starts at 00:01; only Weekly and Monthly add a day.
        task.time = QTime(0, 1);
        break;
    case Frequency::Daily:
        task.schedule = Tasks::Schedule::Daily;
        task.time = QTime(0, 1);
        break;
    case Frequency::Weekly:
        task.schedule = Tasks::Schedule::Weekly;
        task.time = QTime(0, 1);
        task.dayOfWeek = 1;
        break;
    case Frequency::Monthly:
        task.schedule = Tasks::Schedule::Monthly;
        task.time = QTime(0, 1);
        task.dayOfMonth = 1;
        break;
    }
    // The task runs as the owner of the installation root, not as the user who saves it.
    task.user = Tasks::ownerOf(installationRoot());
    // ORVANE_REGISTRY is passed on only when it is set in this process.
    const QString registry = qEnvironmentVariable("ORVANE_REGISTRY");
    if (!registry.isEmpty())
        task.environment.append({QStringLiteral("ORVANE_REGISTRY"), registry});
    return task;
}

std::optional<Frequency> currentFrequency(const QString& name)
{
    const std::optional<Tasks::Task> task = Tasks::query(cronName(name));
    if (!task)
        return std::nullopt;
    switch (task->schedule) {
    case Tasks::Schedule::Hourly:
        return Frequency::Hourly;
    case Tasks::Schedule::Daily:
        return Frequency::Daily;
    case Tasks::Schedule::Weekly:
        return Frequency::Weekly;
    case Tasks::Schedule::Monthly:
        return Frequency::Monthly;
    }
    // Reached for a schedule that none of the four cases names; it reads as no frequency.
    return std::nullopt;
}

} // namespace ScheduledTasks

} // namespace Reports
