/*
 * Tests the work of the schedule window without the window, against a ScratchInstallation that
 * gtest builds anew for each fixture test and that gives a reports folder and a cron folder. The
 * fixture helpers build paths under Reports/Standard and Reports/Scheduled, and task() gives a
 * task whose fields are fixed apart from the name. The save and remove tests expect a report file
 * in Reports/Scheduled and a cron entry named from the task to stay in step. When either of the
 * two cannot be written, what was already there is expected to stay as it was.
 */
#include "reports/scheduled/ScheduleService.h"
#include "support/ScratchInstallation.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Reports;

// The schedule window's work without the window: its lists, the filters a
// report allows, the checks of Save Schedule, saving and deleting tasks.
namespace {

class ScheduleServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(m_install.reportsFolder()).mkpath("Reports/Scheduled")); }

    // With no name the path ends in a slash. Tests pass that as the folder itself and compare
    // messages against its QDir::cleanPath form.
    QString standard(const QString& name = {}) const
    {
        return QDir(m_install.reportsFolder()).filePath("Reports/Standard/" + name);
    }
    QString scheduled(const QString& name = {}) const
    {
        return QDir(m_install.reportsFolder()).filePath("Reports/Scheduled/" + name);
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList cronEntries() const { return QDir(m_install.cronFolder()).entryList(QDir::Files); }

    // Only the name varies between calls, so saving the same name twice is expected to write the
    // same bytes.
    static ScheduledTask task(const QString& name)
    {
        ScheduledTask t;
        t.name = name;
        t.report = "All Calls";
        t.output = "File";
        t.outputLocation = "/srv/out/";
        return t;
    }

    ScratchInstallation m_install;
};

TEST_F(ScheduleServiceTest, Lists)
{
    // Of these, a.ovt has fewer than eight characters and is not listed. Notes.txt loses Note and
    // .txt and lists as s, STD_.ovt lists as the empty name, and N sorts before S.
    for (const char* name : {"STD_All Calls.ovt", "STD_.ovt", "a.ovt", "Notes.txt", "STD_Zed.ovt", "STD_b.OVT"})
        write(standard(name), "");
    // Hidden, so it is left out of the list.
    write(standard(".hidden.ovt"), "");
    // A directory is left out even though its name fits the pattern.
    ASSERT_TRUE(QDir().mkpath(standard("STD_Folder.ovt")));
    // In name order, four characters cut at each end; fewer than eight characters: not listed.
    EXPECT_EQ(ScheduleService::reportNames(standard()), (QStringList{"s", "", "All Calls", "Zed", "b"}));

    for (const char* name : {"Daily.ovr", "Weekly calls.ovr", "Other.OVR", "notes.txt"})
        write(scheduled(name), "");
    ASSERT_TRUE(QDir().mkpath(scheduled("Unsent")));
    // Only the lowercase .ovr extension counts, so Other.OVR, notes.txt and the Unsent directory
    // are not tasks.
    EXPECT_EQ(ScheduleService::taskNames(scheduled()), (QStringList{"Daily", "Weekly calls"}));
    EXPECT_FALSE(ScheduleService::missingFolders());
}

TEST_F(ScheduleServiceTest, MissingFoldersAreNamed)
{
    // With both folders gone, the message names each one. Listing the missing Standard folder then
    // gives an empty list.
    ASSERT_TRUE(QDir(scheduled()).removeRecursively());
    ASSERT_TRUE(QDir(standard()).removeRecursively());
    const std::optional<QString> message = ScheduleService::missingFolders();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->contains(QDir::cleanPath(scheduled()))) << message->toStdString();
    EXPECT_TRUE(message->contains(QDir::cleanPath(standard()))) << message->toStdString();
    EXPECT_TRUE(ScheduleService::reportNames(standard()).isEmpty());
}

TEST_F(ScheduleServiceTest, FiltersAreTheSwitchesExactlyTrue)
{
    // Only the exact value True turns a switch on. The values true, 1 and False leave theirs off,
    // so only account, extension and time are expected on.
    write(standard("STD_Mixed.ovt"), "[Options]\r\nAccount=True\r\nDuration=true\r\nDate=1\r\nExtension=True\r\n"
                                     "Site=False\r\nTime=True\r\n");
    ScheduleService::Filters expected;
    expected.account = expected.extension = expected.time = true;
    EXPECT_EQ(ScheduleService::filtersOf("Mixed"), expected);
    // A report with no file gives the default Filters.
    EXPECT_EQ(ScheduleService::filtersOf("Missing"), ScheduleService::Filters());
}

TEST(ScheduleServiceChecks, InOrder)
{
    using namespace ScheduleService;
    const struct {
        QString name;
        bool frequency;
        QString report;
        std::optional<QString> message;
    } cases[] = {
        {"", false, "", NoNameMessage},
        {"", true, "All Calls", NoNameMessage},
        {"Daily", false, "", NoFrequencyMessage},
        {"Daily", true, "", NoReportMessage},
        {"Bad/name", false, "", NoFrequencyMessage},
        {"Bad/name", true, "", NoReportMessage},
        {"Bad/name", true, "All Calls", BadNameMessage},
        {" Daily", true, "All Calls", BadNameMessage},
        {QString(91, 'a'), true, "All Calls", BadNameMessage},
        {"Daily calls_2-b", true, "All Calls", std::nullopt},
    };
    // The checks run in order: name, frequency, report, and only then the form of the name, as the
    // Bad/name rows show. A leading blank or 91 characters fails the form, while inner blanks,
    // underscores, digits and hyphens pass.
    for (const auto& c : cases)
        EXPECT_EQ(checkSave(c.name, c.frequency, c.report), c.message) << c.name.toStdString();
}

