/*
 * Runs the scheduled reports window. The constructor fills the two time combos, groups the radio
 * buttons, connects lists and buttons to the handlers and, with the ScheduledReports right, loads
 * the report names and task names. Create and Edit fill the controls and switch to the editing
 * state. Save checks the task through ScheduleService, saves it, lists its name and returns to the
 * list state. Delete asks, removes and refills the list. The four task handlers return early
 * without the right, and a window shown without it reports this and unloads itself.
 */
#include "reports/scheduled/Form16.h"

#include "ui_Form16.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "reports/common/BrowseForFolder.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/scheduled/ScheduleService.h"
#include "shared/AccessLog.h"
#include "shared/Rights.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QTimer>

namespace Reports {

namespace {

// No option of the group chosen.
void clearChoice(QButtonGroup* group)
{
    // An exclusive group keeps one button checked, so exclusivity is switched off while every
    // button is unchecked, then switched back on.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// Every minute of the day, "00:00" to "23:59".
QStringList minutesOfDay()
{
    QStringList minutes;
    minutes.reserve(24 * 60);
    // Minute 0 gives "00:00" and minute 1439 gives "23:59"; a task's stored times are matched
    // against these 1440 texts with findText.
    for (int minute = 0; minute < 24 * 60; ++minute)
        minutes.append(QTime(minute / 60, minute % 60).toString(QStringLiteral("HH:mm")));
    return minutes;
}

QString currentText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    // The current item counts only while it is selected, so a list whose selection was cleared
    // gives empty text, which callers treat as no choice.
    return item && item->isSelected() ? item->text() : QString();
}

void selectText(QListWidget* list, const QString& text)
{
    // Matching is on the whole, case-sensitive text, and with duplicates the first is chosen. With
    // no match both the current item and the selection are cleared, so currentText gives empty
    // text.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty()) {
        list->setCurrentItem(nullptr);
        list->clearSelection();
        return;
    }
    list->setCurrentItem(found.first());
    found.first()->setSelected(true);
}

void showCritical(const QString& text)
{
    MessageBox::show(text, ScheduleService::MessageTitle, MessageBox::Icon::Critical);
}

} // namespace

// The right is checked once, here, and kept in m_permitted for the handlers and showEvent.
Form16::Form16(Session& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form16>()), m_session(session), m_permitted(session.AccessRights.HasRight(Right::ScheduledReports)), m_pickFolder(BrowseForFolder)
{
    m_ui->setupUi(this);
    WindowHeader::setUp(this, *m_ui);

    const QStringList minutes = minutesOfDay();
    for (QComboBox* time : {m_ui->Combo5, m_ui->Combo6}) {
        time->addItems(minutes);
        // Index -1 leaves no time chosen, so currentText is empty until the user or an edited task
        // picks one.
        time->setCurrentIndex(-1);
    }
    // Both groups are children of the window; the four frequency options are exclusive among
    // themselves, apart from the two output options.
    m_frequencyGroup = new QButtonGroup(this);
    for (QRadioButton* option : {m_ui->Option3, m_ui->Option4, m_ui->Option5, m_ui->Option6})
        m_frequencyGroup->addButton(option);
    m_outputGroup = new QButtonGroup(this);
    for (QRadioButton* option : {m_ui->Option1, m_ui->Option2})
        m_outputGroup->addButton(option);

    connect(m_ui->List6, &QListWidget::itemSelectionChanged, this, &Form16::SelectTask);
    connect(m_ui->List2, &QListWidget::itemSelectionChanged, this, &Form16::EnableReportFilters);
    connect(m_ui->Command4, &QPushButton::clicked, this, &Form16::CreateNewTask);
    connect(m_ui->Command5, &QPushButton::clicked, this, &Form16::EditSelectedTask);
    connect(m_ui->Command6, &QPushButton::clicked, this, &Form16::DeleteSelectedTask);
    connect(m_ui->Command3, &QPushButton::clicked, this, &Form16::BrowseOutputFolder);
    connect(m_ui->Command2, &QPushButton::clicked, this, &Form16::SaveSchedule);
    connectCloseButton(m_ui->Command1, this);
    returnsToOptionsForm(this);

    // Starts in the list state with File chosen. Reports and tasks load only with the right, so
    // without it the lists stay empty until showEvent unloads the window.
    setEditing(false);
    m_ui->Option1->setChecked(true);
    if (m_permitted)
        LoadScheduleWindow();
}

Form16::~Form16() = default;

