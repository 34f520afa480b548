#include "reports/reports/Form10.h"

#include "platform/MessageBox.h"
#include "reports/common/Job.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtDebug>

using namespace WindowHeader;
using namespace CustomReportsDesigner;

namespace {

const QString SaveTitle = QStringLiteral("Report");
const QString SavedMessage = QStringLiteral("Report Saved!");
const QString NotSavedMessage = QStringLiteral("The report could not be saved: ");
const QString NotRunMessage = QStringLiteral("The report could not be run: ");
const QString NoDataMessage = QStringLiteral("No data matches your query!");

// An option button set as the designer's values say, leaving the others of
// its group to their own values (a cleared button would not clear otherwise).
void setOption(QRadioButton* option, bool selected)
{
    if (option->isChecked() == selected)
        return;
    option->setAutoExclusive(false);
    option->setChecked(selected);
    option->setAutoExclusive(true);
}

void chooseEntry(QComboBox* list, const QString& text)
{
    const int index = list->findText(text, Qt::MatchFixedString);
    if (index >= 0 || text.isEmpty())
        list->setCurrentIndex(index);
}

} // namespace

Form10::Form10(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    InitCommonControlsVB();
    setUpWindow(this, QStringLiteral("Orvane Reports Tool - Custom Reports"), QSize(720, 520));
    buildControls();
    load();
    returnsToMainMenu(this);
}

void Form10::buildControls()
{
    addBanner(this);
    addTitle(this);
    addRule(this);

    auto* body = new QWidget(this);
    body->setGeometry(8, RuleY + 8, width() - 16, height() - RuleY - 16);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);

    auto* left = new QVBoxLayout;
    columns->addLayout(left, 2);
    auto* frame2 = named(new QGroupBox(QStringLiteral("Available Reports")), "Frame2");
    auto* frame2Layout = new QVBoxLayout(frame2);
    m_reports = named(new QListWidget, "List2", "Reports currently available");
    frame2Layout->addWidget(m_reports);
    left->addWidget(frame2, 1);
    auto* frame5 = named(new QGroupBox(QStringLiteral("Data")), "Frame5");
    m_columnsFrame = frame5;
    auto* frame5Layout = new QVBoxLayout(frame5);
    m_columns = named(new QListWidget, "List1", "Select data you wish to show");
    frame5Layout->addWidget(m_columns);
    left->addWidget(frame5);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 3);
    auto* nameRow = new QHBoxLayout;
    m_nameLabel = namedLabel("Label10", "Report Name:");
    m_name = named(new QLineEdit, "Text6", "Enter a name for this report");
    nameRow->addWidget(m_nameLabel);
    nameRow->addWidget(m_name, 1);
    right->addLayout(nameRow);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addStretch();
    m_save = named(new QPushButton(QStringLiteral("Save Report")), "Command7", "Click here to save this report");
    m_delete = named(new QPushButton(QStringLiteral("Delete Report")), "Command8", "Click here to delete this report");
    fileButtons->addWidget(m_save);
    fileButtons->addWidget(m_delete);
    right->addLayout(fileButtons);

    auto* frame3 = named(new QGroupBox(QStringLiteral("Details")), "Frame3");
    m_details = frame3;
    // The calendar lies over the details while it is open.
    m_filters =
        FilterControls::create(this, new QGridLayout(frame3), CalendarTarget, QPoint(width() - 340, RuleY + 64));
    right->addWidget(frame3);

    m_output = OutputControls::create(this);
    right->addWidget(m_output.frame);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_run = named(new QPushButton(QStringLiteral("Run Report")), "Command1", "Click here to run this report");
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel")), "Command4", "Click here to close");
    buttons->addWidget(m_run);
    buttons->addWidget(cancel);
    right->addStretch();
    right->addLayout(buttons);
    connectCloseButton(cancel, this);

    m_wait = WaitPanel::create(this);

    onReportChosen(m_reports, this, [this] { chooseReport(); });
    connect(m_filters.dates.startTick, &QCheckBox::toggled, m_filters.dates.startCalendar, &QWidget::setEnabled);
    connect(m_filters.dates.endTick, &QCheckBox::toggled, m_filters.dates.endCalendar, &QWidget::setEnabled);
    m_filters.dates.startDate->installEventFilter(this);
    m_filters.dates.endDate->installEventFilter(this);
    connect(m_save, &QPushButton::clicked, this, &Form10::saveReport);
    connect(m_run, &QPushButton::clicked, this, &Form10::runReport);
    // "Delete Report" has no action.
}

