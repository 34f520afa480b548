/*
 * Tests how ScheduledTasks writes a task to its .ovr file and reads it back, which task names it
 * accepts, and how a report name maps to the file's Report value and back. It also tests the cron
 * task made for each frequency. The fixture makes a scratch installation with a Reports/Scheduled
 * folder and sets ORVANE_REGISTRY for its lifetime, so task files and cron entries land in scratch
 * folders and the cron entry carries that variable. dailyCalls supplies a task with every filter
 * set, and each test alters a copy of it.
 */
#include "reports/scheduled/ScheduledTask.h"
#include "support/ScopedEnv.h"
#include "support/ScratchInstallation.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Reports;

// The task file's text, its round trip, task names and the cron task of
// each frequency.
namespace {

class ScheduledTaskTest : public ::testing::Test {
protected:
    // Every task file written here lands in Reports/Scheduled, so the folder is made before each
    // test.
    void SetUp() override { ASSERT_TRUE(QDir(m_install.reportsFolder()).mkpath("Reports/Scheduled")); }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        // A missing file reads as the text <missing>, so a comparison fails with a visible value
        // rather than matching empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString cronEntry(const QString& fileName) const
    {
        return QString::fromUtf8(contents(QDir(m_install.cronFolder()).filePath(fileName)));
    }

