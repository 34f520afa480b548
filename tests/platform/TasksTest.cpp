/*
 * Tests the scheduling layer that writes one cron-style entry file per task into the folder named
 * by ORVANE_CRON_DIR. The fixture points that variable at a temporary folder, builds a valid
 * baseline task around an executable whose folder name holds an apostrophe, and reads entries back
 * as text. The tests cover the exact text and permissions of an entry, each schedule form and its
 * round trip through query, replacement and removal, and refusal to touch entries of other names
 * or other writers. They also check that unsafe input never leaves a file, and that an unwritable
 * folder or a full disk is reported without changing the old entry.
 */
#include "platform/Tasks.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets fresh cron and install folders, so entries from one test never reach another.
class TasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An installation whose folder name needs quoting for the shell.
        ASSERT_TRUE(QDir(m_install.path()).mkpath("Orvane's Suite/Processor"));
        // The apostrophe in "Orvane's Suite" makes the expected entry show the shell quoting of
        // the program path.
        m_program = m_install.filePath("Orvane's Suite/Processor/orvane_processor");
        QFile file(m_program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is made executable because create refuses a program that is not, as the plain
        // file in the refusal test shows.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    // A task that create accepts. Its schedule is left at the default, which the first test shows
    // is daily: QTime(0, 1) becomes the fields "1 0 * * *".
    Tasks::Task processorTask() const
    {
        Tasks::Task task;
        task.name = "Orvane Processor";
        task.program = m_program;
        task.time = QTime(0, 1);
        task.user = "orvane";
        // The value holds a space; the entry writes it unquoted as a KEY=value line.
        task.environment = {{"ORVANE_REGISTRY", "/srv/orvane registry"}};
        return task;
    }

    // Returns an empty string when the file is missing, so comparing a missing entry against text
    // fails cleanly.
    QString entry(const QString& fileName) const
    {
        QFile file(m_cron.filePath(fileName));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_cron;
    QTemporaryDir m_install;
    // Built from m_cron.path(), which works only because m_cron is declared, and so constructed,
    // before this member.
    ScopedEnv m_cronEnv{"ORVANE_CRON_DIR", m_cron.path().toUtf8()};
    // Set in SetUp to the executable's absolute path.
    QString m_program;
};

TEST_F(TasksTest, CreatesADailyEntryNamedAfterTheTask)
{
    QString error;
    ASSERT_TRUE(Tasks::create(processorTask(), &error)) << error.toStdString();
    const QString quoted = m_program;
    // Each ' in the path becomes '\'' (close the quote, an escaped quote, reopen), so "Orvane's"
    // is written as 'Orvane'\''s'.
    EXPECT_EQ(entry("Orvane_Processor"),
              "# Orvane scheduled task: Orvane Processor\n"
              "SHELL=/bin/sh\n"
              "ORVANE_REGISTRY=/srv/orvane registry\n"
              "1 0 * * * orvane '"
                  + QString(quoted).replace("'", "'\\''") + "'\n");
    // The mask keeps the owner, group and other bits and drops Qt's current-user bits, so the
    // entry must be exactly owner read-write plus group and other read.
    EXPECT_EQ(QFile(m_cron.filePath("Orvane_Processor")).permissions() & 0x7077, // owner, group, other
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Exactly one file: nothing else is left in the folder beside the entry.
    EXPECT_EQ(QDir(m_cron.path()).entryList(QDir::Files), QStringList{"Orvane_Processor"});
}

TEST_F(TasksTest, WeeklyAndMonthlyFormsAndArgumentsRoundTrip)
{
    struct Row {
        Tasks::Schedule schedule;
        int dayOfWeek;
        int dayOfMonth;
        const char* timing;
    };
    // Weekly day 7 is written as cron day 0 and day 1 stays 1. Hourly keeps only the minute ("30 *
    // * * * "), and Monthly day 31 appears in the day-of-month field.
    for (const Row& row : {Row{Tasks::Schedule::Hourly, 1, 1, "30 * * * * "},
                           Row{Tasks::Schedule::Weekly, 7, 1, "30 22 * * 0 "},
                           Row{Tasks::Schedule::Weekly, 1, 1, "30 22 * * 1 "},
                           Row{Tasks::Schedule::Monthly, 1, 31, "30 22 31 * * "}}) {
        Tasks::Task task = processorTask();
        task.name = "Orvane Report-7";
        task.schedule = row.schedule;
        task.dayOfWeek = row.dayOfWeek;
        task.dayOfMonth = row.dayOfMonth;
        // The hourly form stores no hour, so the hourly row uses hour 0 for the task read back by
        // query to equal the one written.
        task.time = QTime(row.schedule == Tasks::Schedule::Hourly ? 0 : 22, 30);
        task.arguments = {"-report", "it's 100% done"};
        ASSERT_TRUE(Tasks::create(task));
        EXPECT_TRUE(entry("Orvane_Report-7").contains(row.timing)) << entry("Orvane_Report-7").toStdString();
        // Each argument is quoted on its own, and % is escaped as \% because cron reads a bare %
        // as a line break: "it's 100% done" becomes 'it'\''s 100\% done'.
        EXPECT_TRUE(entry("Orvane_Report-7").endsWith("'-report' 'it'\\''s 100\\% done'\n"));
        // query parses the entry back into a task equal to the one given, arguments and day fields
        // included.
        EXPECT_EQ(Tasks::query(task.name), task);
    }
}

TEST_F(TasksTest, CreateReplacesQueryAndRemove)
{
    ASSERT_TRUE(Tasks::create(processorTask()));
    Tasks::Task later = processorTask();
    later.time = QTime(3, 45);
    // A second create under the same name replaces the entry instead of failing.
    ASSERT_TRUE(Tasks::create(later));
    EXPECT_EQ(Tasks::query("Orvane Processor"), later);
    EXPECT_TRUE(Tasks::exists("Orvane Processor"));

    EXPECT_TRUE(Tasks::remove("Orvane Processor"));
    EXPECT_FALSE(Tasks::exists("Orvane Processor"));
    // For a name with no entry, query returns a value that tests false.
    EXPECT_FALSE(Tasks::query("Orvane Processor"));
    // remove is also true when there is nothing left to remove.
    EXPECT_TRUE(Tasks::remove("Orvane Processor")); // nothing left to remove
}

TEST_F(TasksTest, NamesSharingAnEntryNeverReplaceEachOther)
{
    // "Orvane Processor" and "Orvane_Processor" both map to the file Orvane_Processor.
    ASSERT_TRUE(Tasks::create(processorTask()));
    const QString first = entry("Orvane_Processor");
    Tasks::Task other = processorTask();
    other.name = "Orvane_Processor";
    QString error;
    // create refuses because the existing file's header names "Orvane Processor", not this task.
    EXPECT_FALSE(Tasks::create(other, &error));
    EXPECT_TRUE(error.contains("belongs to another task")) << error.toStdString();
    EXPECT_FALSE(Tasks::exists("Orvane_Processor"));
    // The call reports success but leaves the other task's entry byte for byte.
    EXPECT_TRUE(Tasks::remove("Orvane_Processor")); // not its entry: left alone
    EXPECT_EQ(entry("Orvane_Processor"), first);
    EXPECT_TRUE(Tasks::exists("Orvane Processor"));

    // An entry this layer did not write is not replaced either.
    QFile foreign(m_cron.filePath("Foreign_Job"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // A file with no scheduled-task header line, so it does not belong to this layer.
    foreign.write("0 3 * * * root /usr/bin/true\n");
    foreign.close();
    other.name = "Foreign Job";
    // Refused even though no task of this layer has the file.
    EXPECT_FALSE(Tasks::create(other));
    EXPECT_TRUE(Tasks::remove("Foreign Job"));
    EXPECT_EQ(entry("Foreign_Job"), "0 3 * * * root /usr/bin/true\n");
}

TEST_F(TasksTest, UnsafeNamesPathsAndAccountsNeverReachAFile)
{
    // Copies the valid baseline and changes one field, so each refusal is caused by that field
    // alone.
    const auto with = [this](auto change) {
        Tasks::Task task = processorTask();
        change(task);
        return task;
    };
    const QString plainFile = m_install.filePath("not-executable");
    // Created without the executable bit, so it exists but cannot be run.
    QFile(plainFile).open(QIODevice::WriteOnly);
    // Refused names: empty, path separators, a dot, shell characters, a leading space, 101
    // characters. Refused programs: relative, through "..", with a newline, missing, not
    // executable. Also refused: an argument or environment value with a newline, an empty user or
    // one with a space, an environment key with ';', an invalid time, weekday 8 and month day 0.
    const QList<Tasks::Task> refused{
        with([](Tasks::Task& t) { t.name = ""; }),
        with([](Tasks::Task& t) { t.name = "../etc/passwd"; }),
        with([](Tasks::Task& t) { t.name = "a/b"; }),
        with([](Tasks::Task& t) { t.name = "Orvane.Processor"; }),
        with([](Tasks::Task& t) { t.name = "x;rm -rf"; }),
        with([](Tasks::Task& t) { t.name = " Orvane"; }),
        with([](Tasks::Task& t) { t.name = QString(101, 'a'); }),
        with([](Tasks::Task& t) { t.program = "orvane_processor"; }),
        with([this](Tasks::Task& t) { t.program = m_install.path() + "/x/../Orvane's Suite/Processor/orvane_processor"; }),
        with([this](Tasks::Task& t) { t.program = m_program + "\n* * * * * root evil"; }),
        with([this](Tasks::Task& t) { t.program = m_install.filePath("missing"); }),
        with([&plainFile](Tasks::Task& t) { t.program = plainFile; }),
        with([](Tasks::Task& t) { t.arguments = {"a\nb"}; }),
        with([](Tasks::Task& t) { t.user = ""; }),
        with([](Tasks::Task& t) { t.user = "root evil"; }),
        with([](Tasks::Task& t) { t.environment = {{"PATH;x", "y"}}; }),
        with([](Tasks::Task& t) { t.environment = {{"X", "a\n* * * * * root evil"}}; }),
        with([](Tasks::Task& t) { t.time = QTime(); }),
        with([](Tasks::Task& t) { t.schedule = Tasks::Schedule::Weekly; t.dayOfWeek = 8; }),
        with([](Tasks::Task& t) { t.schedule = Tasks::Schedule::Monthly; t.dayOfMonth = 0; }),
    };
    for (const Tasks::Task& task : refused) {
        QString error;
        // The name and program are printed so a failing case can be told apart from the rest.
        EXPECT_FALSE(Tasks::create(task, &error)) << task.name.toStdString() << " " << task.program.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // Hidden files are listed too, so any leftover file from a refused create would show here.
    EXPECT_TRUE(QDir(m_cron.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A space in a task name becomes an underscore in its file name.
    EXPECT_EQ(Tasks::fileNameFor("Orvane Importer"), "Orvane_Importer");
}

TEST_F(TasksTest, AFolderThatCannotBeWrittenIsReported)
{
    // Points the layer at a folder that does not exist, overriding the fixture's value for this
    // test.
    qputenv("ORVANE_CRON_DIR", m_install.filePath("no-such-folder").toUtf8());
    QString error;
    EXPECT_FALSE(Tasks::create(processorTask(), &error));
    // The error names the task it could not write.
    EXPECT_TRUE(error.contains("Orvane Processor")) << error.toStdString();
}

TEST_F(TasksTest, AFullDiskIsReportedAndTheEntryKeepsItsText)
{
    QString error;
    ASSERT_TRUE(Tasks::create(processorTask(), &error)) << error.toStdString();
    const QString before = entry("Orvane_Processor");
    Tasks::Task changed = processorTask();
    changed.time = QTime(2, 30);
    {
        // A file size limit of zero makes the write of the changed entry fail. The braces end the
        // limit's lifetime before the checks below.
        FileSizeLimit full(0);
        EXPECT_FALSE(Tasks::create(changed, &error));
    }
    // The error ends with the system's text for the failed write.
    EXPECT_TRUE(error.endsWith("File too large")) << error.toStdString();
    EXPECT_EQ(entry("Orvane_Processor"), before);
    // No leftover file, hidden or not, remains beside the old entry.
    EXPECT_EQ(QDir(m_cron.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Orvane_Processor"});
}

} // namespace
