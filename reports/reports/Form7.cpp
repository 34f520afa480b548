#include "reports/reports/Form7.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "reports/common/Job.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/WindowHeader.h"
#include "reports/common/WindowPlacement.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/ExternalPrograms.h"
#include "reports/reports/Form8.h"
#include "reports/reports/PresetReportsChoices.h"
#include "reports/reports/ReportPrinter.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace WindowHeader;

namespace {

// Right 37: the user may send reports to a printer or another program.
constexpr int OutputRight = 37;

enum Filter { DateFilter, DurationFilter, ExtensionFilter, AccountFilter, SiteFilter, GroupFilter, TimeFilter };

template <class T>
T* named(T* widget, const char* name, const QString& toolTip = {})
{
    widget->setObjectName(QLatin1String(name));
    if (!toolTip.isEmpty())
        widget->setToolTip(toolTip);
    return widget;
}

QLabel* label(const char* name, const char* text)
{
    return named(new QLabel(QString::fromUtf8(text)), name);
}

// Ticks the box when the date box holds any text after a key release.
class TickOnKeyRelease : public QObject {
public:
    TickOnKeyRelease(QLineEdit* box, QCheckBox* tick) : QObject(box), m_box(box), m_tick(tick)
    {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            m_tick->setChecked(!m_box->text().isEmpty());
        return false;
    }

private:
    QLineEdit* m_box;
    QCheckBox* m_tick;
};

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

    auto* label2 = label("Label2", "Account Code:");
    m_account = named(new QLineEdit, "Text1", QStringLiteral("Enter an account code"));
    grid->addWidget(label2, 0, 0);
    grid->addWidget(m_account, 0, 1, 1, 3);

    auto* label3 = label("Label3", "Duration:");
    m_duration = named(new QLineEdit, "Text2", QStringLiteral("Enter a duration (eg 00:01:00)"));
    m_greater = named(new QRadioButton(QStringLiteral("Greater Than")), "Option4");
    m_less = named(new QRadioButton(QStringLiteral("Less Than")), "Option5");
    auto* durationBox = new QWidget;   // keeps the two choices apart from the output choices
    auto* durationRow = new QHBoxLayout(durationBox);
    durationRow->setContentsMargins(0, 0, 0, 0);
    durationRow->addWidget(m_greater);
    durationRow->addWidget(m_less);
    grid->addWidget(label3, 1, 0);
    grid->addWidget(m_duration, 1, 1);
    grid->addWidget(durationBox, 1, 2, 1, 2);

    auto* label4 = label("Label4", "Date:");
    m_startTick = named(new QCheckBox(QStringLiteral("Start Date")), "Check1");
    m_startDate = named(new QLineEdit, "Text3", QStringLiteral("Enter a start date"));
    m_startCalendar = named(new QPushButton(QStringLiteral("...")), "Command2", QStringLiteral("Show calendar"));
    m_endTick = named(new QCheckBox(QStringLiteral("End Date")), "Check2");
    m_endDate = named(new QLineEdit, "Text4", QStringLiteral("Enter an end date"));
    m_endCalendar = named(new QPushButton(QStringLiteral("...")), "Command3", QStringLiteral("Show calendar"));
    for (QPushButton* button : {m_startCalendar, m_endCalendar})
        button->setFixedWidth(32);
    grid->addWidget(label4, 2, 0);
    grid->addWidget(m_startTick, 2, 1);
    grid->addWidget(m_startDate, 2, 2);
    grid->addWidget(m_startCalendar, 2, 3);
    grid->addWidget(m_endTick, 3, 1);
    grid->addWidget(m_endDate, 3, 2);
    grid->addWidget(m_endCalendar, 3, 3);

    auto* label5 = label("Label5", "Extension:");
    m_extension = named(new QLineEdit, "Text5", QStringLiteral("Enter an extension number"));
    grid->addWidget(label5, 4, 0);
    grid->addWidget(m_extension, 4, 1, 1, 3);

