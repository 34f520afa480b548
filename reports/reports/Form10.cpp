/*
 * Runs the custom report designer window. It lists the saved definitions, loads one or a blank
 * layout into the controls, saves the controls as a definition, and runs them as a background job.
 * values() and setValues() copy every control into and out of a DesignerValues snapshot, so the
 * CustomReportsDesigner functions work on plain values. A report choice reaches chooseReport()
 * through m_body's callback, which also enables the controls that load() disabled. Saving checks
 * saveRefusal before writing and logging; running validates the request and the output choice,
 * then finishRun hands the finished report to ReportHandOff.
 */
#include "reports/reports/Form10.h"

#include "ui_Form10.h"

#include "platform/MessageBox.h"
#include "platform/gui/Job.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "shared/AccessLog.h"

#include <QEvent>
#include <QtDebug>

namespace Reports {

using namespace CustomReportsDesigner;

namespace {

const QString SaveTitle = QStringLiteral("Report");
const QString SavedMessage = QStringLiteral("Report Saved!");
const QString NotSavedMessage = QStringLiteral("The report could not be saved: ");
const QString NoDataMessage = QStringLiteral("No data matches your query!");

// An option button set as the designer's values say, leaving the others of
// its group to their own values (a cleared button would not clear otherwise).
void setOption(QRadioButton* option, bool selected)
{
    // Returning early when the state already matches avoids needless toggled signals.
    // Auto-exclusivity is switched off around setChecked because an exclusive button ignores
    // setChecked(false); this way greater false and less false leave both buttons cleared.
    if (option->isChecked() == selected)
        return;
    option->setAutoExclusive(false);
    option->setChecked(selected);
    option->setAutoExclusive(true);
}

void chooseEntry(QComboBox* list, const QString& text)
{
    // MatchFixedString matches ignoring case. A text not in the list keeps the current entry (for
    // example a printer that has gone), while an empty text gives index -1 and clears the choice.
    const int index = list->findText(text, Qt::MatchFixedString);
    if (index >= 0 || text.isEmpty())
        list->setCurrentIndex(index);
}

} // namespace

Form10::Form10(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_ui(std::make_unique<Ui::Form10>())
{
    m_ui->setupUi(this);
    // m_body wires the shared filter, date and output controls and calls back into chooseReport;
    // CalendarTarget is handed to it for the date calendar.
    m_body.setUp(this, *m_ui, CalendarTarget, [this] { chooseReport(); });
    wireControls();
    // load() needs the UI built and the controls wired, since it disables them and fills the
    // lists.
    load();
    returnsToMainMenu(this);
}

Form10::~Form10() = default;

void Form10::wireControls()
{
    const DateRangeControls& dates = m_body.filters.dates;
    // Ticking a date check box enables its calendar button; unticking disables it again.
    connect(dates.startTick, &QCheckBox::toggled, dates.startCalendar, &QWidget::setEnabled);
    connect(dates.endTick, &QCheckBox::toggled, dates.endCalendar, &QWidget::setEnabled);
    // Lets eventFilter see double clicks on the two date boxes.
    dates.startDate->installEventFilter(this);
    dates.endDate->installEventFilter(this);
    connect(m_ui->Command7, &QPushButton::clicked, this, &Form10::saveReport);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form10::runReport);
    // "Delete Report" has no action.
}

void Form10::load()
{
    const Shown shown = shownFor(m_session.AccessRights);
    m_folder = CustomReportFiles::folder(m_session.ReportsLocation);
    m_ui->List2->addItems(reportList(m_session.AccessRights, m_folder));
    // No row is current or selected, so no report is loaded until the user picks one.
    m_ui->List2->setCurrentRow(-1);
    m_ui->List2->clearSelection();
    // One checkable row per custom column, in index order; values() and setValues() rely on row i
    // being column i.
    for (int i = 0; i < CustomColumnCount; ++i) {
        auto* entry = new QListWidgetItem(customColumn(i).entry, m_ui->List1);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        entry->setCheckState(Qt::Unchecked);
    }
    // Every column shows at once; the report list takes the rest of the height.
    m_ui->List1->setFixedHeight(m_ui->List1->sizeHintForRow(0) * CustomColumnCount + 2 * m_ui->List1->frameWidth() + 4);

    // Everything but the report list and Cancel waits for a report to be chosen.
    for (QWidget* control : designerControls())
        control->setEnabled(false);
    // Command8 is not in designerControls, so choosing a report does not enable it.
    m_ui->Command8->setEnabled(false);
    m_body.filters.dates.startCalendar->setEnabled(false);
    m_body.filters.dates.endCalendar->setEnabled(false);

    // Rights are applied after the blanket disabling, so they decide visibility and List1's state
    // at load.
    m_ui->Command8->setVisible(shown.deleteButton);
    m_ui->Command7->setVisible(shown.saveButton);
    m_ui->List1->setEnabled(shown.columnListEnabled);
    m_body.output.frame->setVisible(shown.outputFrame);
}

// isEnabledTo(frame) gives each combo's own enabled state even while the output frame is hidden by
// the rights.
DesignerValues Form10::values() const
{
    DesignerValues v;
    v.name = m_ui->Text6->text();
    for (int i = 0; i < CustomColumnCount; ++i)
        v.columns[i] = m_ui->List1->item(i)->checkState() == Qt::Checked;
    v.account = m_body.filters.account->text();
    v.duration = m_body.filters.duration->text();
    v.greater = m_body.filters.greater->isChecked();
    v.less = m_body.filters.less->isChecked();
    v.startTick = m_body.filters.dates.startTick->isChecked();
    v.startDate = m_body.filters.dates.startDate->text();
    v.endTick = m_body.filters.dates.endTick->isChecked();
    v.endDate = m_body.filters.dates.endDate->text();
    v.extension = m_body.filters.extension->text();
    v.screen = m_body.output.toScreen->isChecked();
    v.printer = m_body.output.toPrinter->isChecked();
    v.application = m_body.output.toProgram->isChecked();
    v.printersEnabled = m_body.output.printers->isEnabledTo(m_body.output.frame);
    v.programsEnabled = m_body.output.programs->isEnabledTo(m_body.output.frame);
    v.printerName = m_body.output.printers->currentText();
    v.program = m_body.output.programs->currentText();
    return v;
}

// Writes the snapshot back in the same order that values() reads it; option buttons go through
// setOption so a false value clears them, and combos through chooseEntry.
void Form10::setValues(const DesignerValues& v)
{
    m_ui->Text6->setText(v.name);
    for (int i = 0; i < CustomColumnCount; ++i)
        m_ui->List1->item(i)->setCheckState(v.columns[i] ? Qt::Checked : Qt::Unchecked);
    m_body.filters.account->setText(v.account);
    m_body.filters.duration->setText(v.duration);
    setOption(m_body.filters.greater, v.greater);
    setOption(m_body.filters.less, v.less);
    m_body.filters.dates.startTick->setChecked(v.startTick);
    m_body.filters.dates.startDate->setText(v.startDate);
    m_body.filters.dates.endTick->setChecked(v.endTick);
    m_body.filters.dates.endDate->setText(v.endDate);
    m_body.filters.extension->setText(v.extension);
    setOption(m_body.output.toScreen, v.screen);
    setOption(m_body.output.toPrinter, v.printer);
    setOption(m_body.output.toProgram, v.application);
    m_body.output.printers->setEnabled(v.printersEnabled);
    m_body.output.programs->setEnabled(v.programsEnabled);
    chooseEntry(m_body.output.printers, v.printerName);
    chooseEntry(m_body.output.programs, v.program);
}

void Form10::chooseReport()
{
    // No current item means nothing to load.
    QListWidgetItem* item = m_ui->List2->currentItem();
    if (!item)
        return;
    // Starts from the controls as they stand, so anything that newReport or applyDefinition leaves
    // alone, such as the printer choice, carries over.
    DesignerValues v = values();
    if (item->text().compare(CustomReportFiles::NewReportEntry, Qt::CaseInsensitive) == 0) {
        newReport(v);
    } else {
        v.name = item->text();
        // The program entries are taken from Combo2, so applyDefinition only chooses a program the
        // list offers.
        QStringList programs;
        for (int i = 0; i < m_body.output.programs->count(); ++i)
            programs << m_body.output.programs->itemText(i);
        applyDefinition(v, CustomReportFiles::load(m_folder, v.name), programs);
    }
    setValues(v);
    // Enabling comes after setValues, so the controls turn on already holding the chosen report's
    // values.
    for (QWidget* control : designerControls())
        control->setEnabled(true);
}

QList<QWidget*> Form10::designerControls() const
{
    const FilterControls& f = m_body.filters;
    return {m_ui->List1, m_ui->Frame5, m_ui->Label10, m_ui->Text6, m_ui->Command7,
            m_ui->Command1, m_ui->Frame3, f.accountLabel, f.account, f.durationLabel,
            f.duration, f.greater, f.less, f.dates.label, f.dates.startTick,
            f.dates.startDate, f.dates.endTick, f.dates.endDate, f.extensionLabel, f.extension,
            m_body.output.frame};
}

bool Form10::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on a date box opens its calendar.
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == m_body.filters.dates.startDate || watched == m_body.filters.dates.endDate)) {
        // The start box sets target 1 and the end box target 2; the matching calendar button is
        // enabled even when its check box is unticked.
        const bool start = watched == m_body.filters.dates.startDate;
        QPushButton* button = start ? m_body.filters.dates.startCalendar : m_body.filters.dates.endCalendar;
        button->setEnabled(true);
        m_body.filters.dates.showCalendar(CalendarTarget, start ? 1 : 2);
    }
    // The event is passed on rather than consumed, so the line edit still handles the double click
    // itself.
    return QWidget::eventFilter(watched, event);
}

