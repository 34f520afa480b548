/*
 * Keeps scheduled tasks as cron entries, one file per task in cronFolder(), and reads them back.
 * entryText() validates a Task and builds its entry: a mark line naming the task, SHELL, one line
 * per environment variable, then one cron line whose command words are quoted by shellWord().
 * create(), remove() and exists() first ask holderOf() whose the file is, so a task only writes
 * over or deletes an entry whose mark names it. query() parses the cron line back, with
 * commandWords() undoing shellWord().
 */
#include "platform/Tasks.h"

#include "platform/SafeValues.h"
#include "platform/WriteError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace Tasks {

namespace {

const QString DefaultCronFolder = QStringLiteral("/etc/cron.d");
// The first line of every entry written; holderOf() and query() compare it with this prefix plus
// the exact task name, which tells apart tasks that share a file name.
const QString MarkPrefix = QStringLiteral("# Orvane scheduled task: ");
// Checked on the task name before blanks become underscores, so it bounds the file name as well.
constexpr int MaxNameLength = 100;

void setError(QString* error, const QString& text)
{
    // A null error pointer means the caller wants no message.
    if (error)
        *error = text;
}

// A word for /bin/sh: single-quoted, an inner quote closed, escaped and
// reopened. Cron turns an unescaped "%" of a command into a line break, so
// it is escaped for cron.
QString shellWord(const QString& word)
{
    QString quoted = word;
    // Example: it's 5% becomes 'it'\''s 5\%', which commandWords() turns back into it's 5%.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The words of a command as shellWord() writes them; nothing for other text.
std::optional<QStringList> commandWords(const QString& command)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (int i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (quoted) {
            if (c == QLatin1Char('\''))
                quoted = false;
            else if (c == QLatin1Char('\\') && command.mid(i + 1, 1) == QLatin1String("%"))
                word += command.at(++i);
            else
                word += c;
        } else if (c == QLatin1Char('\'')) {
            // Setting inWord here keeps an empty quoted word '' as an empty argument.
            quoted = inWord = true;
        } else if (c == QLatin1Char('\\') && command.mid(i + 1, 1) == QLatin1String("'")) {
            word += command.at(++i);
            inWord = true;
        } else if (c == QLatin1Char(' ')) {
            // A run of blanks adds no empty words, since inWord is false after the first blank.
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            // Outside quotes only a quote, the pair \' and a blank may appear; anything else is
            // not shellWord() output.
            return std::nullopt;
        }
    }
    // An unclosed quote is not shellWord() output either.
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.append(word);
    return words;
}

bool validate(const Task& task, QString* error)
{
    if (!fileNameFor(task.name)) {
        setError(error, QStringLiteral("The task name \"%1\" is not valid: use letters, digits, "
                                       "blanks, \"_\" and \"-\" (at most %2 characters).")
                            .arg(task.name)
                            .arg(MaxNameLength));
        return false;
    }
    // Checks run in order and only the first failing one is reported.
    if (const std::optional<QString> problem = SafeValues::programProblem(task.program)) {
        setError(error, *problem);
        return false;
    }
    for (const QString& argument : task.arguments) {
        if (SafeValues::hasControlCharacter(argument)) {
            setError(error, QStringLiteral("A program argument holds a control character."));
            return false;
        }
    }
    if (!task.time.isValid()) {
        setError(error, QStringLiteral("The task has no valid time of day."));
        return false;
    }
    // Weekly days are 1 for Monday to 7 for Sunday here; entryText() turns 7 into cron's 0.
    if (task.schedule == Schedule::Weekly && (task.dayOfWeek < 1 || task.dayOfWeek > 7)) {
        setError(error, QStringLiteral("The day of the week must be 1 (Monday) to 7 (Sunday)."));
        return false;
    }
    if (task.schedule == Schedule::Monthly && (task.dayOfMonth < 1 || task.dayOfMonth > 31)) {
        setError(error, QStringLiteral("The day of the month must be 1 to 31."));
        return false;
    }
    if (!SafeValues::isAccountName(task.user)) {
        setError(error, QStringLiteral("The account \"%1\" is not a valid user name.").arg(task.user));
        return false;
    }
    for (const auto& [name, value] : task.environment) {
        if (!SafeValues::isEnvironmentEntry(name, value)) {
            setError(error, QStringLiteral("The environment variable \"%1\" is not valid.").arg(name));
            return false;
        }
    }
    return true;
}

QString entryPath(const QString& fileName)
{
    return QDir(cronFolder()).filePath(fileName);
}

// Whose the entry file at path is: nobody's (missing), taskName's (its
// first line marks it so), another's, or unknown (it cannot be read).
enum class Holder {
    Missing,
    Task,
    Other,
    Unreadable
};

Holder holderOf(const QString& path, const QString& taskName)
{
    QFile file(path);
    if (!file.exists())
        return Holder::Missing;
    // A file that exists but cannot be opened is Unreadable, so callers refuse to touch it rather
    // than guess whose it is.
    if (!file.open(QIODevice::ReadOnly))
        return Holder::Unreadable;
    QString first = QString::fromUtf8(file.readLine());
    if (first.endsWith(QLatin1Char('\n')))
        first.chop(1);
    return first == MarkPrefix + taskName ? Holder::Task : Holder::Other;
}

} // namespace