void Form16::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown without the right: say so and go back.
    if (!m_permitted) {
        // A zero timer runs the message and the unload after the show event has finished, not
        // inside it.
        QTimer::singleShot(0, this, [this] {
            showCritical(NotPermitted);
            Forms::Unload(this);
        });
    }
}

void Form16::LoadScheduleWindow()
{
    if (const std::optional<QString> missing = ScheduleService::missingFolders()) {
        // Once, after the window is up.
        QTimer::singleShot(0, this, [text = *missing] { showCritical(text); });
    }
    m_ui->List2->clear();
    m_ui->List2->addItems(ScheduleService::reportNames(ScheduleService::standardFolder()));
    fillTaskList();
}

void Form16::fillTaskList()
{
    m_ui->List6->clear();
    m_ui->List6->addItems(ScheduleService::taskNames(ScheduledTasks::folder()));
    // After a refill no item is selected, so this disables Edit and Delete.
    SelectTask();
}

void Form16::EnableReportFilters()
{
    const ScheduleService::Filters allowed = ScheduleService::filtersOf(currentText(m_ui->List2));
    const auto apply = [](bool on, QLabel* label, QLineEdit* box) {
        label->setEnabled(on);
        box->setEnabled(on);
        // A filter box that is switched off is also emptied, so a task saved afterwards carries no
        // value for a filter its report does not take.
        if (!on)
            box->clear();
    };
    apply(allowed.account, m_ui->Label9, m_ui->Text3);
    apply(allowed.duration, m_ui->Label11, m_ui->Text5);
    apply(allowed.date, m_ui->Label10, m_ui->Text4);
    apply(allowed.extension, m_ui->Label12, m_ui->Text6);
    apply(allowed.site, m_ui->Label13, m_ui->Text7);
    // The time combos are only disabled, not reset, so a chosen time stays in them.
    m_ui->Label14->setEnabled(allowed.time);
    m_ui->Combo5->setEnabled(allowed.time);
    m_ui->Combo6->setEnabled(allowed.time);
}

void Form16::SelectTask()
{
    const bool chosen = !currentText(m_ui->List6).isEmpty();
    m_ui->Command5->setEnabled(chosen);
    m_ui->Command6->setEnabled(chosen);
}

void Form16::setEditing(bool editing)
{
    m_ui->Text2->setEnabled(editing);
    m_ui->List2->setEnabled(editing);
    m_ui->Frame1->setEnabled(editing);
    m_ui->Frame2->setEnabled(editing);
    m_ui->Command2->setEnabled(editing);
    // The task list is locked while editing, so the selection that Save passes as the earlier name
    // stays put.
    m_ui->List6->setEnabled(!editing);
}

void Form16::CreateNewTask()
{
    if (!m_permitted)
        return;
    m_ui->Text2->clear();
    m_ui->Text1->clear();
    m_ui->Option1->setChecked(true);
    // A new task: Save will pass no earlier name.
    m_editMode = false;
    setEditing(true);
    m_ui->Text2->setFocus();
}

void Form16::EditSelectedTask()
{
    const QString name = currentText(m_ui->List6);
    if (!m_permitted || name.isEmpty())
        return;
    const ScheduledTask task = ScheduledTasks::readFile(ScheduledTasks::filePath(name));
    // Any other output value leaves the radio buttons as they were.
    if (task.output == QLatin1String("File"))
        m_ui->Option1->setChecked(true);
    else if (task.output == QLatin1String("Email"))
        m_ui->Option2->setChecked(true);
    m_ui->Text1->setText(task.outputLocation);
    m_editMode = true;
    m_ui->Text2->setText(name);

    // The rest of the task too, so that saving it unchanged rewrites the same task.
    selectText(m_ui->List2, task.report);
    // Called directly, before the boxes are filled, so that boxes the chosen report allows are
    // enabled; the lines below then set every box's text.
    EnableReportFilters();
    m_ui->Text3->setText(task.account);
    m_ui->Text4->setText(task.date);
    m_ui->Text5->setText(task.duration);
    m_ui->Text6->setText(task.extension);
    m_ui->Text7->setText(task.site);
    // findText gives -1 for a time that is not in the list, which leaves the combo with nothing
    // chosen.
    m_ui->Combo5->setCurrentIndex(m_ui->Combo5->findText(task.timeFrom));
    m_ui->Combo6->setCurrentIndex(m_ui->Combo6->findText(task.timeTo));
    // The frequency is looked up by task name; with none, all four options are left unchecked.
    chooseFrequency(ScheduledTasks::currentFrequency(name));

    setEditing(true);
}

