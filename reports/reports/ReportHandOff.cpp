#include "reports/reports/ReportHandOff.h"

#include "platform/gui/Forms.h"
#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/ExternalPrograms.h"
#include "reports/reports/Form8.h"
#include "reports/reports/ReportPrinter.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>

namespace Reports {

namespace {

void toScreen(QWidget* window, Session& session, const FinishedReport& report)
{
    Form8* viewer = showWindow<Form8>(session);
    viewer->showReport(report.file, report.runFolder, report.layout);
    const bool stats = session.UseStatsMainForm;
    Forms::Unload(window);
    Forms::Hide(stats ? QStringLiteral("Form18") : QStringLiteral("Form1"));
}

bool toPrinter(const FinishedReport& report, const QString& wanted, QString* error)
{
    QString found;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            found = name;
    }
    if (found.isEmpty()) {
        *error = QStringLiteral("The printer %1 is not installed.").arg(wanted);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(found);
    QString failure;
    const auto pages = ReportPages::open(report.file, report.layout, &failure);
    if (!pages || !ReportPrinter::print(*pages, printer, &failure)) {
        *error = QStringLiteral("The report could not be printed: ") + failure;
        return false;
    }
    QFile::remove(report.file);
    return true;
}

bool toProgram(const FinishedReport& report, const QString& program, QString* error)
{
    const QString csv = QDir(report.runFolder).filePath(QStringLiteral("rpt.csv"));
    QString path = report.file;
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

bool handOver(QWidget* window, Session& session, ReportOutput output, const FinishedReport& report,
              const QString& printer, const QString& program, QString* error)
{
    if (output == ReportOutput::Screen) {
        toScreen(window, session, report);
        return true;
    }
    const bool handed =
        output == ReportOutput::Printer ? toPrinter(report, printer, error) : toProgram(report, program, error);
    if (handed)
        Forms::Unload(window);
    return handed;
}

} // namespace ReportHandOff

} // namespace Reports