QString cronFolder()
{
    // An empty ORVANE_CRON_DIR counts as unset.
    const QString folder = qEnvironmentVariable("ORVANE_CRON_DIR");
    return folder.isEmpty() ? DefaultCronFolder : folder;
}

std::optional<QString> fileNameFor(const QString& taskName)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9 _-]*$"));
    // The first character cannot be a blank and trimmed() rejects trailing ones: "Nightly backup"
    // becomes Nightly_backup, while " x" or "x " give nothing, and an empty name fails the
    // pattern. "Nightly backup" and "Nightly_backup" share one file name, which is why entries
    // carry a mark line.
    if (taskName.size() > MaxNameLength || taskName.trimmed() != taskName
        || !pattern.match(taskName).hasMatch())
        return std::nullopt;
    QString fileName = taskName;
    fileName.replace(QLatin1Char(' '), QLatin1Char('_'));
    return fileName;
}

QString ownerOf(const QString& path)
{
    return QFileInfo(path).owner();
}

std::optional<QString> entryText(const Task& task, QString* error)
{
    if (!validate(task, error))
        return std::nullopt;
    // query() relies on this order: mark, SHELL, environment lines, then the cron line last.
    QString text = MarkPrefix + task.name + QLatin1Char('\n');
    text += QStringLiteral("SHELL=/bin/sh\n");
    for (const auto& [name, value] : task.environment)
        text += name + QLatin1Char('=') + value + QLatin1Char('\n');
    QString hour = QString::number(task.time.hour());
    QString days = QStringLiteral("* * *");
    // Example: Weekly at 07:30 on day 7 for user svc gives "30 7 * * 0 svc" followed by the quoted
    // command; Hourly puts "*" in the hour field, so only the minute of time counts.
    if (task.schedule == Schedule::Hourly)
        hour = QStringLiteral("*");
    else if (task.schedule == Schedule::Weekly)
        days = QStringLiteral("* * %1").arg(task.dayOfWeek % 7);
    else if (task.schedule == Schedule::Monthly)
        days = QStringLiteral("%1 * *").arg(task.dayOfMonth);
    // Every word is quoted, so blanks in the program or an argument stay inside one word.
    QStringList command{shellWord(task.program)};
    for (const QString& argument : task.arguments)
        command.append(shellWord(argument));
    text += QStringLiteral("%1 %2 %3 %4 %5\n")
                .arg(task.time.minute())
                .arg(hour, days, task.user, command.join(QLatin1Char(' ')));
    return text;
}

bool create(const Task& task, QString* error)
{
    const std::optional<QString> text = entryText(task, error);
    if (!text)
        return false;
    // fileNameFor() cannot give nothing here: entryText() succeeded only after validate() accepted
    // the name.
    const QString path = entryPath(*fileNameFor(task.name));
    // An entry holding this task's mark is overwritten; one marked for another task with the same
    // file name, or one that cannot be read, is left alone.
    switch (holderOf(path, task.name)) {
    case Holder::Missing:
    case Holder::Task:
        break;
    case Holder::Other:
        setError(error, QStringLiteral("The task \"%1\" cannot be created: its entry %2 belongs to another task.").arg(task.name, path));
        return false;
    case Holder::Unreadable:
        setError(error, QStringLiteral("The task \"%1\" cannot be created: its entry %2 cannot be read.").arg(task.name, path));
        return false;
    }
    // Written whole and renamed into place, so cron never reads half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("The task \"%1\" cannot be created: %2").arg(task.name, file.errorString()));
        return false;
    }
    file.write(text->toUtf8());
    // cron reads only entries that no one but their owner may change.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    QString why;
    // On failure why holds the reason commitWritten() gives, and create reports it.
    if (!commitWritten(file, &why)) {
        setError(error, QStringLiteral("The task \"%1\" cannot be created: %2").arg(task.name, why));
        return false;
    }
    return true;
}

