/*
 * Sends a finished report to the viewer, a printer or an external program, as the report window
 * chose. handOver takes one of three paths. The printer path finds the printer through a
 * replaceable lookup, opens only the report's first pages and leaves the rest to the body's print
 * job, whose end deletes the file. A failure on the printer or program path goes to body.refuse
 * and leaves the window loaded.
 */
#include "reports/reports/ReportHandOff.h"

#include "platform/gui/Forms.h"
#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/ExternalPrograms.h"
#include "reports/reports/Form8.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>
#include <utility>

namespace Reports {

namespace {

void toScreen(QWidget* window, Session& session, const FinishedReport& report)
{
    Form8* viewer = showWindow<Form8>(session);
    viewer->showReport(report.file, report.runFolder, report.layout);
    // The main form hidden follows the session's UseStatsMainForm: Form18 when it is set, else
    // Form1.
    const bool stats = session.UseStatsMainForm;
    Forms::Unload(window);
    Forms::Hide(stats ? QStringLiteral("Form18") : QStringLiteral("Form1"));
}

ReportHandOff::PrinterLookup& printerLookup()
{
    // A function-local static that stays empty until setPrinterLookup sets one; while it is empty,
    // installedPrinter is used.
    static ReportHandOff::PrinterLookup current;
    return current;
}

bool installedPrinter(const QString& wanted, QPrinter& printer)
{
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            // Takes the name as the system spells it, so "office printer" selects "Office
            // Printer".
            printer.setPrinterName(name);
            return true;
        }
    }
    return false;
}

// The rows are indexed and the pages printed on a worker, so the window
// answers and shows the pages done whatever the report's length.
void toPrinter(const ReportWindowBody& body, const FinishedReport& report, const QString& wanted)
{
    // Held by a shared pointer because it is handed to body.print, whose job goes on after this
    // function returns.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    const bool found = printerLookup() ? printerLookup()(wanted, *printer) : installedPrinter(wanted, *printer);
    if (!found)
        return body.refuse(QStringLiteral("The printer %1 is not installed.").arg(wanted));
    QString failure;
    // Only the first pages are indexed here; the other rows are indexed while the pages print on
    // the worker.
    const auto pages = ReportPages::openFirstPage(report.file, report.layout, &failure);
    if (!pages)
        return body.refuse(QStringLiteral("The report could not be printed: ") + failure);
    // The file serves this print only: it goes whether the print ended or not.
    body.print(*pages, printer, [window = body.window, file = report.file](bool printed) {
        QFile::remove(file);
        if (printed)
            Forms::Unload(window);
    });
}

bool toProgram(const FinishedReport& report, const QString& program, QString* error)
{
    const QString csv = QDir(report.runFolder).filePath(QStringLiteral("rpt.csv"));
    QString path = report.file;
    // When the rename fails, the program is started on the file under its own name.
    if (QFile::rename(report.file, csv))
        path = csv;
    WorkFolder::hold(report.runFolder); // the program reads the file after this run
    return ExternalPrograms::start(program, path, error);
}

} // namespace

namespace ReportHandOff {

std::optional<QString> missingChoice(ReportOutput output, const QString& printer, const QString& program)
{
    if (output == ReportOutput::Printer && printer.isEmpty())
        return QStringLiteral("Please choose a printer.");
    if (output == ReportOutput::External && program.isEmpty())
        return QStringLiteral("Please choose a program.");
    return std::nullopt;
}

void handOver(const ReportWindowBody& body, Session& session, ReportOutput output, const FinishedReport& report,
              const QString& printer, const QString& program)
{
    if (output == ReportOutput::Screen)
        return toScreen(body.window, session, report);
    if (output == ReportOutput::Printer)
        return toPrinter(body, report, printer);
    // Only External reaches here: any output other than Screen and Printer is handed to a program.
    QString error;
    if (!toProgram(report, program, &error))
        return body.refuse(error);
    Forms::Unload(body.window);
}

void setPrinterLookup(PrinterLookup lookup)
{
    printerLookup() = std::move(lookup);
}

} // namespace ReportHandOff

} // namespace Reports
