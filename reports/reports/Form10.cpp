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
#include <QMouseEvent>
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

template <class T>
T* named(T* widget, const char* name, const char* toolTip = nullptr)
{
    widget->setObjectName(QLatin1String(name));
    if (toolTip)
        widget->setToolTip(QString::fromUtf8(toolTip));
    return widget;
}

QLabel* label(const char* name, const char* text)
{
    return named(new QLabel(QString::fromUtf8(text)), name);
}

// An option button set as the designer's values say: a selected one clears
// the others of its group, a cleared one only itself.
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
    setUpWindow(this, QStringLiteral("Orvane Reports Tool - Custom Reports"), QSize(720, 560));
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
    m_columns->setMinimumHeight(CustomColumnCount * (fontMetrics().height() + 4) + 8);   // every column at once
    frame5Layout->addWidget(m_columns);
    left->addWidget(frame5);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 3);
    auto* nameRow = new QHBoxLayout;
    m_nameLabel = label("Label10", "Report Name:");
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
    auto* grid = new QGridLayout(frame3);
    auto* label2 = label("Label2", "Account Code:");
    m_account = named(new QLineEdit, "Text1", "Enter an account code");
    grid->addWidget(label2, 0, 0);
    grid->addWidget(m_account, 0, 1, 1, 3);
    auto* label3 = label("Label3", "Duration:");
    m_duration = named(new QLineEdit, "Text2", "Enter a duration (eg 00:01:00)");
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
    // The calendar lies over the details while it is open.
    m_dates = DateRangeControls::create(this, CalendarTarget, QPoint(width() - 330, RuleY + 40));
    grid->addWidget(m_dates.label, 2, 0);
    grid->addWidget(m_dates.startTick, 2, 1);
    grid->addWidget(m_dates.startDate, 2, 2);
    grid->addWidget(m_dates.startCalendar, 2, 3);
    grid->addWidget(m_dates.endTick, 3, 1);
    grid->addWidget(m_dates.endDate, 3, 2);
    grid->addWidget(m_dates.endCalendar, 3, 3);
    auto* label5 = label("Label5", "Extension:");
    m_extension = named(new QLineEdit, "Text5", "Enter an extension number");
    grid->addWidget(label5, 4, 0);
    grid->addWidget(m_extension, 4, 1, 1, 3);
    right->addWidget(frame3);
    m_labels = {label2, label3, m_dates.label, label5};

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

    connect(m_reports, &QListWidget::currentRowChanged, this, &Form10::chooseReport);
    connect(m_dates.startTick, &QCheckBox::toggled, m_dates.startCalendar, &QWidget::setEnabled);
    connect(m_dates.endTick, &QCheckBox::toggled, m_dates.endCalendar, &QWidget::setEnabled);
    m_dates.startDate->installEventFilter(this);
    m_dates.endDate->installEventFilter(this);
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

    // Everything but the report list and Cancel waits for a report to be chosen.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_columnsFrame, m_nameLabel, m_name, m_save, m_delete, m_details, m_account, m_duration, m_greater,
             m_less, m_dates.startTick, m_dates.endTick, m_dates.startDate, m_dates.endDate, m_dates.startCalendar,
             m_dates.endCalendar, m_extension, m_output.frame, m_run})
        control->setEnabled(false);
    for (QWidget* label : m_labels)
        label->setEnabled(false);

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
    v.account = m_account->text();
    v.duration = m_duration->text();
    v.greater = m_greater->isChecked();
    v.less = m_less->isChecked();
    v.startTick = m_dates.startTick->isChecked();
    v.startDate = m_dates.startDate->text();
    v.endTick = m_dates.endTick->isChecked();
    v.endDate = m_dates.endDate->text();
    v.extension = m_extension->text();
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
    m_account->setText(v.account);
    m_duration->setText(v.duration);
    setOption(m_greater, v.greater);
    setOption(m_less, v.less);
    m_dates.startTick->setChecked(v.startTick);
    m_dates.startDate->setText(v.startDate);
    m_dates.endTick->setChecked(v.endTick);
    m_dates.endDate->setText(v.endDate);
    m_extension->setText(v.extension);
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
    m_run->setEnabled(true);
    m_columns->setEnabled(true);
    m_columnsFrame->setEnabled(true);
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
    enableDesigner();
}

void Form10::enableDesigner()
{
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_columns, m_columnsFrame, m_name, m_save, m_run, m_account, m_duration, m_greater, m_less,
             m_dates.startTick, m_dates.endTick, m_dates.startDate, m_dates.endDate, m_extension, m_output.frame,
             m_details, m_nameLabel})
        control->setEnabled(true);
    for (QWidget* label : m_labels)
        label->setEnabled(true);
}

bool Form10::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on a date box opens its calendar.
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == m_dates.startDate || watched == m_dates.endDate)) {
        const bool start = watched == m_dates.startDate;
        QPushButton* button = start ? m_dates.startCalendar : m_dates.endCalendar;
        button->setEnabled(true);
        m_dates.showCalendar(CalendarTarget, start ? 1 : 2);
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
    if (!onSharedDatabase([&](QString* failure) { return WriteAccessLog(user, AccessLogEvent::ReportCreated + name, failure); },
                          &error))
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
    m_extension->setText(paddedExtension(m_extension->text()));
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
