/*
 * Runs preset reports. The user picks a report from the standard folder, and the filters its
 * definition uses are enabled. The run builds a PresetReportRequest from the filter boxes and the
 * chosen output, validates it, and runs it as a job. m_filterControls groups each Filter's
 * widgets, indexed by that enum, so chooseReport can switch whole groups at once. chosenOutput()
 * is read before the run and again in finishRun, which passes the finished report to
 * ReportHandOff; a run with no data closes the window and shows the main window again.
 */
#include "reports/reports/Form7.h"

#include "ui_Form7.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Job.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/WindowPlacement.h"
#include "reports/reports/PresetReportsChoices.h"
#include "reports/reports/ReportHandOff.h"
#include "reports/reports/ReportPrinter.h"
#include "shared/Rights.h"

#include <QDir>
#include <QTextEdit>

namespace Reports {

namespace {

// Indexes m_filterControls and the on[] array in chooseReport; the order must match the field
// order used there.
enum Filter {
    DateFilter,
    DurationFilter,
    ExtensionFilter,
    AccountFilter,
    SiteFilter,
    GroupFilter,
    TimeFilter
};

} // namespace

Form7::Form7(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_ui(std::make_unique<Ui::Form7>())
{
    m_ui->setupUi(this);
    m_body.setUp(this, *m_ui, CalendarTarget, [this] { chooseReport(); });
    WindowPlacement::manage(this);
    wireControls();
    loadLists();
    returnsToMainMenu(this);
}

Form7::~Form7() = default;

// Prints the text edit's document with the given margins; the result and error come from
// ReportPrinter::printRichText.
bool Form7::PrintRTF(const QTextEdit& RTF, QPrinter& printer, const QMarginsF& margins, QString* error)
{
    return ReportPrinter::printRichText(*RTF.document(), printer, margins, error);
}

void Form7::wireControls()
{
    // Text6 holds the chosen report's name but stays hidden; runReport reads it, so an empty Text6
    // means no report has been chosen.
    m_ui->Text6->hide();
    m_ui->Check3->hide();
    const FilterControls& filters = m_body.filters;
    const DateRangeControls& dates = filters.dates;

    const QStringList times = PresetReportsChoices::dayTimes();
    // Both time boxes get the same day times and start with nothing selected.
    for (QComboBox* box : {m_ui->Combo5, m_ui->Combo6}) {
        box->addItems(times);
        box->setCurrentIndex(-1);
    }

    m_filterControls[DateFilter] = {dates.label, dates.startDate, dates.endDate, dates.startTick, dates.endTick};
    m_filterControls[DurationFilter] = {filters.durationLabel, filters.duration, filters.greater, filters.less};
    m_filterControls[ExtensionFilter] = {filters.extensionLabel, filters.extension};
    m_filterControls[AccountFilter] = {filters.accountLabel, filters.account};
    m_filterControls[SiteFilter] = {m_ui->Label10, m_ui->Combo3};
    m_filterControls[GroupFilter] = {m_ui->Label11, m_ui->Combo4};
    m_filterControls[TimeFilter] = {m_ui->Label12, m_ui->Combo5, m_ui->Combo6};
    // Every filter group starts disabled until a report is chosen.
    for (const auto& controls : m_filterControls) {
        for (QWidget* control : controls)
            control->setEnabled(false);
    }
    dates.startCalendar->setEnabled(false);
    dates.endCalendar->setEnabled(false);

    // The Run button is enabled by chooseReport.
    m_ui->Command1->setEnabled(false);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form7::runReport);
}

void Form7::loadLists()
{
    m_ui->List2->addItems(PresetReportsChoices::reportNames(PresetDefinition::standardFolder()));
    m_ui->List2->setCurrentRow(-1);
    m_ui->List2->clearSelection();

    const auto lists = PresetReportsChoices::loadSiteAndGroupLists();
    m_ui->Combo3->addItems(lists.sites);
    m_ui->Combo4->addItems(lists.groups);
    // Sites and groups start on their first entry.
    m_ui->Combo3->setCurrentIndex(0);
    m_ui->Combo4->setCurrentIndex(0);

    // The output frame is visible only with the preset destination right.
    m_body.output.frame->setVisible(m_session.AccessRights.HasRight(Right::PresetDestination));
    // A load error is shown after whatever lists came back have been filled in.
    if (!lists.error.isEmpty())
        MessageBox::show(PresetReportsChoices::ListsFailedMessage + lists.error, ReportsTitle,
                         MessageBox::Icon::Exclamation);
}

void Form7::chooseReport()
{
    QListWidgetItem* item = m_ui->List2->currentItem();
    if (!item)
        return;
    // A chosen report enables Run, and its name goes into the hidden Text6 for runReport.
    m_ui->Command1->setEnabled(true);
    m_ui->Text6->setText(item->text());
    // Every group is disabled first, so switching reports drops filters the new report does not
    // use.
    for (const auto& controls : m_filterControls) {
        for (QWidget* control : controls)
            control->setEnabled(false);
    }
    QString error;
    const auto filters = PresetReportsChoices::enabledFilters(
        PresetDefinition::read(PresetDefinition::standardFolder(), item->text(), &error));
    const bool on[] = {filters.date, filters.duration, filters.extension, filters.account,
                       filters.site, filters.group, filters.time};
    // on[filter] follows Filter's order; for example, on[3] is the account filter.
    for (int filter = 0; filter < 7; ++filter) {
        for (QWidget* control : m_filterControls[filter]) {
            if (on[filter])
                control->setEnabled(true);
        }
    }
    // The calendar buttons stay enabled once a dated report enabled them.
    if (filters.date) {
        m_body.filters.dates.startCalendar->setEnabled(true);
        m_body.filters.dates.endCalendar->setEnabled(true);
    }
}

ReportOutput Form7::chosenOutput() const
{
    // Without the destination right every report goes to the screen, whatever the frame held.
    if (!m_session.AccessRights.HasRight(Right::PresetDestination) || m_body.output.toScreen->isChecked())
        return ReportOutput::Screen;
    // With the right and Screen unselected, this gives Printer when it is selected and External
    // otherwise, including when no option is selected.
    return m_body.output.toPrinter->isChecked() ? ReportOutput::Printer : ReportOutput::External;
}

void Form7::runReport()
{
    // No run while a job is running or before a report has been chosen.
    if (Job::isRunning(this) || m_ui->Text6->text().isEmpty())
        return;
    const ReportOutput output = chosenOutput();
    const OutputControls& choices = m_body.output;
    // The output choice is checked before the filters are read, so a missing printer or program
    // refuses the run without validating the filters.
    if (const auto missing =
            ReportHandOff::missingChoice(output, choices.printers->currentText(), choices.programs->currentText()))
        return m_body.refuse(*missing);

    FilterBoxes boxes;
    boxes.extension = m_body.filters.extension->text();
    boxes.account = m_body.filters.account->text();
    boxes.site = m_ui->Combo3->currentText();
    boxes.group = m_ui->Combo4->currentText();
    // The date window comes from the date boxes alone; their check boxes only follow the typing.
    boxes.startDate = m_body.filters.dates.startDate->text();
    boxes.endDate = m_body.filters.dates.endDate->text();
    boxes.timeFrom = m_ui->Combo5->currentText();
    boxes.timeTo = m_ui->Combo6->currentText();
    const PresetReportRequest request = PresetReportRequest::take(m_ui->Text6->text(), boxes, output, m_session);
    // A validation failure may also close the window when closesWindow() says so.
    if (const auto failure = validate(request)) {
        MessageBox::show(failure->message, ReportsTitle, MessageBox::Icon::Exclamation);
        if (failure->closesWindow())
            Forms::Unload(this);
        return;
    }

    m_body.run(PresetReportRun::work(request),
               [this](const QVariant& result) { finishRun(result.value<PresetReportResult>()); });
}

void Form7::finishRun(const PresetReportResult& result)
{
    using Outcome = PresetReportResult::Outcome;
    switch (result.outcome) {
    case Outcome::NoData: {
        // The session flag is read before Unload and decides whether Form18 or Form1 is shown
        // again.
        const bool stats = m_session.UseStatsMainForm;
        Forms::Unload(this);
        if (QWidget* main = Forms::find(stats ? QStringLiteral("Form18") : QStringLiteral("Form1")))
            main->show();
        MessageBox::show(QStringLiteral("The report does not contain any data.\r\nIf you have recently installed "
                                        "Orvane, please wait 24 hours before the Processor has run. Otherwise check "
                                        "that you have entered your filter options correctly."),
                         ReportsTitle, MessageBox::Icon::Exclamation);
        return;
    }
    case Outcome::NoDefinition:
        // The message names the file the definition was expected in: STD_<name>.ovt in the
        // standard folder.
        return m_body.refuse(QStringLiteral("The report definition could not be found: ")
                             + QDir(PresetDefinition::standardFolder())
                                   .filePath(QStringLiteral("STD_") + m_ui->Text6->text() + QStringLiteral(".ovt")));
    case Outcome::QueryFailed:
    case Outcome::FileFailed:
        return m_body.refuse(ReportWindowBody::NotRunMessage + result.error);
    case Outcome::Done:
        break;
    }
    // chosenOutput() is read again here, so the hand-off follows the rights and options as they
    // stand when the job finishes, not when it started.
    m_body.wait.transferring->show();
    const FinishedReport report{result.file, result.runFolder, result.layout()};
    ReportHandOff::handOver(m_body, m_session, chosenOutput(), report, m_body.output.printers->currentText(),
                            m_body.output.programs->currentText());
}

} // namespace Reports