TEST_F(ScheduleServiceTest, SaveWritesTheFileAndItsTaskAndARenameKeepsTheOldFile)
{
    QString error;
    // No previous name means a new task: one report file and one cron entry whose name is built
    // from the task name.
    ASSERT_TRUE(ScheduleService::save(task("Daily"), Frequency::Daily, std::nullopt, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(scheduled("Daily.ovr")));
    EXPECT_EQ(cronEntries(), QStringList{"ORVANE_Daily"});

    // Saved again unchanged under its own name: the same file and task.
    const QByteArray before = contents(scheduled("Daily.ovr"));
    // Its own name given as the previous one rewrites the same bytes and keeps the Daily
    // frequency.
    ASSERT_TRUE(ScheduleService::save(task("Daily"), Frequency::Daily, QString("Daily"), &error));
    EXPECT_EQ(contents(scheduled("Daily.ovr")), before);
    EXPECT_EQ(ScheduledTasks::currentFrequency("Daily"), Frequency::Daily);

    // Renamed: two files, one task.
    ASSERT_TRUE(ScheduleService::save(task("Weekly"), Frequency::Weekly, QString("Daily"), &error));
    // The old report file stays after a rename, while the old cron entry is replaced by the new
    // one.
    EXPECT_TRUE(QFile::exists(scheduled("Daily.ovr")));
    EXPECT_TRUE(QFile::exists(scheduled("Weekly.ovr")));
    EXPECT_EQ(cronEntries(), QStringList{"ORVANE_Weekly"});

    ASSERT_TRUE(ScheduleService::remove("Weekly", &error));
    EXPECT_FALSE(QFile::exists(scheduled("Weekly.ovr")));
    EXPECT_TRUE(cronEntries().isEmpty());
    ASSERT_TRUE(ScheduleService::remove("Daily", &error)); // its file alone
    EXPECT_FALSE(QFile::exists(scheduled("Daily.ovr")));
}

TEST_F(ScheduleServiceTest, NamesSharingACronEntryDoNotReplaceEachOther)
{
    QString error;
    // The blank becomes an underscore in the entry name, so A B and A_B map to the same cron file.
    ASSERT_TRUE(ScheduleService::save(task("A B"), Frequency::Daily, std::nullopt, &error));
    const QByteArray entry = contents(QDir(m_install.cronFolder()).filePath("ORVANE_A_B"));
    // A second name that maps to that entry is refused. No report file is written, and the entry
    // keeps the bytes written for A B.
    EXPECT_FALSE(ScheduleService::save(task("A_B"), Frequency::Hourly, std::nullopt, &error));
    EXPECT_TRUE(error.contains("belongs to another task")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(scheduled("A_B.ovr"))); // nothing half saved
    EXPECT_EQ(contents(QDir(m_install.cronFolder()).filePath("ORVANE_A_B")), entry);

    // Deleting the other name leaves the entry of "A B" alone.
    write(scheduled("A_B.ovr"), "");
    ASSERT_TRUE(ScheduleService::remove("A_B", &error));
    EXPECT_EQ(contents(QDir(m_install.cronFolder()).filePath("ORVANE_A_B")), entry);
}

TEST_F(ScheduleServiceTest, AFailedTaskLeavesTheFileAsItWas)
{
    QString error;
    ASSERT_TRUE(ScheduleService::save(task("Daily"), Frequency::Daily, std::nullopt, &error));
    const QByteArray before = contents(scheduled("Daily.ovr"));
    ASSERT_TRUE(QDir(m_install.cronFolder()).removeRecursively()); // no cron folder to write

    ScheduledTask changed = task("Daily");
    changed.account = "999";
    // Changing the account and frequency fails because the task cannot be written, and the report
    // file keeps its old bytes.
    EXPECT_FALSE(ScheduleService::save(changed, Frequency::Monthly, QString("Daily"), &error));
    EXPECT_TRUE(error.contains("cannot be created")) << error.toStdString();
    EXPECT_EQ(contents(scheduled("Daily.ovr")), before);
    EXPECT_FALSE(ScheduleService::save(task("New"), Frequency::Monthly, std::nullopt, &error));
    EXPECT_FALSE(QFile::exists(scheduled("New.ovr")));
}

TEST_F(ScheduleServiceTest, AFileThatCannotBeWrittenIsReportedAndNoTaskMade)
{
    ASSERT_TRUE(QDir(scheduled()).removeRecursively());
    QString error;
    // With Reports/Scheduled gone, the error names the file that could not be written, and no cron
    // entry is made.
    EXPECT_FALSE(ScheduleService::save(task("Daily"), Frequency::Daily, std::nullopt, &error));
    EXPECT_TRUE(error.contains("Daily.ovr")) << error.toStdString();
    EXPECT_TRUE(cronEntries().isEmpty());
}

} // namespace
