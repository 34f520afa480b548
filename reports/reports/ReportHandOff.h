#pragma once

#include "reports/reports/PresetReportRequest.h"
#include "reports/reports/ReportPages.h"
#include "reports/reports/ReportWindowParts.h"

#include <QString>

#include <functional>
#include <optional>

class QPrinter;

namespace Reports {

struct Session;

// A finished report file of a run and where its rows lie.
struct FinishedReport {
    QString file;      // "rpt.tmp" in runFolder
    QString runFolder; // the run's own folder, held while a viewer or a program reads from it
    ReportLayout layout;
};

// How the report windows hand a finished report to where it goes: the
// viewer, an installed printer or a program of the program table.
namespace ReportHandOff {

// Before a run: the message for an output that lacks its choice ("Please
// choose a printer.", "Please choose a program."); nothing when it may run.
std::optional<QString> missingChoice(ReportOutput output, const QString& printer, const QString& program);

// Hands the report over and unloads the body's window. On screen the
// viewer shows it and the main window is hidden; on a printer (found by
// name, letter case ignored) it is printed as a job on the window's wait
// panel, which follows the pages and whose Cancel stops the print (the
// window then stays), and the file deleted in either case; for a program it is renamed
// "rpt.csv" and the program started on it. When the printer is not
// installed, printing fails or the program cannot be started, the body
// refuses with the message and the window stays loaded.
void handOver(const ReportWindowBody& body, Session& session, ReportOutput output, const FinishedReport& report,
              const QString& printer, const QString& program);

// How a printer is found by the name chosen: true with printer set to it.
// The default looks among the installed printers; tests put their own.
using PrinterLookup = std::function<bool(const QString& wanted, QPrinter& printer)>;
void setPrinterLookup(PrinterLookup lookup);

} // namespace ReportHandOff

} // namespace Reports
