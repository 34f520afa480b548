/*
 * Tests the startup that runLoader performs before a loader's work. With Set empty it creates a
 * daily scheduled task, sets Set to "A" and returns without running the work. Otherwise it reads
 * LostCalls and DebugLogging, runs the work and turns Done or Failed into exit code 0 or 1. The
 * fixture builds a temporary install with an empty executable for each program, points
 * ORVANE_CRON_DIR at a cron folder of its own, and turns debug logging on in a temporary registry.
 */
#include "loaders/ServiceStartup.h"

#include "platform/Tasks.h"
#include "support/ScopedEnv.h"
#include "support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Loaders;

namespace {

// An installation with the processor's and the importer's folders, and a
// cron folder of its own.
class ServiceStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Empty files marked executable by the owner stand at the paths the task must name.
        // Removing one makes task creation fail, as a later test does.
        for (const char* program : {"Processor/orvane_processor", "Importer/orvane_importer"}) {
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QFileInfo(program).path()));
            QFile file(m_root.filePath(program));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        m_reg.setProductValue("DebugLogging", "1");
    }

    // Each program's folder is named after its sub key ("Processor").
    QString folder(const LoaderProgram& program) const
    {
        // The program's folder comes from its settings definition, so the folder names in SetUp
        // must equal the sub keys.
        return m_root.filePath(QString::fromLatin1(Settings::definition(program.version).subKey));
    }

    QString debugLog(const LoaderProgram& program) const
    {
        QFile file(QDir(folder(program)).filePath("DebugLogging.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    // Clears m_worked, then runs the startup with a work function that records the flags startup
    // hands over and returns Done or Failed as workResult asks.
    int run(const LoaderProgram& program, bool workResult = true)
    {
        m_worked = false;
        return runLoader(program, folder(program), [this, workResult](ServiceStartup& startup) {
            m_worked = true;
            m_lostCallsOn = startup.lostCallsOn();
            m_debugLogOn = startup.debugLogOn();
            return workResult ? RunResult::Done : RunResult::Failed;
        });
    }

    TempRegistry m_reg;
    QTemporaryDir m_root;
    QTemporaryDir m_cron;
    // Declared after m_cron, so m_cron already exists when this member reads its path.
    ScopedEnv m_cronEnv{"ORVANE_CRON_DIR", m_cron.path().toUtf8()};
    bool m_worked = false;
    // The defaults are the opposite of the values that the tests expect the work to see, so each
    // check proves that the work actually saw the setting.
    bool m_lostCallsOn = false; // as the work saw them
    bool m_debugLogOn = true;
};

// Set is emptied before each row, because the first run of the previous row has set it to "A".
TEST_F(ServiceStartupTest, FirstRunCreatesTheDailyTaskAndSetsSet)
{
    struct Row {
        const LoaderProgram& program;
        QTime time;
        const char* subKey;
    };
    for (const Row& row : {Row{processorProgram(), QTime(0, 1), "Processor"},
                           Row{importerProgram(), QTime(0, 30), "Importer"}}) {
        m_reg.setProductValue("Set", "");
        EXPECT_EQ(run(row.program), 0);
        EXPECT_FALSE(m_worked);
        EXPECT_EQ(m_reg.productValue("Set"), "A");
        EXPECT_EQ(m_reg.productValue("Version", row.subKey), "1.16.0");

        // The task runs daily at each program's own time, as the owner of the install folder. The
        // value of its first environment pair is the registry folder.
        const std::optional<Tasks::Task> task = Tasks::query(row.program.taskName);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->program, QDir(folder(row.program)).filePath(row.program.executableName));
        EXPECT_EQ(task->time, row.time);
        EXPECT_EQ(task->schedule, Tasks::Schedule::Daily);
        EXPECT_EQ(task->user, QFileInfo(m_root.path()).owner());
        EXPECT_EQ(task->environment.value(0).second, m_reg.folder());
        EXPECT_TRUE(debugLog(row.program).contains("Creating Scheduled Task...\r\n"));
        EXPECT_TRUE(debugLog(row.program).contains("###Component Name: " + row.program.componentName + "###"));
    }
}

// With the executable gone, task creation fails, so the run exits with 1. Set stays empty, so the
// next run tries again, and no cron entry is left.
TEST_F(ServiceStartupTest, AFirstRunWhoseTaskFailsIsReportedAndTriedAgain)
{
    QFile::remove(QDir(folder(processorProgram())).filePath("orvane_processor"));
    EXPECT_EQ(run(processorProgram()), 1);
    EXPECT_FALSE(m_worked);
    EXPECT_EQ(m_reg.productValue("Set"), "");
    EXPECT_TRUE(QDir(m_cron.path()).isEmpty());
}

// Both an empty LostCalls and "1" count as on, and only "0" turns it off. Each time, the setting's
// line is the last line of the debug log.
TEST_F(ServiceStartupTest, WorkPathReadsLostCallsAndReportsTheWorksResult)
{
    m_reg.setProductValue("Set", "A");
    struct Row {
        const char* lostCalls;
        bool on;
        const char* line;
    };
    for (const Row& row : {Row{"", true, "Lost Calls ON"}, Row{"1", true, "Lost Calls ON"},
                           Row{"0", false, "Lost Calls OFF"}}) {
        m_reg.setProductValue("LostCalls", row.lostCalls);
        EXPECT_EQ(run(processorProgram()), 0);
        EXPECT_TRUE(m_worked);
        EXPECT_EQ(m_lostCallsOn, row.on);
        EXPECT_TRUE(debugLog(processorProgram()).endsWith(QString(row.line) + "\r\n"));
    }
    // Work that fails gives exit code 1, and because Set is "A" no cron entry is made.
    EXPECT_EQ(run(processorProgram(), false), 1);
    EXPECT_TRUE(QDir(m_cron.path()).isEmpty());
}

// With DebugLogging at "0" the work is told that logging is off, and no log file is created.
TEST_F(ServiceStartupTest, DebugLoggingOtherThanOneWritesNoLog)
{
    m_reg.setProductValue("Set", "A");
    m_reg.setProductValue("DebugLogging", "0");
    EXPECT_EQ(run(processorProgram()), 0);
    EXPECT_TRUE(m_worked);
    EXPECT_FALSE(m_debugLogOn);
    EXPECT_FALSE(QFile::exists(QDir(folder(processorProgram())).filePath("DebugLogging.log")));
}

// With Importer at "0" the importer runs no work whether Set is empty or "A". It leaves Set as it
// was, still records Version, makes no task and writes no debug log.
TEST_F(ServiceStartupTest, ASwitchedOffImporterDoesNothingMore)
{
    m_reg.setProductValue("Importer", "0");
    for (const char* set : {"", "A"}) {
        m_reg.setProductValue("Set", set);
        EXPECT_EQ(run(importerProgram()), 0);
        EXPECT_FALSE(m_worked);
        EXPECT_EQ(m_reg.productValue("Set"), set);
        EXPECT_EQ(m_reg.productValue("Version", "Importer"), "1.16.0");
    }
    EXPECT_TRUE(QDir(m_cron.path()).isEmpty());
    EXPECT_EQ(debugLog(importerProgram()), "");
    // The processor has no such switch.
    m_reg.setProductValue("Set", "A");
    EXPECT_EQ(run(processorProgram()), 0);
    EXPECT_TRUE(m_worked);
}

} // namespace