void Form16::BrowseOutputFolder()
{
    const QString folder = m_pickFolder(this, FolderPrompt);
    // An empty answer leaves the box as it was; otherwise a '/' is appended so the location ends
    // in a separator.
    if (!folder.isEmpty())
        m_ui->Text1->setText(folder + QLatin1Char('/'));
}

std::optional<Frequency> Form16::chosenFrequency() const
{
    if (m_ui->Option3->isChecked())
        return Frequency::Hourly;
    if (m_ui->Option4->isChecked())
        return Frequency::Daily;
    if (m_ui->Option5->isChecked())
        return Frequency::Weekly;
    if (m_ui->Option6->isChecked())
        return Frequency::Monthly;
    return std::nullopt;
}

void Form16::chooseFrequency(std::optional<Frequency> frequency)
{
    clearChoice(m_frequencyGroup);
    if (!frequency)
        return;
    switch (*frequency) {
    case Frequency::Hourly:
        m_ui->Option3->setChecked(true);
        break;
    case Frequency::Daily:
        m_ui->Option4->setChecked(true);
        break;
    case Frequency::Weekly:
        m_ui->Option5->setChecked(true);
        break;
    case Frequency::Monthly:
        m_ui->Option6->setChecked(true);
        break;
    }
}

ScheduledTask Form16::taskFromControls() const
{
    ScheduledTask task;
    task.name = m_ui->Text2->text();
    task.report = currentText(m_ui->List2);
    task.user = m_session.LoggedInUser;
    // Output is File when Option1 is checked and Email otherwise, including when neither button is
    // checked.
    task.output = m_ui->Option1->isChecked() ? QStringLiteral("File") : QStringLiteral("Email");
    task.outputLocation = m_ui->Text1->text();
    task.account = m_ui->Text3->text();
    task.duration = m_ui->Text5->text();
    task.date = m_ui->Text4->text();
    task.extension = m_ui->Text6->text();
    task.site = m_ui->Text7->text();
    task.timeFrom = m_ui->Combo5->currentText();
    task.timeTo = m_ui->Combo6->currentText();
    return task;
}

void Form16::SaveSchedule()
{
    if (!m_permitted)
        return;
    const ScheduledTask task = taskFromControls();
    const std::optional<Frequency> frequency = chosenFrequency();
    // checkSave receives only whether a frequency is chosen; any refusal shows its text and stops
    // the save before the frequency is used.
    if (const std::optional<QString> refused = ScheduleService::checkSave(task.name, frequency.has_value(), task.report)) {
        showCritical(*refused);
        return;
    }
    if (const std::optional<QString> refused = ScheduleService::checkSite(task.report, task.site)) {
        showCritical(*refused);
        m_ui->Text7->setFocus();
        return;
    }
    // In edit mode, the task List6 has selected since editing began is passed as the earlier name,
    // so the saved task replaces it.
    const std::optional<QString> earlierName =
        m_editMode ? std::optional<QString>(currentText(m_ui->List6)) : std::nullopt;
    QString error;
    if (!ScheduleService::save(task, *frequency, earlierName, &error)) {
        showCritical(error);
        return;
    }
    // The name is added only when it is not listed yet, so saving an existing task does not list
    // it twice.
    if (m_ui->List6->findItems(task.name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        m_ui->List6->addItem(task.name);

    m_ui->Text2->clear();
    m_ui->Text1->clear();
    // Only a File choice is cleared; the output group then has nothing checked until a button is
    // checked again.
    if (m_ui->Option1->isChecked())
        clearChoice(m_outputGroup); // a chosen "Email" stays chosen
    setEditing(false);
    // The log row is written only after a successful save, and a logging failure is shown as a
    // warning because the task is already saved.
    writeLogRow();
}

void Form16::writeLogRow()
{
    const QString user = m_session.LoggedInUser;
    QString error;
    if (!writeAccessLogRow(user, AccessLogEvent::SavedScheduledReports, &error))
        MessageBox::show(QStringLiteral("The task is saved. ") + error,
                         ScheduleService::MessageTitle, MessageBox::Icon::Exclamation);
}

void Form16::DeleteSelectedTask()
{
    const QString name = currentText(m_ui->List6);
    if (!m_permitted || name.isEmpty())
        return;
    // Any answer but Yes cancels the delete.
    if (MessageBox::show(ScheduleService::deleteQuestion(name), ScheduleService::DeleteTitle,
                         MessageBox::Icon::Question, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    QString error;
    if (!ScheduleService::remove(name, &error))
        showCritical(error);
    // The list is refilled even after a failed removal, so it shows the tasks the folder holds
    // either way.
    fillTaskList();
}

} // namespace Reports
