/*
 * Runs the scheduled reports window offscreen with no database, in a scratch installation holding
 * three report definitions and a Reports/Scheduled folder, with only the scheduled reports right
 * granted. The helpers find child widgets by object name, and click lets events settle after every
 * click so each check sees the window's reaction. The tests cover the opening list state, which
 * filters each report allows, the order of Save's checks and their messages, and the task files
 * and cron entries left by create, edit, rename and delete. They also cover a task with no cron
 * entry, the injected folder picker, a missing right and a missing folder.
 */
#include "reports/scheduled/Form16.h"
#include "reports/scheduled/ScheduleService.h"
#include "shared/Rights.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/Screenshot.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Reports;

// The scheduled reports window driven offscreen, without a database (the
// access-log row fails and says so): its opening state, the filters a
// report allows, the checks of Save Schedule, creating, editing, renaming
// and deleting tasks.
namespace {

// The string has 42 '0' characters with only the ScheduledReports position set to '1'; that
// position counts from one, hence the minus one.
QString rightsWith27()
{
    QString rights(42, '0');
    rights[Right::ScheduledReports - 1] = '1';
    return rights;
}

class ScheduleWindow : public NoServerWindowTest {
protected:
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        m_install = std::make_unique<ScratchInstallation>();
        ASSERT_TRUE(QDir(m_install->reportsFolder()).mkpath("Reports/Scheduled"));
        // Account Only allows just the account filter, and Everything allows all six.
        writeDefinition("Account Only", "Account=True\r\nDuration=False\r\nDate=False\r\nExtension=False\r\n"
                                        "Site=False\r\nTime=False\r\n");
        writeDefinition("Everything", "Account=True\r\nDuration=True\r\nDate=True\r\nExtension=True\r\n"
                                      "Site=True\r\nTime=True\r\n");
        // Lower Case uses "true", "1" and "TRUE", which allow nothing because only "True" exactly
        // counts.
        writeDefinition("Lower Case", "Account=true\r\nSite=1\r\nTime=TRUE\r\n");
        m_session.LoggedInUser = "Administrator";
        m_session.AccessRights = Rights(rightsWith27());
    }
    void TearDown() override
    {
        NoServerWindowTest::TearDown();
        m_install.reset();
    }

