#pragma once

#include "reports/reports/CustomReportDefinition.h"
#include "reports/reports/CustomReportRequest.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

class Rights;
struct Session;

// What the custom report designer's controls hold.
struct DesignerValues {
    QString name;                 // Text6
    CustomColumns columns{};      // the ticks of List1
    QString account;              // Text1
    QString duration;             // Text2
    bool greater = false;         // Option4 "Greater Than"
    bool less = false;            // Option5 "Less Than"
    bool startTick = false;       // Check1 "Start Date"
    QString startDate;            // Text3
    bool endTick = false;         // Check2 "End Date"
    QString endDate;              // Text4
    QString extension;            // Text5
    bool screen = true;           // Option1 "On Screen"
    bool printer = false;         // Option2 "To Printer"
    bool application = false;     // Option3 "In External Application"
    bool printersEnabled = false; // Combo1
    bool programsEnabled = false; // Combo2
    QString printerName;          // Combo1's choice
    QString program;              // Combo2's choice

    bool operator==(const DesignerValues&) const = default;
};

// The custom report designer's logic, without the window.
namespace CustomReportsDesigner {

// What the rights show when the window loads.
struct Shown {
    bool newReportEntry = false;    // "<Create New Report>" first in the report list
    bool deleteButton = false;      // Command8
    bool saveButton = false;        // Command7
    bool columnListEnabled = false; // List1
    bool outputFrame = false;       // Frame1
    bool operator==(const Shown&) const = default;
};
Shown shownFor(const Rights& rights);

// The report list: "<Create New Report>" first when the rights allow new
// reports, then the definitions of the folder by name.
QStringList reportList(const Rights& rights, const QString& folder);

// A new report: "New Report 1", no column ticked, no filter, "On Screen".
// The printer and program choices stay as they were.
void newReport(DesignerValues& values);

// A definition file's values applied: texts as read; a Boolean that was read
// sets its control (an option button selected as a click would, the lists
// following the output choice; cleared alone otherwise); an unreadable one
// leaves it; the date check boxes are ticked for a date, never unticked; the
// program is chosen when it is one of programEntries (letter case ignored).
void applyDefinition(DesignerValues& values, const CustomReportFileValues& file, const QStringList& programEntries);

// What a save writes.
CustomReportDefinition definitionOf(const DesignerValues& values);

// Why a save is refused, as the message to show; nothing when it may go on.
// Needs the save right, and the add right for a name not in the list; the
// name must be one a file can take.
std::optional<QString> saveRefusal(const Rights& rights, const QString& name, const QStringList& listed);
inline const QString NoSaveRightMessage = QStringLiteral("You do not have the right to save custom reports.");
inline const QString NoAddRightMessage = QStringLiteral("You do not have the right to add new custom reports.");

// The run's request from the controls as they stand. Without the
// destination right the report goes to the screen; with it, to the first
// output option selected (none: nothing).
CustomReportRequest requestOf(const DesignerValues& values, const Session& session);

} // namespace CustomReportsDesigner

} // namespace Reports
