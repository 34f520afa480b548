/*
 * Holds the designer window's logic as functions over DesignerValues, so it runs without widgets.
 * It covers which controls the rights show, the report list, a blank new report, loading a file's
 * values, turning the values into a definition to save or a request to run, and the checks before
 * saving. The output options act as a radio group: selectOutput sets exactly one of them and
 * enables only that option's list.
 */
#include "reports/reports/CustomReportsDesigner.h"

#include "reports/common/Session.h"
#include "shared/Rights.h"

namespace Reports {

namespace CustomReportsDesigner {

namespace {

enum class Output {
    Screen,
    Printer,
    Application
};

// An output option selected as a click selects it: the others cleared, the
// printer list enabled for the printer, the program list for a program.
void selectOutput(DesignerValues& v, Output output)
{
    v.screen = output == Output::Screen;
    v.printer = output == Output::Printer;
    v.application = output == Output::Application;
    v.printersEnabled = v.printer;
    v.programsEnabled = v.application;
}

// A key missing from the file leaves the option alone. True selects the option as a click would,
// clearing the others. False clears only this option and leaves the list enablement as it was.
void applyOutput(DesignerValues& v, const std::optional<bool>& read, Output output, bool& option)
{
    if (!read)
        return;
    if (*read)
        selectOutput(v, output);
    else
        option = false;
}

} // namespace

Shown shownFor(const Rights& rights)
{
    Shown shown;
    shown.newReportEntry = rights.HasRight(Right::CustomAddNew);
    shown.deleteButton = rights.HasRight(Right::CustomDelete);
    // Saving and editing the column list share the CustomSave right.
    shown.saveButton = shown.columnListEnabled = rights.HasRight(Right::CustomSave);
    shown.outputFrame = rights.HasRight(Right::CustomDestination);
    return shown;
}

QStringList reportList(const Rights& rights, const QString& folder)
{
    QStringList list;
    if (rights.HasRight(Right::CustomAddNew))
        list << CustomReportFiles::NewReportEntry;
    // The new-report entry, when allowed, comes before the file names, which keep the order
    // names() gives.
    return list + CustomReportFiles::names(folder);
}

void newReport(DesignerValues& v)
{
    // The name is always "New Report 1", and the printer and program choices are kept.
    v.name = QStringLiteral("New Report 1");
    v.columns = {};
    v.account.clear();
    v.duration.clear();
    v.startDate.clear();
    v.endDate.clear();
    v.extension.clear();
    v.greater = v.less = false;
    v.startTick = v.endTick = false;
    selectOutput(v, Output::Screen);
}

void applyDefinition(DesignerValues& v, const CustomReportFileValues& file, const QStringList& programEntries)
{
    v.account = file.account;
    v.duration = file.duration;
    // A true Greater or Less clears the other. When the file sets both, Less wins because it is
    // applied second. A missing value keeps the current choice.
    if (file.greater) {
        v.greater = *file.greater;
        if (v.greater)
            v.less = false;
    }
    if (file.less) {
        v.less = *file.less;
        if (v.less)
            v.greater = false;
    }
    v.startDate = file.startDate;
    // The date ticks are switched on when a date is read, but never switched off here.
    if (!v.startDate.isEmpty())
        v.startTick = true;
    v.endDate = file.endDate;
    if (!v.endDate.isEmpty())
        v.endTick = true;
    v.extension = file.extension;

    // The options are applied in this order, so when the file sets more than one output to true,
    // the last of Screen, Printer and Application is the one selected.
    applyOutput(v, file.screen, Output::Screen, v.screen);
    applyOutput(v, file.printer, Output::Printer, v.printer);
    applyOutput(v, file.application, Output::Application, v.application);
    // The program is taken from the list entry that matches AppName in any letter case, in the
    // list's own spelling. With no match, the current choice stays.
    for (const QString& entry : programEntries) {
        if (entry.compare(file.appName, Qt::CaseInsensitive) == 0) {
            v.program = entry;
            break;
        }
    }

    // Columns missing from the file keep their current ticks.
    for (int i = 0; i < CustomColumnCount; ++i) {
        if (file.columns[i])
            v.columns[i] = *file.columns[i];
    }
}

CustomReportDefinition definitionOf(const DesignerValues& v)
{
    CustomReportDefinition d;
    d.columns = v.columns;
    d.account = v.account;
    d.duration = v.duration;
    d.greater = v.greater;
    d.less = v.less;
    d.startDate = v.startDate;
    d.endDate = v.endDate;
    d.extension = v.extension;
    d.screen = v.screen;
    d.printer = v.printer;
    d.application = v.application;
    d.appName = v.program;
    return d;
}

std::optional<QString> saveRefusal(const Rights& rights, const QString& name, const QStringList& listed)
{
    // The checks run in this order, so a user without the save right always gets
    // NoSaveRightMessage. A name not among the listed ones, compared with letter case, counts as
    // new and needs CustomAddNew.
    if (!rights.HasRight(Right::CustomSave))
        return NoSaveRightMessage;
    if (CustomReportFiles::refusesName(name))
        return CustomReportFiles::RefusedNameMessage;
    if (!listed.contains(name) && !rights.HasRight(Right::CustomAddNew))
        return NoAddRightMessage;
    return std::nullopt;
}

CustomReportRequest requestOf(const DesignerValues& v, const Session& session)
{
    CustomReportRequest r;
    r.reportName = v.name;
    r.columns = v.columns;
    r.account = v.account;
    r.duration = v.duration;
    r.greater = v.greater;
    r.less = v.less;
    r.startDate = v.startDate;
    r.endDate = v.endDate;
    r.extension = paddedExtension(v.extension);
    // Without the destination right the report always goes to the screen. Otherwise Screen,
    // Printer and Application are tried in that order, and when none is selected there is no
    // output, which leaves an HTML file.
    if (!session.AccessRights.HasRight(Right::CustomDestination) || v.screen)
        r.output = ReportOutput::Screen;
    else if (v.printer)
        r.output = ReportOutput::Printer;
    else if (v.application)
        r.output = ReportOutput::External;
    else
        r.output = std::nullopt;
    r.printer = v.printerName;
    r.program = v.program;
    r.user = session.LoggedInUser;
    r.docsLocation = session.DocsLocation;
    return r;
}

} // namespace CustomReportsDesigner

} // namespace Reports