    auto* label10 = label("Label10", "Site:");
    m_sites = named(new QComboBox, "Combo3");
    grid->addWidget(label10, 5, 0);
    grid->addWidget(m_sites, 5, 1, 1, 3);
    auto* label11 = label("Label11", "Group:");
    m_groups = named(new QComboBox, "Combo4");
    grid->addWidget(label11, 6, 0);
    grid->addWidget(m_groups, 6, 1, 1, 3);

    auto* label12 = label("Label12", "Time:");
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

    m_filterControls[DateFilter] = {label4, m_startDate, m_endDate, m_startTick, m_endTick};
    m_filterControls[DurationFilter] = {label3, m_duration, m_greater, m_less};
    m_filterControls[ExtensionFilter] = {label5, m_extension};
    m_filterControls[AccountFilter] = {label2, m_account};
    m_filterControls[SiteFilter] = {label10, m_sites};
    m_filterControls[GroupFilter] = {label11, m_groups};
    m_filterControls[TimeFilter] = {label12, m_timeFrom, m_timeTo};
    for (const auto& controls : m_filterControls) {
        for (QWidget* control : controls)
            control->setEnabled(false);
    }
    m_startCalendar->setEnabled(false);
    m_endCalendar->setEnabled(false);

    auto* outputBox = named(new QGroupBox(QStringLiteral("Output Report")), "Frame1");
    m_output = outputBox;
    auto* outputGrid = new QGridLayout(outputBox);
    m_toScreen = named(new QRadioButton(QStringLiteral("On Screen")), "Option1");
    m_toPrinter = named(new QRadioButton(QStringLiteral("To Printer")), "Option2");
    m_toProgram = named(new QRadioButton(QStringLiteral("In External Application")), "Option3");
    m_printers = named(new QComboBox, "Combo1");
    m_programs = named(new QComboBox, "Combo2");
    m_toScreen->setChecked(true);
    m_printers->setEnabled(false);
    m_programs->setEnabled(false);
    outputGrid->addWidget(m_toScreen, 0, 0);
    outputGrid->addWidget(m_toPrinter, 1, 0);
    outputGrid->addWidget(m_printers, 1, 1);
    outputGrid->addWidget(m_toProgram, 2, 0);
    outputGrid->addWidget(m_programs, 2, 1);
    right->addWidget(outputBox);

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

    // The calendar lies over the details while it is open, on a panel with
    // the month it shows between the two month buttons.
    auto* calendarPanel = named(new QFrame(this), "CalendarPanel");
    calendarPanel->setFrameShape(QFrame::Box);
    calendarPanel->setAutoFillBackground(true);
    calendarPanel->setGeometry(width() - 340, RuleY + 30, 320, 250);
    auto* calendarLayout = new QVBoxLayout(calendarPanel);
    calendarLayout->setContentsMargins(4, 4, 4, 4);
    m_calendar = named(new QCalendarWidget, "Calendar1", QStringLiteral("Click a day to select it"));
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendarLayout->addWidget(m_calendar, 1);
    auto* monthRow = new QHBoxLayout;
    m_previousMonth = named(new QPushButton(QStringLiteral("<")), "Command5", QStringLiteral("Go back one month"));
    m_nextMonth = named(new QPushButton(QStringLiteral(">")), "Command6", QStringLiteral("Go forward one month"));
    auto* month = new QLabel;
    month->setAlignment(Qt::AlignCenter);
    QFont monthFont = month->font();
    monthFont.setBold(true);
    month->setFont(monthFont);
    const auto showMonth = [month](int year, int monthNumber) {
        month->setText(QLocale::c().standaloneMonthName(monthNumber) + QLatin1Char(' ') + QString::number(year));
    };
    showMonth(m_calendar->yearShown(), m_calendar->monthShown());
    connect(m_calendar, &QCalendarWidget::currentPageChanged, month, showMonth);
    monthRow->addWidget(m_previousMonth);
    monthRow->addWidget(month, 1);
    monthRow->addWidget(m_nextMonth);
    calendarLayout->addLayout(monthRow);
    calendarPanel->hide();

