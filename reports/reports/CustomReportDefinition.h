#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Reports {

// The columns a custom report can show, in the designer's list order. A new
// column goes above Count, with its row in the column table (ReportColumns),
// which the build holds to this list.
enum class CustomColumn {
    ExtensionName,
    Date,
    Time,
    Duration,
    ExtensionNumber,
    Rings,
    OriginalNumber,
    DestinationNumber,
    InternalCall,
    Speedcall,
    Forwarded,
    TrunkCall,
    AccountCode,

    Count
};
constexpr int CustomColumnCount = int(CustomColumn::Count);
using CustomColumns = std::array<bool, CustomColumnCount>;

// A column's entry in the designer's list ("Extension Name"), its key in the
// definition file's "[Data]" section ("ExtName") and its report header label
// ("Name:"), as the column table (ReportColumns) names them.
struct CustomColumnNames {
    QString entry;
    QString key;
    QString label;
};
const CustomColumnNames& customColumn(int index);

// A custom report layout as a file keeps it: the column ticks, the filter
// texts and choices, and where the output goes. The name is the file's.
struct CustomReportDefinition {
    CustomColumns columns{};
    QString account;          // [Options] Account
    QString duration;         // Duration, "00:01:00" style
    bool greater = false;     // Greater
    bool less = false;        // Less
    QString startDate;        // SDate
    QString endDate;          // EDate
    QString extension;        // Extension
    bool screen = false;      // [Destination] Screen
    bool printer = false;     // Printer
    bool application = false; // Application
    QString appName;          // AppName: a program list entry, or empty

    // The file's 31 lines: banner, "[Data]", "[Options]" and "[Destination]"
    // with their keys in order, Booleans "True"/"False", values as they
    // stand; Windows-1252 with CR LF line ends.
    QByteArray fileText() const;
};

// What reading a definition file gives, key by key. Texts are empty when the
// file, section or key is missing and hold at most 254 characters; a Boolean
// is nothing when missing or not readable as one ("True"/"False" in any
// letter case, or a number: 0 false, any other true).
struct CustomReportFileValues {
    std::array<std::optional<bool>, CustomColumnCount> columns;
    QString account;
    QString duration;
    std::optional<bool> greater;
    std::optional<bool> less;
    QString startDate;
    QString endDate;
    QString extension;
    std::optional<bool> screen;
    std::optional<bool> printer;
    std::optional<bool> application;
    QString appName;
};

// The custom report definition files: "CST_<name>.ovt" in the "Reports"
// folder of the reports location.
//
//   const QString folder = CustomReportFiles::folder(session.ReportsLocation);
//   QString error;
//   if (CustomReportFiles::refusesName(name)) show(CustomReportFiles::RefusedNameMessage);
//   else if (!CustomReportFiles::save(folder, name, definition, &error)) show(error);
//   const CustomReportFileValues values = CustomReportFiles::load(folder, name);
namespace CustomReportFiles {

inline const QString NewReportEntry = QStringLiteral("<Create New Report>");
inline const QString RefusedNameMessage =
    QStringLiteral("This report name cannot be used. Please enter another name.");

QString folder(const QString& reportsLocation);
QString path(const QString& folder, const QString& name);

// The names the designer lists: every "*.ovt" file of the folder by name,
// less its first four and last four characters (so "CST_.ovt" is an empty
// name); shorter file names are left out. Empty for a missing folder.
QStringList names(const QString& folder);

// A name that cannot become a file name of the folder: one holding "/", "\"
// or a control character, or the new-report entry in any letter case.
bool refusesName(const QString& name);

// Writes the definition to a new file beside its place and renames it over
// any earlier one, so a failed save leaves the earlier file as it was. False
// with the reason in *error.
bool save(const QString& folder, const QString& name, const CustomReportDefinition& definition, QString* error);

CustomReportFileValues load(const QString& folder, const QString& name);

} // namespace CustomReportFiles

} // namespace Reports