void Form10::saveReport()
{
    const QString name = m_ui->Text6->text();
    QStringList listed;
    // Every listed name is passed, including the new-report entry when it is shown, so saveRefusal
    // can tell whether the name is new and needs the add right.
    for (int i = 0; i < m_ui->List2->count(); ++i)
        listed << m_ui->List2->item(i)->text();
    if (const auto refusal = saveRefusal(m_session.AccessRights, name, listed)) {
        MessageBox::show(*refusal, SaveTitle, MessageBox::Icon::Exclamation);
        return;
    }
    QString error;
    // The definition is built from the controls as they stand at the moment of saving.
    if (!CustomReportFiles::save(m_folder, name, definitionOf(values()), &error)) {
        MessageBox::show(NotSavedMessage + error, SaveTitle, MessageBox::Icon::Exclamation);
        return;
    }
    // The list gains the name only after the file was written.
    m_ui->List2->addItem(name);
    MessageBox::show(SavedMessage, SaveTitle, MessageBox::Icon::Information);
    // Logging comes after the success message; a failed log row is only warned about.
    if (!writeAccessLogRow(m_session.LoggedInUser, AccessLogEvent::ReportCreated + name, &error))
        qWarning().noquote() << error;
}

void Form10::runReport()
{
    // A job already running for this window blocks a second run.
    if (Job::isRunning(this))
        return;
    // The padded extension is written back into the box before the request is read from the
    // controls.
    m_body.filters.extension->setText(paddedExtension(m_body.filters.extension->text()));
    const CustomReportRequest request = requestOf(values(), m_session);
    // validate() refuses first; the printer or program check applies only when an output is set,
    // since without one the report stays in its file.
    if (const auto failure = validate(request))
        return m_body.refuse(*failure);
    if (request.output) {
        if (const auto missing = ReportHandOff::missingChoice(*request.output, request.printer, request.program))
            return m_body.refuse(*missing);
    }

    // The lambda copies the request, so finishRun sees the request as it was run, not the
    // controls' later state.
    m_body.run(CustomReportRun::work(request), [this, request](const QVariant& result) {
        finishRun(request, result.value<CustomReportResult>());
    });
}

void Form10::finishRun(const CustomReportRequest& request, const CustomReportResult& result)
{
    using Outcome = CustomReportResult::Outcome;
    switch (result.outcome) {
    // No data only hides the wait display and shows the message; the window stays open for another
    // try.
    case Outcome::NoData:
        m_body.wait.hide();
        MessageBox::show(NoDataMessage, ReportsTitle, MessageBox::Icon::Critical);
        return;
    case Outcome::QueryFailed:
    case Outcome::FileFailed:
        return m_body.refuse(ReportWindowBody::NotRunMessage + result.error);
    case Outcome::Done:
        break;
    }
    // A failed audit row does not stop the hand-off; it is only logged.
    if (!result.auditError.isEmpty())
        qWarning() << "The audit row \"Report Run - \" could not be written:" << result.auditError;
    m_body.wait.transferring->show();
    if (!request.output) {
        m_body.wait.hide(); // no output chosen: the report stays in its file
        return;
    }
    ReportHandOff::handOver(m_body, m_session, *request.output, result.report, request.printer, request.program);
}

} // namespace Reports