void Form10::load()
{
    const Shown shown = shownFor(m_session.AccessRights);
    m_folder = CustomReportFiles::folder(m_session.ReportsLocation);
    m_reports->addItems(reportList(m_session.AccessRights, m_folder));
    m_reports->setCurrentRow(-1);
    m_reports->clearSelection();
    for (int i = 0; i < CustomColumnCount; ++i) {
        auto* entry = new QListWidgetItem(customColumn(i).entry, m_columns);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        entry->setCheckState(Qt::Unchecked);
    }
    // Every column shows at once; the report list takes the rest of the height.
    m_columns->setFixedHeight(m_columns->sizeHintForRow(0) * CustomColumnCount + 2 * m_columns->frameWidth() + 4);

    // Everything but the report list and Cancel waits for a report to be chosen.
    for (QWidget* control : designerControls())
        control->setEnabled(false);
    m_delete->setEnabled(false);
    m_filters.dates.startCalendar->setEnabled(false);
    m_filters.dates.endCalendar->setEnabled(false);

    m_delete->setVisible(shown.deleteButton);
    m_save->setVisible(shown.saveButton);
    m_columns->setEnabled(shown.columnListEnabled);
    m_output.frame->setVisible(shown.outputFrame);
}

DesignerValues Form10::values() const
{
    DesignerValues v;
    v.name = m_name->text();
    for (int i = 0; i < CustomColumnCount; ++i)
        v.columns[i] = m_columns->item(i)->checkState() == Qt::Checked;
    v.account = m_filters.account->text();
    v.duration = m_filters.duration->text();
    v.greater = m_filters.greater->isChecked();
    v.less = m_filters.less->isChecked();
    v.startTick = m_filters.dates.startTick->isChecked();
    v.startDate = m_filters.dates.startDate->text();
    v.endTick = m_filters.dates.endTick->isChecked();
    v.endDate = m_filters.dates.endDate->text();
    v.extension = m_filters.extension->text();
    v.screen = m_output.toScreen->isChecked();
    v.printer = m_output.toPrinter->isChecked();
    v.application = m_output.toProgram->isChecked();
    v.printersEnabled = m_output.printers->isEnabledTo(m_output.frame);
    v.programsEnabled = m_output.programs->isEnabledTo(m_output.frame);
    v.printerName = m_output.printers->currentText();
    v.program = m_output.programs->currentText();
    return v;
}

void Form10::setValues(const DesignerValues& v)
{
    m_name->setText(v.name);
    for (int i = 0; i < CustomColumnCount; ++i)
        m_columns->item(i)->setCheckState(v.columns[i] ? Qt::Checked : Qt::Unchecked);
    m_filters.account->setText(v.account);
    m_filters.duration->setText(v.duration);
    setOption(m_filters.greater, v.greater);
    setOption(m_filters.less, v.less);
    m_filters.dates.startTick->setChecked(v.startTick);
    m_filters.dates.startDate->setText(v.startDate);
    m_filters.dates.endTick->setChecked(v.endTick);
    m_filters.dates.endDate->setText(v.endDate);
    m_filters.extension->setText(v.extension);
    setOption(m_output.toScreen, v.screen);
    setOption(m_output.toPrinter, v.printer);
    setOption(m_output.toProgram, v.application);
    m_output.printers->setEnabled(v.printersEnabled);
    m_output.programs->setEnabled(v.programsEnabled);
    chooseEntry(m_output.printers, v.printerName);
    chooseEntry(m_output.programs, v.program);
}

void Form10::chooseReport()
{
    QListWidgetItem* item = m_reports->currentItem();
    if (!item)
        return;
    DesignerValues v = values();
    if (item->text().compare(CustomReportFiles::NewReportEntry, Qt::CaseInsensitive) == 0) {
        newReport(v);
    } else {
        v.name = item->text();
        QStringList programs;
        for (int i = 0; i < m_output.programs->count(); ++i)
            programs << m_output.programs->itemText(i);
        applyDefinition(v, CustomReportFiles::load(m_folder, v.name), programs);
    }
    setValues(v);
    for (QWidget* control : designerControls())
        control->setEnabled(true);
}

