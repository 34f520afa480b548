/*
 * Reads a preset report definition, an INI file found by name in a report folder, into a
 * PresetDefinition. read finds the path through fileOf and hands it to readFile. readFile fetches
 * each key with ReadIni and turns its text into switches through truthValue or the stricter
 * isTrue, so one key can give different answers to the window and to the query.
 */
#include "reports/reports/PresetDefinition.h"

#include "reports/common/ProgramValues.h"
#include "shared/Modini.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace Reports {

namespace {

const QString DataSection = QStringLiteral("Data");
const QString OptionsSection = QStringLiteral("Options");

// Exact match without trimming: " True" or "1" gives false here, though truthValue accepts both.
bool isTrue(const QString& text)
{
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Trims, then tries the two words, then a number: " 0.0 " gives false, "-2" gives true, and "yes"
// or empty text gives nothing.
std::optional<bool> truthValue(const QString& text)
{
    const QString value = text.trimmed();
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

// The Sum switch is tested too, because sum keeps its old text only when readFile read it with Sum
// on.
bool PresetDefinition::countsByNumber() const
{
    return flags.Sum && sum.compare(QLatin1String("DestNumC"), Qt::CaseInsensitive) == 0;
}

QString PresetDefinition::standardFolder()
{
    return subFolder(programFolder(), QStringLiteral("Reports/Standard"));
}

QStringList PresetDefinition::catalogue(const QString& folder)
{
    QStringList names;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.ovt")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // Names no longer than the four-character prefix plus the extension are skipped:
        // "STD_.ovt" has 8 characters and gives no name, while "STD_All Calls.ovt" gives "All
        // Calls".
        if (file.size() > 8)
            names.append(file.mid(4, file.size() - 8));
    }
    return names;
}

std::optional<QString> PresetDefinition::fileOf(const QString& folder, const QString& name)
{
    const QString wanted = QStringLiteral("STD_") + name + QStringLiteral(".ovt");
    // Every file is listed and compared without case, so "std_x.OVT" matches the name x. Among
    // files that differ only in case, the first in name order wins.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(file);
    }
    return std::nullopt;
}

std::optional<PresetDefinition> PresetDefinition::read(const QString& folder, const QString& name, QString* error)
{
    const std::optional<QString> file = fileOf(folder, name);
    // A file that is found but cannot be read gets the same not-found message, which names the
    // folder.
    if (!file || !QFileInfo(*file).isReadable()) {
        if (error)
            *error = QStringLiteral("The report definition of \"%1\" cannot be found in %2.").arg(name, folder);
        return std::nullopt;
    }
    return readFile(*file, name, error);
}

std::optional<PresetDefinition> PresetDefinition::readFile(const QString& path, const QString& name, QString* error)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        if (error)
            *error = QStringLiteral("The report definition %1 cannot be read.").arg(path);
        return std::nullopt;
    }
    PresetDefinition definition;
    definition.name = name;
    definition.path = path;
    const auto data = [&](const char* key) { return ReadIni(DataSection, QLatin1String(key), path); };
    const auto option = [&](const char* key) { return ReadIni(OptionsSection, QLatin1String(key), path); };
    // A key whose text is empty or not a truth value turns its switch off.
    const auto flag = [](const QString& text) { return truthValue(text).value_or(false); };

    ReportDataFlags& f = definition.flags;
    f.Date = flag(data("Date"));
    f.Time = flag(data("Time"));
    f.Duration = flag(data("Duration"));
    f.Extension = flag(data("Extension"));
    f.Name = flag(data("Name"));
    f.NumRings = flag(data("NumRings"));
    f.OrigNum = flag(data("OrigNum"));
    f.DestNum = flag(data("DestNum"));
    f.Internal = flag(data("Internal"));
    f.Error = flag(data("Error"));
    f.Supervision = flag(data("Supervision"));
    f.Speedcall = flag(data("Speedcall"));
    f.Forward = flag(data("Forward"));
    f.Trunk = flag(data("Trunk"));
    f.Account = flag(data("Account"));
    f.Area = flag(data("Area"));
    f.Site = flag(data("Site"));
    f.Sum = flag(data("Sum"));
    f.Cost = flag(option("Cost"));
    f.Hours = flag(option("Hours"));

    const QString date = option("Date");
    const QString duration = option("Duration");
    const QString extension = option("Extension");
    const QString account = option("Account");
    const QString site = option("Site");
    const QString group = option("Group");
    const QString time = option("Time");
    // The offers switches need the exact word True, but the filter switches below take any truth
    // value: Extension=1 sets extensionFilter and leaves the box unoffered.
    definition.offersDate = isTrue(date);
    definition.offersDuration = isTrue(duration);
    definition.offersExtension = isTrue(extension);
    definition.offersAccount = isTrue(account);
    definition.offersSite = isTrue(site);
    definition.offersGroup = isTrue(group);
    definition.offersTime = isTrue(time);
    definition.extensionFilter = flag(extension);
    definition.accountFilter = flag(account);
    definition.siteFilter = flag(site);
    definition.groupFilter = flag(group);
    // These default the other way: an empty DestNum leaves the DestNum column switch off but keeps
    // destNumTest on.
    definition.destNumTest = truthValue(data("DestNum")).value_or(true);
    definition.origNumTest = truthValue(data("OrigNum")).value_or(true);

    definition.title = option("Title");
    // With Sum off, sum stays empty, so countsByNumber is false whatever the file holds.
    if (f.Sum)
        definition.sum = option("Sum");
    definition.where = option("Where");
    bool ok = false;
    // Top must be a whole number in the 16-bit signed range, else top keeps 0: "40000" or "ten"
    // gives 0, and "-5" gives -5.
    const int top = option("Top").trimmed().toInt(&ok);
    if (ok && top >= std::numeric_limits<qint16>::min() && top <= std::numeric_limits<qint16>::max())
        definition.top = top;
    return definition;
}

} // namespace Reports
