/*
 * Runs the whole processor program against each test server. prepare() adds two sites, one of a
 * model the processor parses and one it passes over, and gives each the same raw line from a
 * fixture file. The first test checks that only the known site's raw row becomes a call and that
 * the status and logs come out as expected. The second test breaks the settings in two ways, each
 * with a registry of its own, and checks the error status, the single error line and the log
 * files' modes.
 */
#include "loaders/processor/ProcessorRun.h"

#include "loaders/ServiceStartup.h"
#include "support/FileMode.h"
#include "support/LoaderDbTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives empty text when the file cannot be opened, so a log that was never written compares equal
// to "".
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

class ProcessorRunDb : public LoaderDbTest {
protected:
    // Set is "A", so the run skips the first-run task creation and goes straight to its work.
    // LostCalls "0" gives the "Lost Calls OFF" line that the debug log is expected to hold.
    void prepare() override
    {
        Recordset sql(DbConnection);
        // Site 41 is a Mitel 3300; site 42's model is unknown and passed over.
        ASSERT_TRUE(sql.execute("INSERT INTO tblsite (ID, Name, SystemCode) VALUES (?, ?, ?), (?, ?, ?)",
                                {41, "H8 Mitel", "1", 42, "H8 other", "5"}));
        QFile line(QStringLiteral(ORVANE_FIXTURES "/mitel3300/station-call.txt"));
        ASSERT_TRUE(line.open(QIODevice::ReadOnly));
        const QString data = QString::fromLatin1(line.readAll());
        // Raw rows name their site as zero-padded text ("041"), while tblsite keeps the number 41.
        for (const char* site : {"041", "042"})
            ASSERT_TRUE(sql.execute("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {data, site}));
        m_reg.setProductValue("Set", "A");
        m_reg.setProductValue("DebugLogging", "1");
        m_reg.setProductValue("LostCalls", "0");
    }

    void clean() override
    {
        Recordset sql(DbConnection);
        sql.execute("DELETE FROM tblsite WHERE ID IN (41, 42)");
        sql.execute("DELETE FROM tblrawdata WHERE SiteID IN ('041', '042')");
        sql.execute("DELETE FROM tblphonedata WHERE Site IN ('041', '042')");
    }

    QString logFile(const QString& name) const { return fileText(QDir(m_folder.path()).filePath(name)); }

    // Runs the processor's startup, with runProcessor as its work, in the temporary folder where
    // its logs are written.
    int runProcessorProgram() { return runLoader(processorProgram(), m_folder.path(), runProcessor); }

    QTemporaryDir m_folder;
};

// ParseStatus is cleared first, so the "1" checked afterwards can only come from this run.
TEST_P(ProcessorRunDb, ParsesTheSitesOfKnownModels)
{
    ParseStatus.clear();
    EXPECT_EQ(runProcessorProgram(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"041"}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"042"}), 1);
    EXPECT_EQ(ParseStatus, "1");
    const QString debug = logFile("DebugLogging.log");
    EXPECT_TRUE(debug.contains("Lost Calls OFF\r\nUsing MITEL3300\r\n")) << debug.toStdString();
    EXPECT_EQ(logFile(ProcessorLogName), "");
    EXPECT_EQ(logFile(ProcessorErrorLogName), "");
}

// Before each row's run both logs are removed, so endsWith and the line count see only that run's
// output.
TEST_P(ProcessorRunDb, AFailedRunIsLoggedAndEndsWithAnErrorStatus)
{
    const QString wrongPassword = "not-the-password-h8";
    // Under a 0022 umask a new file would get 0644, so the 0640 checked below has to come from the
    // program itself.
    ScopedUmask permissive(0022);
    struct Row {
        const char* value;
        const char* setting;
    };
    for (const Row& row : {Row{"SQLPass", "not-the-password-h8"}, Row{"DBType", "9"}}) {
        TempRegistry reg;
        TestDatabase::useFixtureRegistry(reg, GetParam());
        reg.setProductValue("Set", "A");
        reg.setProductValue("DebugLogging", "1");
        reg.setProductValue(row.value, row.setting);
        QFile::remove(QDir(m_folder.path()).filePath(ProcessorLogName));
        QFile::remove(QDir(m_folder.path()).filePath(ProcessorErrorLogName));

        EXPECT_EQ(runProcessorProgram(), 1);
        EXPECT_TRUE(logFile(ProcessorLogName).endsWith(" Error From Plugin: \r\n")) << row.value;
        const QString errors = logFile(ProcessorErrorLogName);
        EXPECT_EQ(errors.count("\r\n"), 1) << errors.toStdString();
        EXPECT_FALSE(errors.contains(wrongPassword));
        for (const QString& log : {ProcessorLogName, ProcessorErrorLogName, DebugLog::FileName})
            EXPECT_EQ(fileMode(QDir(m_folder.path()).filePath(log)), 0640) << log.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"041"}), 1);
}

// No name generator is given, so instances are named by the server's index.
INSTANTIATE_TEST_SUITE_P(Servers, ProcessorRunDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