    // The wait panel covers the window while the report is made.
    m_wait = named(new QFrame(this), "Frame4");
    m_wait->setFrameShape(QFrame::Box);
    m_wait->setAutoFillBackground(true);
    m_wait->setGeometry(width() / 2 - 200, height() / 2 - 80, 400, 160);
    auto* waitLayout = new QVBoxLayout(m_wait);
    auto* label6 = label("Label6", "Please Wait");
    QFont bold = label6->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    label6->setFont(bold);
    waitLayout->addWidget(label6, 0, Qt::AlignHCenter);
    waitLayout->addWidget(label("Label7", "Your selected report is being generated."), 0, Qt::AlignHCenter);
    m_progress = named(new QProgressBar, "ProgressBar1");
    m_progress->setTextVisible(false);
    waitLayout->addWidget(m_progress);
    m_progressText = label("Label8", "Processing Record 0 of 0");
    waitLayout->addWidget(m_progressText, 0, Qt::AlignHCenter);
    m_transferring = label("Label9", "Transferring To Report Viewer...");
    m_transferring->hide();
    waitLayout->addWidget(m_transferring, 0, Qt::AlignHCenter);
    m_wait->hide();

    connect(m_list, &QListWidget::itemClicked, this, &Form7::chooseReport);
    connect(m_list, &QListWidget::currentRowChanged, this, &Form7::chooseReport);
    connect(m_startCalendar, &QPushButton::clicked, this, [this] { showCalendar(1); });
    connect(m_endCalendar, &QPushButton::clicked, this, [this] { showCalendar(2); });
    connect(m_calendar, &QCalendarWidget::clicked, this, &Form7::pickDate);
    connect(m_calendar, &QCalendarWidget::activated, this, &Form7::pickDate);
    connect(m_previousMonth, &QPushButton::clicked, m_calendar, &QCalendarWidget::showPreviousMonth);
    connect(m_nextMonth, &QPushButton::clicked, m_calendar, &QCalendarWidget::showNextMonth);
    for (QRadioButton* option : {m_toScreen, m_toPrinter, m_toProgram})
        connect(option, &QRadioButton::toggled, this, &Form7::chooseOutput);
    new TickOnKeyRelease(m_startDate, m_startTick);
    new TickOnKeyRelease(m_endDate, m_endTick);
    connect(m_run, &QPushButton::clicked, this, &Form7::runReport);
}

void Form7::loadLists()
{
    m_list->addItems(PresetReportsChoices::reportNames(PresetDefinition::standardFolder()));
    m_list->setCurrentRow(-1);
    m_list->clearSelection();

    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        m_printers->addItem(printer.printerName());

    const auto lists = PresetReportsChoices::loadSiteAndGroupLists();
    m_sites->addItems(lists.sites);
    m_groups->addItems(lists.groups);
    m_sites->setCurrentIndex(0);
    m_groups->setCurrentIndex(0);

    m_programs->addItems(ExternalPrograms::listed());
    m_programs->setCurrentIndex(-1);

    m_output->setVisible(m_session.AccessRights.HasRight(OutputRight));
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
        m_startCalendar->setEnabled(true);
        m_endCalendar->setEnabled(true);
    }
}

void Form7::showCalendar(int target)
{
    CalendarTarget = target;
    m_calendar->setSelectedDate(QDate::currentDate());
    m_calendar->parentWidget()->show();
    m_calendar->parentWidget()->raise();
}

void Form7::pickDate(const QDate& date)
{
    if (CalendarTarget == 1) {
        m_startDate->setText(PresetReportsChoices::dateText(date));
        m_startTick->setChecked(true);
    } else if (CalendarTarget == 2) {
        m_endDate->setText(PresetReportsChoices::dateText(date));
        m_endTick->setChecked(true);
    }
    m_calendar->parentWidget()->hide();
}

void Form7::chooseOutput()
{
    m_printers->setEnabled(m_toPrinter->isChecked());
    m_programs->setEnabled(m_toProgram->isChecked());
}

