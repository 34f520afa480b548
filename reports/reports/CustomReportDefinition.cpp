/*
 * Turns a custom report layout into the text of its definition file, reads such a file back, and
 * manages where those files live. fileText builds every line in memory and encodes them all at the
 * end. save checks the name with refusesName before handing that text to writeWhole. load reads
 * each key on its own through ReadIni on the same path, so a saved file and a loaded one meet only
 * through the section and key names used here. names and path both work on the "CST_<name>.ovt"
 * pattern that the designer lists and opens.
 */
#include "reports/reports/CustomReportDefinition.h"

#include "platform/Ansi.h"
#include "platform/WriteError.h"
#include "reports/common/ProgramValues.h"
#include "reports/reports/PresetDefinition.h"
#include "reports/reports/ReportColumns.h"
#include "shared/Modini.h"

#include <QDir>
#include <QSaveFile>

namespace Reports {

namespace {

// The first line of every file written; load never reads it back.
const QString Banner = QStringLiteral("Orvane Reports Tool - Custom Report - V1.0");
const QString Data = QStringLiteral("Data");
const QString Options = QStringLiteral("Options");
const QString Destination = QStringLiteral("Destination");

// Booleans are written with a capital first letter, a form the reading rules of
// CustomReportFileValues accept.
QString boolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString key(const QString& name, const QString& value)
{
    return name + QLatin1Char('=') + value;
}

} // namespace

QByteArray CustomReportDefinition::fileText() const
{
    QStringList lines = {Banner, QString(), QStringLiteral("[Data]")};
    // Column keys are written in CustomColumn order, so the [Data] section follows the designer's
    // list order.
    for (int i = 0; i < CustomColumnCount; ++i)
        lines << key(customColumn(i).key, boolean(columns[i]));
    lines << QString() << QStringLiteral("[Options]") << key(QStringLiteral("Account"), account)
          << key(QStringLiteral("Duration"), duration) << key(QStringLiteral("Greater"), boolean(greater))
          << key(QStringLiteral("Less"), boolean(less)) << key(QStringLiteral("SDate"), startDate)
          << key(QStringLiteral("EDate"), endDate) << key(QStringLiteral("Extension"), extension) << QString()
          << QStringLiteral("[Destination]") << key(QStringLiteral("Screen"), boolean(screen))
          << key(QStringLiteral("Printer"), boolean(printer))
          << key(QStringLiteral("Application"), boolean(application)) << key(QStringLiteral("AppName"), appName);
    QByteArray text;
    // Every line, the blank ones included, is encoded and ended with CR LF, so the text also ends
    // with CR LF after the AppName line.
    for (const QString& line : lines)
        text += Ansi::fromUnicode(line) + "\r\n";
    return text;
}

namespace CustomReportFiles {

QString folder(const QString& reportsLocation)
{
    return subFolder(reportsLocation, QStringLiteral("Reports"));
}

QString path(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(QStringLiteral("CST_") + name + QStringLiteral(".ovt"));
}

QStringList names(const QString& folder)
{
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.ovt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        // A file name of at least eight characters keeps what lies between a four-character prefix
        // and the four-character extension: "CST_Sales.ovt" gives "Sales". The prefix itself is
        // not compared.
        if (file.size() >= 8)
            names.append(file.mid(4, file.size() - 8));
    }
    return names;
}

bool refusesName(const QString& name)
{
    // The new-report entry is refused in any letter case, so "<create new report>" cannot become a
    // saved name either.
    if (name.compare(NewReportEntry, Qt::CaseInsensitive) == 0)
        return true;
    for (const QChar c : name) {
        // Other_Control covers the C0 and C1 control characters, such as tab or line feed.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool save(const QString& folder, const QString& name, const CustomReportDefinition& definition, QString* error)
{
    // The name is checked here as well as by callers, so a refused name never reaches the file
    // system. *error is set only when false is returned.
    if (refusesName(name)) {
        *error = RefusedNameMessage;
        return false;
    }
    QSaveFile file(path(folder, name));
    const QByteArray text = definition.fileText();
    QString reason;
    if (!writeWhole(file, text, &reason)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), reason);
        return false;
    }
    return true;
}

CustomReportFileValues load(const QString& folder, const QString& name)
{
    const QString file = path(folder, name);
    // Both lambdas capture file by reference and look up one key per call, so each value is read
    // on its own.
    const auto text = [&](const QString& section, const char* key) {
        return ReadIni(section, QLatin1String(key), file);
    };
    const auto flag = [&](const QString& section, const char* key) { return truthValue(text(section, key)); };
    CustomReportFileValues v;
    v.account = text(Options, "Account");
    v.duration = text(Options, "Duration");
    v.greater = flag(Options, "Greater");
    v.less = flag(Options, "Less");
    v.startDate = text(Options, "SDate");
    v.endDate = text(Options, "EDate");
    v.extension = text(Options, "Extension");
    v.screen = flag(Destination, "Screen");
    v.printer = flag(Destination, "Printer");
    v.application = flag(Destination, "Application");
    v.appName = text(Destination, "Appname");
    // Each column is read by its own [Data] key. A missing or unreadable key stays nothing, which
    // applyDefinition treats as "keep the current tick".
    for (int i = 0; i < CustomColumnCount; ++i)
        v.columns[i] = truthValue(ReadIni(Data, customColumn(i).key, file));
    return v;
}

} // namespace CustomReportFiles

} // namespace Reports
