#include "reports/reports/Form7.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "reports/common/Job.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/WindowHeader.h"
#include "reports/common/WindowPlacement.h"
#include "reports/reports/PresetReportsChoices.h"
#include "reports/reports/ReportHandOff.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace WindowHeader;

namespace {

// Right 37: the user may send reports to a printer or another program.
constexpr int OutputRight = 37;

enum Filter { DateFilter, DurationFilter, ExtensionFilter, AccountFilter, SiteFilter, GroupFilter, TimeFilter };

} // namespace

Form7::Form7(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    InitCommonControlsVB();
    setUpWindow(this, QStringLiteral("Orvane Reports Tool - Preset Reports"), QSize(640, 520));
    WindowPlacement::manage(this);
    buildControls();
    loadLists();
    returnsToMainMenu(this);
}

void Form7::buildControls()
{
    addBanner(this);
    addTitle(this);
    addRule(this);

    auto* body = new QWidget(this);
    body->setGeometry(8, RuleY + 8, width() - 16, height() - RuleY - 16);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);

    auto* frame2 = named(new QGroupBox(QStringLiteral("Available Reports")), "Frame2");
    auto* frame2Layout = new QVBoxLayout(frame2);
    m_list = named(new QListWidget, "List2");
    frame2Layout->addWidget(m_list);
    m_reportName = named(new QLineEdit(frame2), "Text6");
    m_reportName->hide();
    columns->addWidget(frame2, 2);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 3);
    auto* frame3 = named(new QGroupBox(QStringLiteral("Details")), "Frame3");
    auto* grid = new QGridLayout(frame3);
    right->addWidget(frame3);

    // The calendar lies over the details while it is open.
    m_filters = FilterControls::create(this, grid, CalendarTarget, QPoint(width() - 340, RuleY + 30));
    const DateRangeControls& dates = m_filters.dates;

    auto* label10 = namedLabel("Label10", "Site:");
    m_sites = named(new QComboBox, "Combo3");
    grid->addWidget(label10, 5, 0);
    grid->addWidget(m_sites, 5, 1, 1, 3);
    auto* label11 = namedLabel("Label11", "Group:");
    m_groups = named(new QComboBox, "Combo4");
    grid->addWidget(label11, 6, 0);
    grid->addWidget(m_groups, 6, 1, 1, 3);

    auto* label12 = namedLabel("Label12", "Time:");
    m_timeFrom = named(new QComboBox, "Combo5");
    m_timeTo = named(new QComboBox, "Combo6");
    const QStringList times = PresetReportsChoices::dayTimes();
    for (QComboBox* box : {m_timeFrom, m_timeTo}) {
        box->addItems(times);
        box->setCurrentIndex(-1);
    }
    auto* timeRow = new QHBoxLayout;   // the two times side by side, alike
    timeRow->addWidget(m_timeFrom, 1);
    timeRow->addWidget(m_timeTo, 1);
    grid->addWidget(label12, 7, 0);
    grid->addLayout(timeRow, 7, 1, 1, 3);

    m_filterControls[DateFilter] = {dates.label, dates.startDate, dates.endDate, dates.startTick, dates.endTick};
    m_filterControls[DurationFilter] = {m_filters.durationLabel, m_filters.duration, m_filters.greater, m_filters.less};
    m_filterControls[ExtensionFilter] = {m_filters.extensionLabel, m_filters.extension};
    m_filterControls[AccountFilter] = {m_filters.accountLabel, m_filters.account};
    m_filterControls[SiteFilter] = {label10, m_sites};
    m_filterControls[GroupFilter] = {label11, m_groups};
    m_filterControls[TimeFilter] = {label12, m_timeFrom, m_timeTo};
    for (const auto& controls : m_filterControls) {
        for (QWidget* control : controls)
            control->setEnabled(false);
    }
    dates.startCalendar->setEnabled(false);
    dates.endCalendar->setEnabled(false);

    m_output = OutputControls::create(this);
    right->addWidget(m_output.frame);

    m_graph = named(new QCheckBox(QStringLiteral("GRAPH"), this), "Check3");
    m_graph->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_run = named(new QPushButton(QStringLiteral("Run Report")), "Command1", QStringLiteral("Click here to run the report"));
    m_run->setEnabled(false);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel")), "Command4", QStringLiteral("Click here to close"));
    buttons->addWidget(m_run);
    buttons->addWidget(cancel);
    right->addStretch();
    right->addLayout(buttons);
    connectCloseButton(cancel, this);

    m_wait = WaitPanel::create(this);

    onReportChosen(m_list, this, [this] { chooseReport(); });
    connect(m_run, &QPushButton::clicked, this, &Form7::runReport);
}