QList<QWidget*> Form10::designerControls() const
{
    const FilterControls& f = m_filters;
    return {m_columns,        m_columnsFrame,     m_nameLabel,   m_name,        m_save,
            m_run,            m_details,          f.accountLabel, f.account,    f.durationLabel,
            f.duration,       f.greater,          f.less,         f.dates.label, f.dates.startTick,
            f.dates.startDate, f.dates.endTick,   f.dates.endDate, f.extensionLabel, f.extension,
            m_output.frame};
}

bool Form10::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on a date box opens its calendar.
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == m_filters.dates.startDate || watched == m_filters.dates.endDate)) {
        const bool start = watched == m_filters.dates.startDate;
        QPushButton* button = start ? m_filters.dates.startCalendar : m_filters.dates.endCalendar;
        button->setEnabled(true);
        m_filters.dates.showCalendar(CalendarTarget, start ? 1 : 2);
    }
    return QWidget::eventFilter(watched, event);
}

void Form10::saveReport()
{
    const QString name = m_name->text();
    QStringList listed;
    for (int i = 0; i < m_reports->count(); ++i)
        listed << m_reports->item(i)->text();
    if (const auto refusal = saveRefusal(m_session.AccessRights, name, listed)) {
        MessageBox::show(*refusal, SaveTitle, MessageBox::Icon::Exclamation);
        return;
    }
    QString error;
    if (!CustomReportFiles::save(m_folder, name, definitionOf(values()), &error)) {
        MessageBox::show(NotSavedMessage + error, SaveTitle, MessageBox::Icon::Exclamation);
        return;
    }
    m_reports->addItem(name);
    MessageBox::show(SavedMessage, SaveTitle, MessageBox::Icon::Information);
    const QString user = m_session.LoggedInUser;
    const auto audit = [&](QString* failure) {
        return WriteAccessLog(user, AccessLogEvent::ReportCreated + name, failure);
    };
    if (!onSharedDatabase(audit, &error))
        qWarning() << "The audit row \"Report Created - \" could not be written:" << error;
}

void Form10::refuse(const QString& message)
{
    m_wait.hide();
    MessageBox::show(message, ReportsTitle, MessageBox::Icon::Exclamation);
}

void Form10::runReport()
{
    if (Job::isRunning(this))
        return;
    m_filters.extension->setText(paddedExtension(m_filters.extension->text()));
    const CustomReportRequest request = requestOf(values(), m_session);
    if (const auto failure = validate(request))
        return refuse(*failure);
    if (request.output) {
        if (const auto missing = ReportHandOff::missingChoice(*request.output, request.printer, request.program))
            return refuse(*missing);
    }

    m_wait.start();
    Job* job = Job::start(this, programDatabaseSettings(), CustomReportRun::work(request), {m_wait.frame});
    connect(job, &Job::progressed, this, [this](qint64 done, qint64 total, const QString& text) {
        m_wait.progress(done, total, text);
    });
    connect(job, &Job::finished, this, [this, request](const JobResult& result) {
        if (!result.ok)
            return refuse(NotRunMessage + result.error);
        finishRun(request, result.value.value<CustomReportResult>());
    });
}

void Form10::finishRun(const CustomReportRequest& request, const CustomReportResult& result)
{
    using Outcome = CustomReportResult::Outcome;
    switch (result.outcome) {
    case Outcome::NoData:
        m_wait.hide();
        MessageBox::show(NoDataMessage, ReportsTitle, MessageBox::Icon::Critical);
        return;
    case Outcome::QueryFailed:
    case Outcome::FileFailed:
        return refuse(NotRunMessage + result.error);
    case Outcome::Done:
        break;
    }
    if (!result.auditError.isEmpty())
        qWarning() << "The audit row \"Report Run - \" could not be written:" << result.auditError;
    m_wait.transferring->show();
    if (!request.output) {
        m_wait.hide();   // no output chosen: the report stays in its file
        return;
    }
    QString error;
    if (!ReportHandOff::handOver(this, m_session, *request.output, result.report, request.printer, request.program,
                                 &error))
        refuse(error);
}
