/*
 * Builds and writes the desktop entry files that start programs at logon, one per Run value name.
 * fileFor maps the name to a file in the autostart folder. execValue quotes each argument, doubles
 * % and escapes the line. contents wraps that line in the entry's keys. write saves the entry
 * through QSaveFile, and remove deletes it.
 */
#include "monitor/AutostartEntry.h"

#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/WriteError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace Monitor {

namespace AutostartEntry {

namespace {

// A text as a string value of a desktop entry.
QString escapedValue(const QString& text)
{
    // Backslash, newline, CR and tab become two-character escapes; every other character passes
    // through unchanged.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else
            out += c;
    }
    return out;
}

bool needsQuotes(const QString& argument)
{
    // An empty argument is quoted as well, so it still stands as an argument on the line.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

} // namespace

QString folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QString fileFor(const QString& valueName)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // Lowering first keeps capitals as letters: "Orvane Monitor" becomes "orvane monitor" and then
    // "orvane-monitor"; non-ASCII letters become "-".
    QString base = valueName.toLower().replace(others, QStringLiteral("-"));
    // Only an empty name gives an empty base, since any other name keeps at least one character or
    // "-".
    if (base.isEmpty())
        base = QStringLiteral("-");
    return QDir(folder()).filePath(base + QStringLiteral(".desktop"));
}

QString execValue(const QString& programPath, const QList<QPair<QString, QString>>& environment)
{
    // With variables the entry starts env, which sets them and runs the program.
    QStringList arguments;
    if (!environment.isEmpty())
        arguments.append(QStringLiteral("env"));
    for (const auto& [name, value] : environment)
        arguments.append(name + QLatin1Char('=') + value);
    arguments.append(programPath);
    for (QString& argument : arguments) {
        if (!needsQuotes(argument))
            continue;
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = quoted + QLatin1Char('"');
    }
    QString line = arguments.join(QLatin1Char(' '));
    // % is doubled after quoting because the Exec key reads % as the start of a field code.
    line.replace(QLatin1String("%"), QLatin1String("%%"));
    // The string-value escaping comes last, so a backslash in a path, already doubled by quoting,
    // ends up as four.
    return escapedValue(line);
}

QByteArray contents(const QString& valueName, const QString& programPath,
                    const QList<QPair<QString, QString>>& environment)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapedValue(valueName), execValue(programPath, environment));
    return text.toUtf8();
}

bool write(const QString& valueName, const QString& programPath, QString* error)
{
    const QString path = fileFor(valueName);
    QSaveFile file(path);
    if (!Folders::make(folder()) || !file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // The monitor started at logon reads the settings this one reads.
    file.write(contents(valueName, programPath, Registry::childEnvironment()));
    QString why;
    // QSaveFile writes to a temporary file, so nothing replaces the old entry until the commit
    // succeeds.
    if (!commitWritten(file, &why)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool remove(const QString& valueName)
{
    const QString path = fileFor(valueName);
    // A missing file counts as removed, so removing twice still returns true.
    return !QFile::exists(path) || QFile::remove(path);
}

} // namespace AutostartEntry

} // namespace Monitor
