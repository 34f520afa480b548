#pragma once

#include "reports/reports/PresetReportRequest.h"
#include "reports/reports/ReportPages.h"

#include <QString>

#include <optional>

class QWidget;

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

// Hands the report over and unloads window. On screen the viewer shows it and
// the main window is hidden; on a printer (found by name, letter case
// ignored) it is printed and the file deleted; for a program it is renamed
// "rpt.csv" and the program started on it. False with the message to show
// when the printer is not installed, printing fails or the program cannot be
// started: the window then stays loaded.
bool handOver(QWidget* window, Session& session, ReportOutput output, const FinishedReport& report,
              const QString& printer, const QString& program, QString* error);

} // namespace ReportHandOff

} // namespace Reports