    ScratchInstallation m_install;
    // The registry path holds a blank, and the cron entry's environment line must carry it
    // unquoted.
    ScopedEnv m_registry{"ORVANE_REGISTRY", QByteArray("/srv/orvane registry")};
};

ScheduledTask dailyCalls()
{
    ScheduledTask task;
    task.name = "Daily calls";
    task.report = "All Calls";
    task.user = "Administrator";
    task.output = "File";
    task.outputLocation = "/srv/reports/";
    task.account = "12,3";
    task.site = "ALL";
    task.timeFrom = "08:00";
    task.timeTo = "17:30";
    return task;
}

TEST_F(ScheduledTaskTest, FileHoldsTheFourteenLinesAsTheyStand)
{
    ScheduledTask task = dailyCalls();
    // The user name is given a non-ASCII letter; the expected bytes hold it as a single byte, so
    // the file uses a single-byte encoding and still reads back to the same text.
    task.user = QString::fromUtf8("Zo\u00eb");
    QString error;
    ASSERT_TRUE(ScheduledTasks::writeFile(task, &error)) << error.toStdString();
    // The report name becomes Standard\STD_<name>.ovt and every line ends in CRLF. Duration, Date
    // and Extension are written empty here, and TimeS and TimeF carry timeFrom and timeTo.
    EXPECT_EQ(contents(QDir(m_install.reportsFolder()).filePath("Reports/Scheduled/Daily calls.ovr")),
              QByteArray(";Orvane - Scheduled Report\r\n"
                         ";\r\n"
                         "[General]\r\n"
                         "Report=Standard\\STD_All Calls.ovt\r\n"
                         "User=Zo\xeb\r\n"
                         "Output=File\r\n"
                         "OutputLocation=/srv/reports/\r\n"
                         "Account=12,3\r\n"
                         "Duration=\r\n"
                         "Date=\r\n"
                         "Extension=\r\n"
                         "Site=ALL\r\n"
                         "TimeS=08:00\r\n"
                         "TimeF=17:30\r\n"));
    // Reading the written file back gives a task equal to the one written.
    EXPECT_EQ(ScheduledTasks::readFile(ScheduledTasks::filePath(task.name)), task);

    // A report without filters: bare keys; "Email" keeps its location line.
    ScheduledTask bare;
    bare.name = "Bare";
    bare.report = "Unanswered Calls";
    bare.output = "Email";
    bare.outputLocation = "/tmp/x/";
    ASSERT_TRUE(ScheduledTasks::writeFile(bare, &error));
    EXPECT_TRUE(contents(ScheduledTasks::filePath("Bare"))
                    .endsWith("Output=Email\r\nOutputLocation=/tmp/x/\r\nAccount=\r\nDuration=\r\nDate=\r\n"
                              "Extension=\r\nSite=\r\nTimeS=\r\nTimeF=\r\n"));
}

TEST_F(ScheduledTaskTest, ValuesTheFileCannotHoldAreRefusedAndNothingIsWritten)
{
    // The unary + turns each capture-less lambda into a plain function pointer, so the braced list
    // has one element type. The first change sets an account the file's encoding cannot hold. The
    // second sets a location whose line break would start a Report line of its own.
    for (const auto& change : {+[](ScheduledTask& t) { t.account = QString::fromUtf8("\u0141\u00f3d\u017a"); },
                               +[](ScheduledTask& t) { t.outputLocation = "/srv/a\nReport=../../x"; }}) {
        ScheduledTask task = dailyCalls();
        change(task);
        QString error;
        EXPECT_FALSE(ScheduledTasks::writeFile(task, &error));
        EXPECT_FALSE(error.isEmpty());
        // The refusal comes before anything is created, so no partial file is left.
        EXPECT_FALSE(QFile::exists(ScheduledTasks::filePath(task.name)));
    }
}

TEST(ScheduledTaskNames, LettersDigitsBlanksUnderscoresAndDashes)
{
    // Accepted names are 1 to 90 characters of letters, digits, blanks, underscores and dashes,
    // with no blank at either end. An accented letter, a tab, dots, slashes, quotes and
    // backslashes are refused.
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {"Daily calls", true},
        {"A_B-2", true},
        {"x", true},
        {QString(90, 'a'), true},
        {QString(91, 'a'), false},
        {"", false},
        {" Lead", false},
        {"Trail ", false},
        {"a.b", false},
        {"a/b", false},
        {"..", false},
        {"say \"hi\"", false},
        {"back\\slash", false},
        {QString::fromUtf8("caf\u00e9"), false},
        {"tab\there", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduledTasks::isValidName(c.name), c.valid) << c.name.toStdString();
}

TEST(ScheduledTaskReport, ReportValueAndBack)
{
    EXPECT_EQ(ScheduledTasks::reportValue("All Calls"), "Standard\\STD_All Calls.ovt");
    EXPECT_EQ(ScheduledTasks::reportOf("Standard\\STD_All Calls.ovt"), "All Calls");
    EXPECT_EQ(ScheduledTasks::reportOf("Standard\\STD_.ovt"), "");
    EXPECT_FALSE(ScheduledTasks::reportOf("Standard/STD_All Calls.ovt"));
    EXPECT_FALSE(ScheduledTasks::reportOf("Other\\STD_All Calls.ovt"));
    EXPECT_FALSE(ScheduledTasks::reportOf(""));
}

TEST_F(ScheduledTaskTest, CronTaskOfEachFrequency)
{
    const QString program = QDir(m_install.reportsFolder()).filePath("orvane_reports");
    const QString taskFile = QDir(m_install.reportsFolder()).filePath("Reports/Scheduled/Daily calls.ovr");
    // Every timing fires at minute 1: hourly each hour, daily at 00:01, weekly at 00:01 on cron
    // weekday 1 (Monday), and monthly at 00:01 on the first of the month.
    const struct {
        Frequency frequency;
        const char* timing;
    } cases[] = {
        {Frequency::Hourly, "1 * * * *"},
        {Frequency::Daily, "1 0 * * *"},
        {Frequency::Weekly, "1 0 * * 1"},
        {Frequency::Monthly, "1 0 1 * *"},
    };
    for (const auto& c : cases) {
        // The same task name is created once per frequency, and each creation leaves the entry
        // showing only the latest timing.
        const Tasks::Task task = ScheduledTasks::cronTask("Daily calls", c.frequency);
        QString error;
        ASSERT_TRUE(Tasks::create(task, &error)) << error.toStdString();
        // The cron file name turns the blank into an underscore, while the comment line keeps the
        // task name as it stands. The job runs as the owner of the installation root, with the
        // program and task file paths each in single quotes.
        EXPECT_EQ(cronEntry("ORVANE_Daily_calls"),
                  "# Orvane scheduled task: ORVANE_Daily calls\n"
                  "SHELL=/bin/sh\n"
                  "ORVANE_REGISTRY=/srv/orvane registry\n"
                      + QString(c.timing) + " " + Tasks::ownerOf(m_install.root()) + " '" + program + "' '"
                      + taskFile + "'\n");
        // currentFrequency agrees with the entry just created.
        EXPECT_EQ(ScheduledTasks::currentFrequency("Daily calls"), c.frequency);
    }
    EXPECT_TRUE(Tasks::remove("ORVANE_Daily calls"));
    // Once the entry is removed, there is no current frequency.
    EXPECT_FALSE(ScheduledTasks::currentFrequency("Daily calls"));
}

TEST_F(ScheduledTaskTest, WithoutARegistryFolderTheTaskCarriesNoEnvironment)
{
    // With the variable unset, the task carries no environment lines at all.
    ScopedEnv none("ORVANE_REGISTRY", std::nullopt);
    EXPECT_TRUE(ScheduledTasks::cronTask("x", Frequency::Daily).environment.isEmpty());
}

} // namespace
