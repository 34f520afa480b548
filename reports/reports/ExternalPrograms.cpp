/*
 * Decides which external programs a CSV report can be handed to, and builds and starts their
 * command lines. The Entries table drives both halves. listed() keeps an entry when its key is
 * empty, when its machine registry value reads non-empty, or when the entry is flagged and a
 * spreadsheet program is found. commandLine() looks an entry up by name and turns its Opener into
 * a program plus arguments, with the CSV path last. start() splits that command into program and
 * arguments, launches it detached, and writes an error text when it cannot.
 */
#include "reports/reports/ExternalPrograms.h"

#include "platform/Process.h"
#include "shared/Settings.h"
#include "shared/modReg.h"

#include <QProcess>
#include <QStandardPaths>

namespace Reports {

namespace {

// How an entry opens the file: Calc through calcProgram() plus a fixed import filter, TextEditor
// through the TextEditor setting or xdg-open.
enum class Opener {
    Calc,
    TextEditor
};

struct Entry {
    const char* name;
    const char* key; // HKLM key whose value lists the entry; empty for always
    const char* value;
    Opener opener;
    // When set, the entry is listed whenever calcProgram() finds a program, even if its registry
    // value reads empty.
    bool alsoWhenCalcInstalled;
};

// In the order the list shows them.
const Entry Entries[] = {
    {"Microsoft Excel 2010", "Software\\Microsoft\\Office\\14.0\\Excel\\Installroot", "Path", Opener::Calc, false},
    {"Microsoft Excel 2007", "Software\\Microsoft\\Office\\12.0\\Excel\\Installroot", "Path", Opener::Calc, false},
    {"Microsoft Excel 2003", "Software\\Microsoft\\Office\\11.0\\Excel\\Installroot", "Path", Opener::Calc, false},
    {"Microsoft Excel 2000", "Software\\Microsoft\\Office\\9.0\\Excel\\Installroot", "Path", Opener::Calc, false},
    {"Notaline V3", "Software\\Tessivar Software\\Notaline\\Settings", "Install Folder", Opener::TextEditor, false},
    {"OpenOffice.org 3.0 Calc", "Software\\OpenOffice.org\\OpenOffice.org\\3.0", "Path", Opener::Calc, true},
    {"OpenOffice.org 2.0 Calc", "Software\\OpenOffice.org\\UNO", "OpenOffice.org 2.0", Opener::Calc, false},
    {"Microsoft Notepad", "", "", Opener::TextEditor, false},
};

// Reads a string value under HKLM; if result stays an invalid QVariant, toString() gives an empty
// string, which listed() counts as absent.
QString machineValue(const char* key, const char* value)
{
    QVariant result;
    fReadValue(QStringLiteral("HKLM"), QString::fromLatin1(key), QString::fromLatin1(value), QStringLiteral("S"),
               QString(), result);
    return result.toString();
}

// LibreOffice Calc: localc, else soffice --calc.
QStringList calcProgram()
{
    // findExecutable searches PATH on every call; a found localc is preferred and needs no extra
    // argument.
    const QString localc = QStandardPaths::findExecutable(QStringLiteral("localc"));
    if (!localc.isEmpty())
        return {localc};
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!soffice.isEmpty())
        return {soffice, QStringLiteral("--calc")};
    // Empty means no spreadsheet program was found: Calc entries then yield an empty command, and
    // flagged entries are not listed on that ground.
    return {};
}

// Linear search by display name ignoring case; the first match wins, so names must stay distinct
// regardless of case.
const Entry* find(const QString& name)
{
    for (const Entry& entry : Entries) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

namespace ExternalPrograms {

QStringList listed()
{
    QStringList entries;
    // Looked up once before the loop so that each flagged entry does not repeat the PATH search.
    const bool calcInstalled = !calcProgram().isEmpty();
    for (const Entry& entry : Entries) {
        // An empty key marks an entry offered unconditionally; it is tested first, so no registry
        // read is made for it.
        const bool always = QLatin1String(entry.key).isEmpty();
        if (always || !machineValue(entry.key, entry.value).isEmpty() || (entry.alsoWhenCalcInstalled && calcInstalled))
            entries << QString::fromLatin1(entry.name);
    }
    return entries;
}

QStringList commandLine(const QString& name, const QString& csvPath)
{
    const Entry* entry = find(name);
    if (!entry)
        return {};
    QStringList command;
    if (entry->opener == Opener::Calc) {
        command = calcProgram();
        if (command.isEmpty())
            return {};
        // Comma-separated, double quotes, Windows-1252, from line 1: no import dialog.
        command << QStringLiteral("--infilter=Text - txt - csv (StarCalc):44,34,1,1");
    } else {
        const QString editor = Settings::text(Setting::TextEditor).trimmed();
        // A setting that carries arguments keeps them, split by Process::splitCommandLine; the
        // file is appended after them.
        command = editor.isEmpty() ? QStringList{QStringLiteral("xdg-open")} : Process::splitCommandLine(editor);
        if (command.isEmpty())
            return {};
    }
    // The first word is resolved through PATH; if it cannot be found, the whole command is empty
    // and start() reports failure instead of launching.
    const QString program = QStandardPaths::findExecutable(command.first());
    if (program.isEmpty())
        return {};
    command[0] = program;
    // The path is a single list element, so spaces in it need no quoting.
    command << csvPath;
    return command;
}

bool start(const QString& entry, const QString& csvPath, QString* error)
{
    QStringList command = commandLine(entry, csvPath);
    if (!command.isEmpty()) {
        // takeFirst removes the program so the rest of the list are its arguments; startDetached
        // does not wait for the child.
        const QString program = command.takeFirst();
        if (QProcess::startDetached(program, command))
            return true;
    }
    // Reached both when no command line could be built and when the launch failed; a null error
    // pointer skips the message.
    if (error)
        *error = QStringLiteral("%1 could not be started. The report is in %2.").arg(entry, csvPath);
    return false;
}

} // namespace ExternalPrograms

} // namespace Reports