    void writeDefinition(const QString& name, const QByteArray& options) const
    {
        QFile file(QDir(m_install->reportsFolder()).filePath("Reports/Standard/STD_" + name + ".ovt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Data]\r\nDate=True\r\n[Options]\r\n" + options);
    }
    QString taskFile(const QString& name) const
    {
        // Task files end in .ovr, and the task list shows them by base name, so "Daily.ovr"
        // appears as "Daily".
        return QDir(m_install->reportsFolder()).filePath("Reports/Scheduled/" + name + ".ovr");
    }
    // Entries are counted as plain files in the cron folder, and a saved task's entry name carries
    // underscores for spaces, as in "ORVANE_Daily_calls".
    QStringList cronEntries() const { return QDir(m_install->cronFolder()).entryList(QDir::Files); }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        // An unreadable file yields "<missing>", so a contents comparison fails visibly instead of
        // matching an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    Form16* open()
    {
        Form16* window = show<Form16>();
        settle();
        return window;
    }
    static void click(QWidget* window, const char* name)
    {
        auto* button = child<QAbstractButton>(window, name);
        // A gtest assertion in a void helper ends only the helper, so a missing button records a
        // failure and the click is skipped.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    static void choose(QWidget* window, const char* list, const QString& text)
    {
        auto* widget = child<QListWidget>(window, list);
        const QList<QListWidgetItem*> items = widget->findItems(text, Qt::MatchExactly);
        // Exactly one match is required, so a missing or duplicated list entry fails here instead
        // of choosing the wrong item.
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        widget->setCurrentItem(items.first());
    }
    static QStringList items(QWidget* window, const char* list)
    {
        QStringList texts;
        auto* widget = child<QListWidget>(window, list);
        for (int i = 0; i < widget->count(); ++i)
            texts << widget->item(i)->text();
        return texts;
    }
    static bool enabled(QWidget* window, const char* name) { return child(window, name)->isEnabled(); }
    static bool ownEnabled(QWidget* window, const char* name)
    {
        // isEnabled is false for any child of a disabled frame, whereas WA_ForceDisabled is set
        // only when the widget itself was disabled; this tells the two cases apart.
        return !child(window, name)->testAttribute(Qt::WA_ForceDisabled);
    }
    static bool checked(QWidget* window, const char* name) { return child<QRadioButton>(window, name)->isChecked(); }
    static QLineEdit* box(QWidget* window, const char* name) { return child<QLineEdit>(window, name); }
    static QComboBox* combo(QWidget* window, const char* name) { return child<QComboBox>(window, name); }
    static QStringList messages()
    {
        QStringList texts;
        for (const MessageBox::Shown& shown : shownButOptionsLists())
            texts << shown.text;
        return texts;
    }

    // A new task filled in as a user would, up to Save Schedule.
    void fillNewTask(Form16* window, const QString& name)
    {
        // Everything enables every filter box; Option4 gives a daily task and Option2 gives Email
        // output, as the saved file and frequency checks in CreateEditRenameAndDelete show.
        click(window, "Command4");
        box(window, "Text2")->setText(name);
        choose(window, "List2", "Everything");
        box(window, "Text3")->setText("123");
        box(window, "Text6")->setText("2001");
        box(window, "Text7")->setText("ALL");
        combo(window, "Combo5")->setCurrentText("08:00");
        combo(window, "Combo6")->setCurrentText("17:30");
        child<QRadioButton>(window, "Option4")->setChecked(true);
        child<QRadioButton>(window, "Option2")->setChecked(true);
        box(window, "Text1")->setText("/srv/out/");
    }

    std::unique_ptr<ScratchInstallation> m_install;
};

TEST_F(ScheduleWindow, OpensInTheListState)
{
    // Empty files are enough for the list, which comes out sorted by name.
    QFile(taskFile("Monthly")).open(QIODevice::WriteOnly);
    QFile(taskFile("Daily")).open(QIODevice::WriteOnly);
    Form16* window = open();
    EXPECT_EQ(window->windowTitle(), "Orvane Reports Tool - Scheduled Reports");
    EXPECT_EQ(child<QLabel>(window, "Label1")->text(), "Reports Tool");
    EXPECT_EQ(items(window, "List6"), (QStringList{"Daily", "Monthly"}));
    EXPECT_EQ(items(window, "List2"), (QStringList{"Account Only", "Everything", "Lower Case"}));
    // In the list state only the task list, New, Close and their frame respond, and Edit and
    // Delete stay disabled until a task is chosen.
    const struct {
        const char* name;
        bool enabled;
    } states[] = {
        {"Frame3", true},
        {"List6", true},
        {"Command4", true},
        {"Command5", false},
        {"Command6", false},
        {"Text2", false},
        {"List2", false},
        {"Frame2", false},
        {"Frame1", false},
        {"Command2", false},
        {"Command1", true},
    };
    for (const auto& s : states)
        EXPECT_EQ(enabled(window, s.name), s.enabled) << s.name;
    // Inside the disabled Output frame the location box and "..." are enabled themselves.
    EXPECT_TRUE(ownEnabled(window, "Text1"));
    EXPECT_TRUE(ownEnabled(window, "Command3"));
    // The filter boxes are disabled themselves, not just through their frame, until a chosen
    // report allows them.
    for (const char* filter : {"Text3", "Text4", "Text5", "Text6", "Text7", "Combo5", "Combo6", "Label9", "Label14"})
        EXPECT_FALSE(ownEnabled(window, filter)) << filter;
    // One entry for each minute of the day, 24 times 60 entries, from 00:00 to 23:59, with none
    // chosen at first.
    EXPECT_EQ(combo(window, "Combo5")->count(), 1440);
    EXPECT_EQ(combo(window, "Combo5")->itemText(0), "00:00");
    EXPECT_EQ(combo(window, "Combo6")->itemText(1439), "23:59");
    EXPECT_EQ(combo(window, "Combo5")->currentIndex(), -1);
    // Option1 starts checked and no frequency is chosen, so a new task fails the frequency check
    // until one is picked.
    EXPECT_TRUE(checked(window, "Option1"));
    for (const char* option : {"Option2", "Option3", "Option4", "Option5", "Option6"})
        EXPECT_FALSE(checked(window, option)) << option;
    EXPECT_EQ(child<QPushButton>(window, "Command1")->toolTip(), "Close and save changes");
    EXPECT_TRUE(messages().isEmpty());

    choose(window, "List6", "Daily");
    EXPECT_TRUE(enabled(window, "Command5"));
    EXPECT_TRUE(enabled(window, "Command6"));
    saveScreenshot(window, "Form16-list");
}

TEST_F(ScheduleWindow, FiltersFollowTheChosenReport)
{
    Form16* window = open();
    click(window, "Command4");
    choose(window, "List2", "Everything");
    // Everything turns on every filter box, both time lists and Label13.
    for (const char* filter : {"Text3", "Text4", "Text5", "Text6", "Text7", "Combo5", "Combo6", "Label13"})
        EXPECT_TRUE(enabled(window, filter)) << filter;
    box(window, "Text3")->setText("123");
    box(window, "Text7")->setText("002");
    combo(window, "Combo5")->setCurrentText("08:00");
    saveScreenshot(window, "Form16-editing");

    // Only "Account": the other boxes are disabled and emptied; the time lists keep their minutes.
    choose(window, "List2", "Account Only");
    EXPECT_TRUE(enabled(window, "Text3"));
    EXPECT_EQ(box(window, "Text3")->text(), "123");
    EXPECT_FALSE(enabled(window, "Text7"));
    EXPECT_EQ(box(window, "Text7")->text(), "");
    EXPECT_FALSE(enabled(window, "Combo5"));
    EXPECT_EQ(combo(window, "Combo5")->currentText(), "08:00");

    // Switches other than "True" exactly allow nothing.
    choose(window, "List2", "Lower Case");
    for (const char* filter : {"Text3", "Text7", "Combo5", "Label9"})
        EXPECT_FALSE(enabled(window, filter)) << filter;
}

TEST_F(ScheduleWindow, SaveChecksInOrder)
{
    Form16* window = open();
    click(window, "Command4");
    // Each call empties the record before clicking, so value(0) is the first box from that save
    // alone.
    const auto save = [&] {
        MessageBox::clearScript();
        click(window, "Command2");
        return MessageBox::shown();
    };
    QList<MessageBox::Shown> shown = save();
    // An empty name fails before anything else, with one critical box titled "Orvane Reports".
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, ScheduleService::NoNameMessage);
    EXPECT_EQ(shown[0].title, "Orvane Reports");
    EXPECT_EQ(shown[0].icon, MessageBox::Icon::Critical);
    // "Bad.name" counts as present, yet its BadNameMessage comes only after a frequency and a
    // report are set, so the name's form is checked last of these four.
    box(window, "Text2")->setText("Bad.name");
    EXPECT_EQ(save().value(0).text, ScheduleService::NoFrequencyMessage);
    child<QRadioButton>(window, "Option3")->setChecked(true);
    EXPECT_EQ(save().value(0).text, ScheduleService::NoReportMessage);
    choose(window, "List2", "Account Only");
    EXPECT_EQ(save().value(0).text, ScheduleService::BadNameMessage);
    // A report that filters by site needs a site; "ALL" is one.
    box(window, "Text2")->setText("Daily");
    choose(window, "List2", "Everything");
    // Both an empty site and a site of spaces count as no site.
    for (const char* empty : {"", "  "}) {
        box(window, "Text7")->setText(empty);
        EXPECT_EQ(save().value(0).text, ScheduleService::NoSiteMessage);
    }
    // A failed check leaves the window editing and writes nothing.
    EXPECT_TRUE(enabled(window, "Command2"));
    EXPECT_FALSE(enabled(window, "List6"));
    EXPECT_TRUE(cronEntries().isEmpty());
    // The Scheduled folder still holds no task file.
    EXPECT_TRUE(QDir(QFileInfo(taskFile("x")).path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ScheduleWindow, CreateEditRenameAndDelete)
{
    Form16* window = open();
    fillNewTask(window, "Daily calls");
    click(window, "Command2");
    // Saved: the file, its cron task, the list entry; the access log cannot be reached here and says so.
    EXPECT_EQ(contents(taskFile("Daily calls")),
              ";Orvane - Scheduled Report\r\n;\r\n[General]\r\nReport=Standard\\STD_Everything.ovt\r\n"
              "User=Administrator\r\nOutput=Email\r\nOutputLocation=/srv/out/\r\nAccount=123\r\nDuration=\r\n"
              "Date=\r\nExtension=2001\r\nSite=ALL\r\nTimeS=08:00\r\nTimeF=17:30\r\n");
    // A single cron entry is made, with the space in the task name written as an underscore.
    EXPECT_EQ(cronEntries(), QStringList{"ORVANE_Daily_calls"});
    EXPECT_EQ(ScheduledTasks::currentFrequency("Daily calls"), Frequency::Daily);
    EXPECT_EQ(items(window, "List6"), QStringList{"Daily calls"});
    ASSERT_EQ(MessageBox::shown().size(), 1);
    // With no database the save still succeeds, and one box says the access-log row could not be
    // written.
    EXPECT_TRUE(MessageBox::shown()[0].text.startsWith("The task is saved. The access log row"));
    // Back in the list state; "Email" stays chosen.
    EXPECT_FALSE(enabled(window, "Text2"));
    EXPECT_EQ(box(window, "Text2")->text(), "");
    EXPECT_EQ(box(window, "Text1")->text(), "");
    EXPECT_FALSE(enabled(window, "Command2"));
    EXPECT_TRUE(enabled(window, "List6"));
    EXPECT_TRUE(checked(window, "Option2"));

    // Edit brings the whole task back, so an unchanged save rewrites the same task,
    // whatever the controls held before.
    const QByteArray saved = contents(taskFile("Daily calls"));
    choose(window, "List6", "Daily calls");
    click(window, "Command4");
    // These changes to other controls are meant to be overwritten by Edit, which reloads every
    // field from the task file.
    choose(window, "List2", "Account Only");
    child<QRadioButton>(window, "Option6")->setChecked(true);
    child<QRadioButton>(window, "Option1")->setChecked(true);
    box(window, "Text2")->setText("Scratch");
    ASSERT_TRUE(enabled(window, "Command5"));
    click(window, "Command5");
    EXPECT_EQ(box(window, "Text2")->text(), "Daily calls");
    EXPECT_TRUE(checked(window, "Option2"));
    EXPECT_EQ(box(window, "Text1")->text(), "/srv/out/");
    EXPECT_EQ(child<QListWidget>(window, "List2")->currentItem()->text(), "Everything");
    EXPECT_EQ(box(window, "Text3")->text(), "123");
    EXPECT_EQ(box(window, "Text6")->text(), "2001");
    EXPECT_EQ(box(window, "Text7")->text(), "ALL");
    EXPECT_EQ(combo(window, "Combo5")->currentText(), "08:00");
    EXPECT_EQ(combo(window, "Combo6")->currentText(), "17:30");
    EXPECT_TRUE(checked(window, "Option4"));
    // The task list stays disabled while a task is being edited.
    EXPECT_FALSE(enabled(window, "List6"));
    MessageBox::clearScript();
    click(window, "Command2");
    EXPECT_EQ(contents(taskFile("Daily calls")), saved);
    EXPECT_EQ(items(window, "List6"), QStringList{"Daily calls"}); // not listed twice
    EXPECT_EQ(cronEntries(), QStringList{"ORVANE_Daily_calls"});

    // Renamed and made weekly: two files, one task.
    choose(window, "List6", "Daily calls");
    click(window, "Command5");
    box(window, "Text2")->setText("Weekly calls");
    child<QRadioButton>(window, "Option5")->setChecked(true);
    click(window, "Command2");
    // Saving under a new name keeps the old file but replaces the cron entry, so only the weekly
    // entry remains.
    EXPECT_TRUE(QFile::exists(taskFile("Daily calls")));
    EXPECT_TRUE(QFile::exists(taskFile("Weekly calls")));
    EXPECT_EQ(cronEntries(), QStringList{"ORVANE_Weekly_calls"});
    EXPECT_EQ(ScheduledTasks::currentFrequency("Weekly calls"), Frequency::Weekly);
    EXPECT_EQ(items(window, "List6"), (QStringList{"Daily calls", "Weekly calls"}));

    // Delete asks with the name; No keeps it, Yes removes file and task and rebuilds the list.
    choose(window, "List6", "Weekly calls");
    MessageBox::clearScript();
    // The scripted answer No is given to the next question box, so the first Delete must leave the
    // file in place.
    MessageBox::scriptAnswer(MessageBox::Result::No);
    click(window, "Command6");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, "Are you sure you wish to delete the scheduled report Weekly calls?");
    EXPECT_EQ(MessageBox::shown()[0].title, "Delete Report?");
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Question);
    EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNo);
    EXPECT_TRUE(QFile::exists(taskFile("Weekly calls")));
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(window, "Command6");
    EXPECT_FALSE(QFile::exists(taskFile("Weekly calls")));
    EXPECT_TRUE(cronEntries().isEmpty());
    EXPECT_EQ(items(window, "List6"), QStringList{"Daily calls"});
    // After the list is rebuilt nothing is selected, so Edit is disabled again.
    EXPECT_FALSE(enabled(window, "Command5"));
}

