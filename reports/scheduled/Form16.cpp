#include "reports/scheduled/Form16.h"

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
#include "shared/WindowHelpers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QTimer>

namespace {

constexpr int ClientWidth = 720;
constexpr int ClientHeight = 600;
constexpr int RightX = 262;                          // the editing controls' column
constexpr int RightWidth = ClientWidth - RightX - 12;

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& at)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(at);
    return label;
}

QLineEdit* addBox(QWidget* parent, const char* name, const QRect& at)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(at);
    return box;
}

QPushButton* addButton(QWidget* parent, const char* name, const QString& caption, const QRect& at)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(at);
    return button;
}

QRadioButton* addOption(QWidget* parent, QButtonGroup* group, const char* name, const QString& caption,
                        const QRect& at)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(QLatin1String(name));
    option->setGeometry(at);
    group->addButton(option);
    return option;
}

QGroupBox* addFrame(QWidget* parent, const char* name, const QString& caption, const QRect& at)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(at);
    return frame;
}

// A borderless panel inside a frame.
QWidget* addPanel(QWidget* parent, const char* name, const QRect& at)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(at);
    return panel;
}

// No option of the group chosen.
void clearChoice(QButtonGroup* group)
{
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
    for (int minute = 0; minute < 24 * 60; ++minute)
        minutes.append(QTime(minute / 60, minute % 60).toString(QStringLiteral("HH:mm")));
    return minutes;
}