ReportOutput Form7::chosenOutput() const
{
    // Without right 37 every report goes to the screen, whatever the frame held.
    if (!m_session.AccessRights.HasRight(OutputRight) || m_toScreen->isChecked())
        return ReportOutput::Screen;
    return m_toPrinter->isChecked() ? ReportOutput::Printer : ReportOutput::External;
}

void Form7::refuse(const QString& message)
{
    m_wait->hide();
    MessageBox::show(message, ReportsTitle, MessageBox::Icon::Exclamation);
}

void Form7::runReport()
{
    if (Job::isRunning(this) || m_reportName->text().isEmpty())
        return;
    const ReportOutput output = chosenOutput();
    if (output == ReportOutput::Printer && m_printers->currentText().isEmpty())
        return refuse(QStringLiteral("Please choose a printer."));
    if (output == ReportOutput::External && m_programs->currentText().isEmpty())
        return refuse(QStringLiteral("Please choose a program."));

    FilterBoxes boxes;
    boxes.extension = m_extension->text();
    boxes.account = m_account->text();
    boxes.site = m_sites->currentText();
    boxes.group = m_groups->currentText();
    boxes.startDate = m_startTick->isChecked() ? m_startDate->text() : QString();
    boxes.endDate = m_endTick->isChecked() ? m_endDate->text() : QString();
    boxes.timeFrom = m_timeFrom->currentText();
    boxes.timeTo = m_timeTo->currentText();
    const PresetReportRequest request = PresetReportRequest::take(m_reportName->text(), boxes, output, m_session);
    if (const auto failure = validate(request)) {
        MessageBox::show(failure->message, ReportsTitle, MessageBox::Icon::Exclamation);
        Forms::Unload(this);
        return;
    }

    m_transferring->hide();
    m_progress->setValue(0);
    m_progressText->setText(QStringLiteral("Processing Record 0 of 0"));
    m_wait->show();
    m_wait->raise();
    Job* job = Job::start(this, programDatabaseSettings(), PresetReportRun::work(request), {m_wait});
    connect(job, &Job::progressed, this, [this](qint64 done, qint64 total, const QString& text) {
        m_progress->setMaximum(total > 0 ? 1000 : 0);
        m_progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
        if (!text.isEmpty())
            m_progressText->setText(text);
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
    m_transferring->show();
    if (m_toScreen->isChecked() || chosenOutput() == ReportOutput::Screen)
        return showToScreen(result);
    const bool handed = m_toPrinter->isChecked() ? printReport(result) : openInProgram(result);
    if (handed)
        Forms::Unload(this);
}

void Form7::showToScreen(const PresetReportResult& result)
{
    Form8* viewer = showWindow<Form8>(m_session);
    viewer->showReport(result.file, result.runFolder, result.layout());
    const bool stats = m_session.UseStatsMainForm;
    Forms::Unload(this);
    Forms::Hide(stats ? QStringLiteral("Form18") : QStringLiteral("Form1"));
}

bool Form7::printReport(const PresetReportResult& result)
{
    const QString wanted = m_printers->currentText();
    QString found;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            found = name;
    }
    if (found.isEmpty()) {
        refuse(QStringLiteral("The printer %1 is not installed.").arg(wanted));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(found);
    QString error;
    const auto pages = ReportPages::open(result.file, result.layout(), &error);
    if (!pages || !ReportPrinter::print(*pages, printer, &error)) {
        refuse(QStringLiteral("The report could not be printed: ") + error);
        return false;
    }
    QFile::remove(result.file);
    return true;
}

bool Form7::openInProgram(const PresetReportResult& result)
{
    const QString csv = QDir(result.runFolder).filePath(QStringLiteral("rpt.csv"));
    QString path = result.file;
    if (QFile::rename(result.file, csv))
        path = csv;
    WorkFolder::hold(result.runFolder);   // the program reads the file after this run
    QString error;
    if (!ExternalPrograms::start(m_programs->currentText(), path, &error)) {
        refuse(error);
        return false;
    }
    return true;
}