TEST_F(ScheduleWindow, EditingATaskWithoutItsCronTaskAsksForAFrequency)
{
    // The file names a report that does not exist and has no cron entry, so Edit can restore
    // neither a report nor a frequency.
    QFile file(taskFile("Orphan"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\r\nReport=Standard\\STD_Gone.ovt\r\nOutput=Other\r\nOutputLocation=/x/\r\n");
    file.close();
    Form16* window = open();
    choose(window, "List6", "Orphan");
    click(window, "Command5");
    // Option1 stays checked because "Other" matches neither output choice, and the location is
    // still loaded.
    EXPECT_TRUE(checked(window, "Option1")); // "Other" changes neither choice
    EXPECT_EQ(box(window, "Text1")->text(), "/x/");
    EXPECT_EQ(child<QListWidget>(window, "List2")->selectedItems().size(), 0);
    click(window, "Command2");
    // Save stops at the frequency check because neither the file nor a cron entry supplies one.
    EXPECT_EQ(messages(), QStringList{ScheduleService::NoFrequencyMessage});
}

TEST_F(ScheduleWindow, FolderPicker)
{
    Form16* window = open();
    QString answer = "/srv/reports";
    // The lambda takes the place of the folder dialog and holds answer by reference, so clearing
    // answer later changes what the next pick returns.
    window->setFolderPicker([&answer](QWidget*, const QString& prompt) {
        EXPECT_EQ(prompt, "Select Output Folder");
        return answer;
    });
    click(window, "Command4");
    click(window, "Command3");
    // A slash is appended to the chosen folder.
    EXPECT_EQ(box(window, "Text1")->text(), "/srv/reports/");
    answer.clear(); // cancelled: the box keeps its text
    click(window, "Command3");
    EXPECT_EQ(box(window, "Text1")->text(), "/srv/reports/");
}

TEST_F(ScheduleWindow, WithoutTheRightItSaysSoAndCloses)
{
    // All 42 positions are granted except ScheduledReports.
    m_session.AccessRights = Rights(QString(42, '1').replace(Right::ScheduledReports - 1, 1, "0"));
    show<Form16>();
    settle();
    // The window reports NotPermitted and unloads itself without staying open.
    EXPECT_EQ(messages(), QStringList{Form16::NotPermitted});
    EXPECT_FALSE(Forms::isLoaded("Form16"));
}

TEST_F(ScheduleWindow, MissingFoldersAreReportedOnce)
{
    // Only the Reports/Scheduled folder is removed, so the report definitions are still there.
    ASSERT_TRUE(QDir(QFileInfo(taskFile("x")).path()).removeRecursively());
    Form16* window = open();
    // The missing folder gives one message, and the report list still fills with the three
    // definitions.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("Reports/Scheduled")) << messages()[0].toStdString();
    EXPECT_EQ(items(window, "List2").size(), 3);
}

} // namespace