bool remove(const QString& taskName, QString* error)
{
    const std::optional<QString> fileName = fileNameFor(taskName);
    if (!fileName) {
        setError(error, QStringLiteral("The task name \"%1\" is not valid.").arg(taskName));
        return false;
    }
    QFile file(entryPath(*fileName));
    switch (holderOf(file.fileName(), taskName)) {
    case Holder::Missing:
    case Holder::Other:
        return true; // no entry of this task
    case Holder::Unreadable:
        setError(error, QStringLiteral("The task \"%1\" cannot be removed: its entry %2 cannot be read.").arg(taskName, file.fileName()));
        return false;
    case Holder::Task:
        break;
    }
    if (file.remove())
        return true;
    setError(error, QStringLiteral("The task \"%1\" cannot be removed: %2").arg(taskName, file.errorString()));
    return false;
}

bool exists(const QString& taskName)
{
    const std::optional<QString> fileName = fileNameFor(taskName);
    // An entry marked for another task with the same file name does not count.
    return fileName && holderOf(entryPath(*fileName), taskName) == Holder::Task;
}

std::optional<Task> query(const QString& taskName)
{
    const std::optional<QString> fileName = fileNameFor(taskName);
    if (!fileName)
        return std::nullopt;
    QFile file(entryPath(*fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // SkipEmptyParts drops the final line break, so lines.last() is the cron line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At least mark, SHELL and cron line are needed; the SHELL line's text is not checked.
    if (lines.size() < 3 || lines.first() != MarkPrefix + taskName)
        return std::nullopt;
    Task task;
    task.name = taskName;
    // Lines between SHELL and the cron line are environment entries, split at the first "=" so a
    // value may hold "="; a line with no name before "=" fails the query.
    for (int i = 2; i + 1 < lines.size(); ++i) {
        const qsizetype equals = lines[i].indexOf(QLatin1Char('='));
        if (equals <= 0)
            return std::nullopt;
        task.environment.append({lines[i].left(equals), lines[i].mid(equals + 1)});
    }
    // minute hour day-of-month month day-of-week user command
    const QStringList fields = lines.last().split(QLatin1Char(' '));
    if (fields.size() < 7)
        return std::nullopt;
    bool minuteOk = false;
    bool hourOk = true;
    const bool hourly = fields[1] == QLatin1String("*");
    // An hourly entry has no hour, so its time reads back as hour 0 with the entry's minute.
    task.time = QTime(hourly ? 0 : fields[1].toInt(&hourOk), fields[0].toInt(&minuteOk));
    if (!minuteOk || !hourOk || !task.time.isValid())
        return std::nullopt;
    // Monthly is tested before weekly; an entry with all day fields "*" is daily, and schedule
    // keeps the value a default-built Task has.
    if (hourly) {
        task.schedule = Schedule::Hourly;
    } else if (fields[2] != QLatin1String("*")) {
        task.schedule = Schedule::Monthly;
        task.dayOfMonth = fields[2].toInt();
    } else if (fields[4] != QLatin1String("*")) {
        task.schedule = Schedule::Weekly;
        // cron's 0 for Sunday reads back as 7, undoing entryText().
        task.dayOfWeek = fields[4].toInt() == 0 ? 7 : fields[4].toInt();
    }
    task.user = fields[5];
    // Blanks inside quoted words were split too; joining the fields from the seventh on with
    // single blanks restores the command, since split keeps empty parts.
    const std::optional<QStringList> words = commandWords(fields.mid(6).join(QLatin1Char(' ')));
    if (!words || words->isEmpty())
        return std::nullopt;
    task.program = words->first();
    task.arguments = words->mid(1);
    return task;
}

} // namespace Tasks