QString currentText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void selectText(QListWidget* list, const QString& text)
{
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

Form16::Form16(Session& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_permitted(session.AccessRights.HasRight(ScheduledReportsRight))
    , m_pickFolder(BrowseForFolder)
{
    InitCommonControlsVB();
    WindowHeader::setUpWindow(this, QStringLiteral("Orvane Reports Tool - Scheduled Reports"),
                              {ClientWidth, ClientHeight});
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    WindowHeader::addTitle(this);
    WindowHeader::addRule(this);

    buildTaskFrame();
    buildTaskControls();
    buildScheduleFrame();
    buildOutputFrame();

    WindowHeader::addRule(this, "Line2", ClientHeight - 52);
    m_command2 = addButton(this, "Command2", QStringLiteral("Save Schedule"),
                           {ClientWidth - 344, ClientHeight - 42, 160, 32});
    QPushButton* command1 = addButton(this, "Command1", QStringLiteral("Exit Schedule Screen"),
                                      {ClientWidth - 172, ClientHeight - 42, 160, 32});
    command1->setToolTip(QStringLiteral("Close and save changes"));

    connect(m_list6, &QListWidget::itemSelectionChanged, this, &Form16::SelectTask);
    connect(m_list2, &QListWidget::itemSelectionChanged, this, &Form16::EnableReportFilters);
    connect(m_command4, &QPushButton::clicked, this, &Form16::CreateNewTask);
    connect(m_command5, &QPushButton::clicked, this, &Form16::EditSelectedTask);
    connect(m_command6, &QPushButton::clicked, this, &Form16::DeleteSelectedTask);
    connect(m_command3, &QPushButton::clicked, this, &Form16::BrowseOutputFolder);
    connect(m_command2, &QPushButton::clicked, this, &Form16::SaveSchedule);
    connectCloseButton(command1, this);
    returnsToOptionsForm(this);

    setEditing(false);
    m_option1->setChecked(true);
    if (m_permitted)
        LoadScheduleWindow();
}

void Form16::buildTaskFrame()
{
    // As tall as the editing column beside it.
    m_frame3 = addFrame(this, "Frame3", QStringLiteral("Current Tasks"), {12, 66, RightX - 24, 468});
    m_list6 = new QListWidget(m_frame3);
    m_list6->setObjectName(QStringLiteral("List6"));
    m_list6->setGeometry(10, 26, RightX - 44, 316);
    const int width = RightX - 44;
    m_command4 = addButton(m_frame3, "Command4", QStringLiteral("Create New"), {10, 354, width, 30});
    m_command5 = addButton(m_frame3, "Command5", QStringLiteral("Edit Selected"), {10, 390, width, 30});
    m_command6 = addButton(m_frame3, "Command6", QStringLiteral("Delete Selected"), {10, 426, width, 30});
}

void Form16::buildTaskControls()
{
    addLabel(this, "Label2", QStringLiteral("Task Name:"), {RightX, 72, 150, 24});
    m_text2 = addBox(this, "Text2", {RightX + 150, 72, RightWidth - 150, 24});
    addLabel(this, "Label3", QStringLiteral("Select Preset Report:"), {RightX, 104, RightWidth, 22});
    m_list2 = new QListWidget(this);
    m_list2->setObjectName(QStringLiteral("List2"));
    m_list2->setGeometry(RightX, 128, RightWidth, 112);
}

void Form16::buildScheduleFrame()
{
    m_frame2 = addFrame(this, "Frame2", QStringLiteral("Schedule"), {RightX, 248, RightWidth, 188});
    QWidget* filters = addPanel(m_frame2, "Picture1", {8, 22, 300, 160});
    const auto row = [](int n) { return 2 + n * 26; };
    m_label9 = addLabel(filters, "Label9", QStringLiteral("Account:"), {0, row(0), 80, 24});
    m_text3 = addBox(filters, "Text3", {84, row(0), 210, 24});
    m_label10 = addLabel(filters, "Label10", QStringLiteral("Date:"), {0, row(1), 80, 24});
    m_text4 = addBox(filters, "Text4", {84, row(1), 210, 24});
    m_label11 = addLabel(filters, "Label11", QStringLiteral("Duration:"), {0, row(2), 80, 24});
    m_text5 = addBox(filters, "Text5", {84, row(2), 210, 24});
    m_label12 = addLabel(filters, "Label12", QStringLiteral("Extension:"), {0, row(3), 80, 24});
    m_text6 = addBox(filters, "Text6", {84, row(3), 210, 24});
    m_label13 = addLabel(filters, "Label13", QStringLiteral("Site:"), {0, row(4), 80, 24});
    m_text7 = addBox(filters, "Text7", {84, row(4), 210, 24});
    m_label14 = addLabel(filters, "Label14", QStringLiteral("Time:"), {0, row(5), 80, 24});
    const QStringList minutes = minutesOfDay();
    m_combo5 = new QComboBox(filters);
    m_combo5->setObjectName(QStringLiteral("Combo5"));
    m_combo5->addItems(minutes);
    m_combo5->setGeometry(84, row(5), 100, 24);
    m_combo6 = new QComboBox(filters);
    m_combo6->setObjectName(QStringLiteral("Combo6"));
    m_combo6->addItems(minutes);
    m_combo6->setGeometry(194, row(5), 100, 24);
    m_combo5->setCurrentIndex(-1);
    m_combo6->setCurrentIndex(-1);

    QWidget* frequency = addPanel(m_frame2, "Picture2", {RightWidth - 130, 22, 120, 120});
    m_frequencyGroup = new QButtonGroup(this);
    m_option3 = addOption(frequency, m_frequencyGroup, "Option3", QStringLiteral("Hourly"), {0, 2, 120, 24});
    m_option4 = addOption(frequency, m_frequencyGroup, "Option4", QStringLiteral("Daily"), {0, 28, 120, 24});
    m_option5 = addOption(frequency, m_frequencyGroup, "Option5", QStringLiteral("Weekly"), {0, 54, 120, 24});
    m_option6 = addOption(frequency, m_frequencyGroup, "Option6", QStringLiteral("Monthly"), {0, 80, 120, 24});

    for (QWidget* control : std::initializer_list<QWidget*>{m_label9, m_text3, m_label10, m_text4, m_label11, m_text5,
                                                           m_label12, m_text6, m_label13, m_text7, m_label14,
                                                           m_combo5, m_combo6})
        control->setEnabled(false);
}

void Form16::buildOutputFrame()
{
    m_frame1 = addFrame(this, "Frame1", QStringLiteral("Output"), {RightX, 444, RightWidth, 90});
    QWidget* panel = addPanel(m_frame1, "Picture3", {8, 22, RightWidth - 16, 62});
    m_outputGroup = new QButtonGroup(this);
    m_option1 = addOption(panel, m_outputGroup, "Option1", QStringLiteral("Exported File"), {0, 0, 150, 24});
    m_option2 = addOption(panel, m_outputGroup, "Option2", QStringLiteral("Email"), {160, 0, 120, 24});
    addLabel(panel, "Label4", QStringLiteral("Location:"), {0, 32, 80, 24});
    m_text1 = addBox(panel, "Text1", {84, 32, panel->width() - 84 - 40, 24});
    m_command3 = addButton(panel, "Command3", QStringLiteral("..."), {panel->width() - 34, 31, 34, 26});
}

void Form16::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown without the right: say so and go back.
    if (!m_permitted) {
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
    m_list2->clear();
    m_list2->addItems(ScheduleService::reportNames(ScheduleService::standardFolder()));
    fillTaskList();
}

void Form16::fillTaskList()
{
    m_list6->clear();
    m_list6->addItems(ScheduleService::taskNames(ScheduledTasks::folder()));
    SelectTask();
}

void Form16::EnableReportFilters()
{
    const ScheduleService::Filters allowed = ScheduleService::filtersOf(currentText(m_list2));
    const auto apply = [](bool on, QLabel* label, QLineEdit* box) {
        label->setEnabled(on);
        box->setEnabled(on);
        if (!on)
            box->clear();
    };
    apply(allowed.account, m_label9, m_text3);
    apply(allowed.duration, m_label11, m_text5);
    apply(allowed.date, m_label10, m_text4);
    apply(allowed.extension, m_label12, m_text6);
    apply(allowed.site, m_label13, m_text7);
    m_label14->setEnabled(allowed.time);
    m_combo5->setEnabled(allowed.time);
    m_combo6->setEnabled(allowed.time);
}

void Form16::SelectTask()
{
    const bool chosen = !currentText(m_list6).isEmpty();
    m_command5->setEnabled(chosen);
    m_command6->setEnabled(chosen);
}

void Form16::setEditing(bool editing)
{
    m_text2->setEnabled(editing);
    m_list2->setEnabled(editing);
    m_frame1->setEnabled(editing);
    m_frame2->setEnabled(editing);
    m_command2->setEnabled(editing);
    m_list6->setEnabled(!editing);
}

void Form16::CreateNewTask()
{
    if (!m_permitted)
        return;
    m_text2->clear();
    m_text1->clear();
    m_option1->setChecked(true);
    m_editMode = false;
    setEditing(true);
    m_text2->setFocus();
}

void Form16::EditSelectedTask()
{
    const QString name = currentText(m_list6);
    if (!m_permitted || name.isEmpty())
        return;
    const ScheduledTask task = ScheduledTasks::readFile(ScheduledTasks::filePath(name));
    if (task.output == QLatin1String("File"))
        m_option1->setChecked(true);
    else if (task.output == QLatin1String("Email"))
        m_option2->setChecked(true);
    m_text1->setText(task.outputLocation);
    m_editMode = true;
    m_text2->setText(name);

    // The rest of the task too, so that saving it unchanged rewrites the same task.
    selectText(m_list2, task.report);
    EnableReportFilters();
    m_text3->setText(task.account);
    m_text4->setText(task.date);
    m_text5->setText(task.duration);
    m_text6->setText(task.extension);
    m_text7->setText(task.site);
    m_combo5->setCurrentIndex(m_combo5->findText(task.timeFrom));
    m_combo6->setCurrentIndex(m_combo6->findText(task.timeTo));
    chooseFrequency(ScheduledTasks::currentFrequency(name));

    setEditing(true);
}

void Form16::BrowseOutputFolder()
{
    const QString folder = m_pickFolder(this, FolderPrompt);
    if (!folder.isEmpty())
        m_text1->setText(folder + QLatin1Char('/'));
}

std::optional<Frequency> Form16::chosenFrequency() const
{
    if (m_option3->isChecked())
        return Frequency::Hourly;
    if (m_option4->isChecked())
        return Frequency::Daily;
    if (m_option5->isChecked())
        return Frequency::Weekly;
    if (m_option6->isChecked())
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
        m_option3->setChecked(true);
        break;
    case Frequency::Daily:
        m_option4->setChecked(true);
        break;
    case Frequency::Weekly:
        m_option5->setChecked(true);
        break;
    case Frequency::Monthly:
        m_option6->setChecked(true);
        break;
    }
}

ScheduledTask Form16::taskFromControls() const
{
    ScheduledTask task;
    task.name = m_text2->text();
    task.report = currentText(m_list2);
    task.user = m_session.LoggedInUser;
    task.output = m_option1->isChecked() ? QStringLiteral("File") : QStringLiteral("Email");
    task.outputLocation = m_text1->text();
    task.account = m_text3->text();
    task.duration = m_text5->text();
    task.date = m_text4->text();
    task.extension = m_text6->text();
    task.site = m_text7->text();
    task.timeFrom = m_combo5->currentText();
    task.timeTo = m_combo6->currentText();
    return task;
}

void Form16::SaveSchedule()
{
    if (!m_permitted)
        return;
    const ScheduledTask task = taskFromControls();
    const std::optional<Frequency> frequency = chosenFrequency();
    if (const std::optional<QString> refused = ScheduleService::checkSave(task.name, frequency.has_value(), task.report)) {
        showCritical(*refused);
        return;
    }
    if (const std::optional<QString> refused = ScheduleService::checkSite(task.report, task.site)) {
        showCritical(*refused);
        m_text7->setFocus();
        return;
    }
    const std::optional<QString> earlierName =
        m_editMode ? std::optional<QString>(currentText(m_list6)) : std::nullopt;
    QString error;
    if (!ScheduleService::save(task, *frequency, earlierName, &error)) {
        showCritical(error);
        return;
    }
    if (m_list6->findItems(task.name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        m_list6->addItem(task.name);

    m_text2->clear();
    m_text1->clear();
    if (m_option1->isChecked())
        clearChoice(m_outputGroup);   // a chosen "Email" stays chosen
    setEditing(false);
    writeLogRow();
}

void Form16::writeLogRow()
{
    const QString user = m_session.LoggedInUser;
    QString error;
    if (!onSharedDatabase(
            [&user](QString* e) { return WriteAccessLog(user, AccessLogEvent::SavedScheduledReports, e); }, &error))
        MessageBox::show(QStringLiteral("The task is saved, but the access log row could not be written: ") + error,
                         ScheduleService::MessageTitle, MessageBox::Icon::Exclamation);
}

void Form16::DeleteSelectedTask()
{
    const QString name = currentText(m_list6);
    if (!m_permitted || name.isEmpty())
        return;
    if (MessageBox::show(ScheduleService::deleteQuestion(name), ScheduleService::DeleteTitle,
                         MessageBox::Icon::Question, MessageBox::Buttons::YesNo)
        != MessageBox::Result::Yes)
        return;
    QString error;
    if (!ScheduleService::remove(name, &error))
        showCritical(error);
    fillTaskList();
}