void Form7::loadLists()
{
    m_list->addItems(PresetReportsChoices::reportNames(PresetDefinition::standardFolder()));
    m_list->setCurrentRow(-1);
    m_list->clearSelection();

    const auto lists = PresetReportsChoices::loadSiteAndGroupLists();
    m_sites->addItems(lists.sites);
    m_groups->addItems(lists.groups);
    m_sites->setCurrentIndex(0);
    m_groups->setCurrentIndex(0);

    m_output.frame->setVisible(m_session.AccessRights.HasRight(OutputRight));
    if (!lists.error.isEmpty())
        MessageBox::show(PresetReportsChoices::ListsFailedMessage + lists.error, ReportsTitle,
                         MessageBox::Icon::Exclamation);
}

void Form7::chooseReport()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_run->setEnabled(true);
    m_reportName->setText(item->text());
    for (const auto& controls : m_filterControls) {
        for (QWidget* control : controls)
            control->setEnabled(false);
    }
    QString error;
    const auto filters = PresetReportsChoices::enabledFilters(
        PresetDefinition::read(PresetDefinition::standardFolder(), item->text(), &error));
    const bool on[] = {filters.date, filters.duration, filters.extension, filters.account,
                       filters.site, filters.group,    filters.time};
    for (int filter = 0; filter < 7; ++filter) {
        for (QWidget* control : m_filterControls[filter]) {
            if (on[filter])
                control->setEnabled(true);
        }
    }
    // The calendar buttons stay enabled once a dated report enabled them.
    if (filters.date) {
        m_filters.dates.startCalendar->setEnabled(true);
        m_filters.dates.endCalendar->setEnabled(true);
    }
}

ReportOutput Form7::chosenOutput() const
{
    // Without right 37 every report goes to the screen, whatever the frame held.
    if (!m_session.AccessRights.HasRight(OutputRight) || m_output.toScreen->isChecked())
        return ReportOutput::Screen;
    return m_output.toPrinter->isChecked() ? ReportOutput::Printer : ReportOutput::External;
}

void Form7::refuse(const QString& message)
{
    m_wait.hide();
    MessageBox::show(message, ReportsTitle, MessageBox::Icon::Exclamation);
}

void Form7::runReport()
{
    if (Job::isRunning(this) || m_reportName->text().isEmpty())
        return;
    const ReportOutput output = chosenOutput();
    if (const auto missing =
            ReportHandOff::missingChoice(output, m_output.printers->currentText(), m_output.programs->currentText()))
        return refuse(*missing);

    FilterBoxes boxes;
    boxes.extension = m_filters.extension->text();
    boxes.account = m_filters.account->text();
    boxes.site = m_sites->currentText();
    boxes.group = m_groups->currentText();
    // The date window comes from the date boxes alone; their check boxes only follow the typing.
    boxes.startDate = m_filters.dates.startDate->text();
    boxes.endDate = m_filters.dates.endDate->text();
    boxes.timeFrom = m_timeFrom->currentText();
    boxes.timeTo = m_timeTo->currentText();
    const PresetReportRequest request = PresetReportRequest::take(m_reportName->text(), boxes, output, m_session);
    if (const auto failure = validate(request)) {
        MessageBox::show(failure->message, ReportsTitle, MessageBox::Icon::Exclamation);
        if (failure->closesWindow())
            Forms::Unload(this);
        return;
    }

    m_wait.start();
    Job* job = Job::start(this, programDatabaseSettings(), PresetReportRun::work(request), {m_wait.frame});
    connect(job, &Job::progressed, this, [this](qint64 done, qint64 total, const QString& text) {
        m_wait.progress(done, total, text);
    });
    connect(job, &Job::finished, this, [this](const JobResult& result) {
        if (!result.ok)
            return refuse(QStringLiteral("The report could not be run: ") + result.error);
        finishRun(result.value.value<PresetReportResult>());
    });
}

void Form7::finishRun(const PresetReportResult& result)
{
    using Outcome = PresetReportResult::Outcome;
    switch (result.outcome) {
    case Outcome::NoData: {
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
        return refuse(QStringLiteral("The report definition could not be found: ")
                      + QDir(PresetDefinition::standardFolder())
                            .filePath(QStringLiteral("STD_") + m_reportName->text() + QStringLiteral(".ovt")));
    case Outcome::QueryFailed:
    case Outcome::FileFailed:
        return refuse(QStringLiteral("The report could not be run: ") + result.error);
    case Outcome::Done:
        break;
    }
    m_wait.transferring->show();
    QString error;
    const FinishedReport report{result.file, result.runFolder, result.layout()};
    if (!ReportHandOff::handOver(this, m_session, chosenOutput(), report, m_output.printers->currentText(),
                                 m_output.programs->currentText(), &error))
        refuse(error);
}
