/*
 * Turns the command line into a StartMode. A task file is tested before Backup, and any other text
 * yields Nothing.
 */
#include "reports/shell/StartMode.h"

namespace Reports {

QString argumentText(const QStringList& arguments)
{
    return arguments.mid(1).join(QLatin1Char(' '));
}

QString taskPathOf(const QString& argumentText)
{
    qsizetype start = 0;
    while (start < argumentText.size() && argumentText.at(start) == QLatin1Char(' '))
        ++start;
    QString path = argumentText.mid(start);
    if (path.startsWith(QLatin1Char('"'))) {
        // The last character is dropped without testing it; for example, "a b.ovr" in quotes
        // becomes a b.ovr.
        path.chop(1);
        path.remove(0, 1);
    }
    return path;
}

StartMode decideStartMode(const QString& argumentText)
{
    if (argumentText.isEmpty())
        return {StartMode::Kind::Interactive, {}};
    const QString taskPath = taskPathOf(argumentText);
    if (taskPath.endsWith(QLatin1String(".ovr"), Qt::CaseSensitive))
        return {StartMode::Kind::ScheduledReport, taskPath};
    // This compares the whole argument text, so leading blanks make it Nothing.
    if (argumentText == QLatin1String("Backup") || argumentText == QLatin1String("\"Backup\""))
        return {StartMode::Kind::Backup, {}};
    return {StartMode::Kind::Nothing, {}};
}

} // namespace Reports
