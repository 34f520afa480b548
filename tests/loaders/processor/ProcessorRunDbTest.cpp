#include "loaders/processor/ProcessorRun.h"

#include "loaders/ServiceStartup.h"
#include "loaders/processor/ParserRegistry.h"
#include "shared/ConnectionString.h"
#include "shared/RunLock.h"
#include "support/CuttingRelay.h"
#include "support/CustomLayoutRow.h"
#include "support/FileMode.h"
#include "support/LoaderDbTest.h"
#include "support/Mitel3300Record.h"
#include "support/OpeningStatements.h"
#include "support/ProcessEnd.h"
#include "support/ServerSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

// Ends the server's session of a connection, as a server restart or a
// network failure would.
void dropSession(const QString& connection)
{
    const QString session = serverSession(connection);
    ASSERT_FALSE(session.isEmpty());
    QString error;
    ASSERT_TRUE(endServerSession(DbConnection, session, &error)) << error.toStdString();
}

// A Mitel 3300 whose server goes away as its site's run begins.
class DroppingParser : public LineParser {
public:
    bool beginSite(const SiteSettings& site, QString* error) override
    {
        dropSession(site.connection);
        return m_model->beginSite(site, error);
    }

    ParsedLine parse(const QString& line, const QDateTime& captured, const SiteSettings& site) override
    {
        return m_model->parse(line, captured, site);
    }

private:
    std::unique_ptr<LineParser> m_model = ParserRegistry::find("1")->make();
};

const bool droppingRegistered =
    ParserRegistry::add({"H13", "Using H13", [] { return std::make_unique<DroppingParser>(); }});

const QString CustomLayout = QStringLiteral("H8 custom layout");

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

class ProcessorRunDb : public LoaderDbTest {
protected:
    void prepare() override
    {
        Recordset sql(DbConnection);
        // Site 41 is a Mitel 3300; site 42's model is unknown and passed over.
        ASSERT_TRUE(sql.execute("INSERT INTO tblsite (ID, Name, SystemCode) VALUES (?, ?, ?), (?, ?, ?)",
                                {41, "H8 Mitel", "1", 42, "H8 other", "5"}));
        const QString data = Mitel3300Record().sent();
        for (const char* site : {"041", "042"})
            ASSERT_TRUE(sql.execute("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {data, site}));
        m_reg.setProductValue("Set", "A");
        m_reg.setProductValue("DebugLogging", "1");
        m_reg.setProductValue("LostCalls", "0");
    }

    void clean() override
    {
        Recordset sql(DbConnection);
        sql.execute("DELETE FROM tblsite WHERE ID IN (41, 42, 43, 44)");
        sql.execute("DELETE FROM tblrawdata WHERE SiteID IN ('041', '042', '043', '044')");
        sql.execute("DELETE FROM tblphonedata WHERE Site IN ('041', '042', '043', '044')");
        sql.execute("DELETE FROM tblphonemapping WHERE Mapping_Name = ?", {CustomLayout});
    }

    QString logFile(const QString& name) const { return fileText(QDir(m_folder.path()).filePath(name)); }

    int runProcessorProgram() { return runLoader(processorProgram(), m_folder.path(), runProcessor); }

    // The built program in the test's folder, which is then its own folder.
    QString program()
    {
        const QString copy = QDir(m_folder.path()).filePath("orvane_processor");
        if (!QFile::exists(copy)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/loaders/orvane_processor"), copy));
        }
        return copy;
    }

    // Adds raw rows of site 041, all one call; or of another site, all one line.
    void addRawRows(int rows, const QString& site = QStringLiteral("041"), const QString& data = Mitel3300Record().sent())
    {
        const int perStatement = 250;
        for (int first = 0; first < rows; first += perStatement) {
            const int part = std::min(perStatement, rows - first);
            QVariantList binds;
            for (int i = 0; i < part; ++i)
                binds << data << site;
            const QString values = QStringList(part, "(?, ?)").join(',');
            ASSERT_TRUE(Recordset(DbConnection).execute("INSERT INTO tblrawdata (Data, SiteID) VALUES " + values, binds));
        }
    }

    QTemporaryDir m_folder;
};

TEST_P(ProcessorRunDb, ParsesTheSitesOfKnownModels)
{
    EXPECT_EQ(runProcessorProgram(), int(RunResult::Done));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"041"}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"042"}), 1);
    const QString debug = logFile("DebugLogging.log");
    EXPECT_TRUE(debug.contains("Lost Calls OFF\r\nUsing MITEL3300\r\n")) << debug.toStdString();
    EXPECT_EQ(logFile(ProcessorLogName), "");
    EXPECT_EQ(logFile(ProcessorErrorLogName), "");
}

TEST_P(ProcessorRunDb, AFailedRunIsLoggedAndEndsWithAnErrorStatus)
{
    const QString wrongPassword = "not-the-password-h8";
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

        EXPECT_EQ(runProcessorProgram(), int(RunResult::Failed));
        EXPECT_TRUE(logFile(ProcessorLogName).endsWith(" Error From Plugin: \r\n")) << row.value;
        const QString errors = logFile(ProcessorErrorLogName);
        EXPECT_EQ(errors.count("\r\n"), 1) << errors.toStdString();
        EXPECT_FALSE(errors.contains(wrongPassword));
        for (const QString& log : {ProcessorLogName, ProcessorErrorLogName, DebugLog::FileName})
            EXPECT_EQ(fileMode(QDir(m_folder.path()).filePath(log)), 0640) << log.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"041"}), 1);
}

// A run that finds another one holding the run lock touches no row and says
// why on standard error and in the debug log.
TEST_P(ProcessorRunDb, ASecondRunTouchesNothingWhileTheFirstHoldsTheLock)
{
    RunLock first;
    ASSERT_EQ(first.take(processorProgram().taskName, ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass)),
              RunLock::Result::Taken)
        << first.error().toStdString();
    QProcess second;
    second.start(program(), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), int(RunResult::AlreadyRunning));
    EXPECT_TRUE(second.readAllStandardError().contains("in progress"));
    EXPECT_TRUE(logFile("DebugLogging.log").contains("in progress"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"041"}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}), 0);
    EXPECT_EQ(logFile(ProcessorLogName), "");
    EXPECT_EQ(logFile(ProcessorErrorLogName), "");

    first.release();
    QProcess next;
    next.start(program(), {});
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), int(RunResult::Done)) << next.readAllStandardError().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}), 1);
}

// Two processors started at once (cron starting a second run): every call is
// stored once, whichever of them stores it.
TEST_P(ProcessorRunDb, TwoProcessorsStartedTogetherStoreEveryCallOnce)
{
    const int rows = 3000;
    addRawRows(rows - 1);
    QProcess runs[2];
    for (QProcess& run : runs)
        run.start(program(), {});
    int done = 0;
    for (QProcess& run : runs) {
        ASSERT_TRUE(run.waitForFinished(120000));
        EXPECT_TRUE(run.exitCode() == int(RunResult::Done) || run.exitCode() == int(RunResult::AlreadyRunning))
            << run.exitCode() << run.readAllStandardError().toStdString();
        done += run.exitCode() == int(RunResult::Done);
    }
    EXPECT_GE(done, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}), rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"041"}), 0);
}

// A server that goes away during a site's run: that site and every later one
// get an error line that says what failed.
TEST_P(ProcessorRunDb, ALostConnectionIsLoggedWithItsReason)
{
    Recordset sql(DbConnection);
    ASSERT_TRUE(sql.execute("INSERT INTO tblsite (ID, Name, SystemCode) VALUES (?, ?, ?), (?, ?, ?)",
                            {43, "H13 dropping", "H13", 44, "H13 Mitel", "1"}));
    for (const char* site : {"043", "044"})
        ASSERT_TRUE(sql.execute("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {"09:15 line", site}));

    EXPECT_EQ(runProcessorProgram(), int(RunResult::Failed));
    const QStringList lines = logFile(ProcessorErrorLogName).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << logFile(ProcessorErrorLogName).toStdString();
    // "date time Site 043: <reason>    <number>"
    const QRegularExpression line(R"(^\S+ \S+ Site (04[34]): (.*\S.*)    (\S+)$)");
    for (const QString& text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        EXPECT_TRUE(match.hasMatch()) << text.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID IN ('043', '044')", {}), 2);
}

// A server that stops answering once it has a batch's COMMIT, on a
// connection that stays open: the run gives up after the limit on silence,
// logs which server did not answer what, and the next run leaves each call
// stored once.
TEST_P(ProcessorRunDb, ARunWhoseCommitIsNeverAnsweredEndsAndTheNextStoresEachCallOnce)
{
    const char* const relayAddress = "127.0.0.2";
    const int rows = 50;
    addRawRows(rows - 1);
    m_reg.setProductValue("DBIP", relayAddress);
    m_reg.setProductValue("AnswerLimit", "3");
    CuttingRelay relay(GetParam(), relayAddress);
    relay.arm(CuttingRelay::Cut::AnswerHeld, "COMMIT", 1);

    QProcess held;
    held.start(program(), {});
    ASSERT_TRUE(held.waitForFinished(120000));
    EXPECT_EQ(held.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(held.exitCode(), int(RunResult::Failed)) << held.readAllStandardError().toStdString();
    EXPECT_EQ(relay.cuts(), 1);
    const QString errors = logFile(ProcessorErrorLogName);
    EXPECT_TRUE(errors.contains(QStringLiteral("Site 041: The database server %1 did not answer the COMMIT of a batch "
                                               "of %2 lines of site 041 within 3 seconds.")
                                    .arg(relayAddress)
                                    .arg(rows)))
        << errors.toStdString();
    EXPECT_TRUE(logFile(ProcessorLogName).endsWith(" Error From Plugin: \r\n"));

    QProcess next;
    next.start(program(), {});
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), int(RunResult::Done)) << next.readAllStandardError().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}), rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"041"}), 0);
}

// A server that takes the run's connection but never answers the last
// statement its opening sends: the run gives the opening up at its limit,
// logs which server did not answer, ends with a failed status and frees its
// run lock; the next run stores each call once.
TEST_P(ProcessorRunDb, ARunWhoseConnectionsOpeningIsNeverAnsweredEndsAndTheNextStoresEachCallOnce)
{
    const char* const relayAddress = "127.0.0.2";
    m_reg.setProductValue("DBIP", relayAddress);
    m_reg.setProductValue("AnswerLimit", "3");
    CuttingRelay relay(GetParam(), relayAddress);
    // The run lock's connection opens first, then the run's.
    const QByteArray statement = OpeningStatements::holdLast(relay, 2);
    ASSERT_FALSE(statement.isEmpty());
    SCOPED_TRACE(statement.toStdString());

    QProcess held;
    held.start(program(), {});
    EXPECT_TRUE(endsWithin(held, 120000)) << "the run is still held";
    EXPECT_EQ(relay.cuts(), 1);
    EXPECT_EQ(held.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(held.exitCode(), int(RunResult::Failed)) << held.readAllStandardError().toStdString();
    const QString errors = logFile(ProcessorErrorLogName);
    EXPECT_TRUE(errors.contains(
        QStringLiteral("The database server %1 did not answer within 3 seconds while the connection opened.")
            .arg(relayAddress)))
        << errors.toStdString();
    RunLock lock;
    EXPECT_EQ(lock.takeBeside(processorProgram().taskName, DbConnection), RunLock::Result::Taken)
        << lock.error().toStdString();
    lock.release();

    QProcess next;
    next.start(program(), {});
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), int(RunResult::Done)) << next.readAllStandardError().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {"041"}), 0);
}

// The run's reads of a table's columns, after which the driver may send
// statements of its own to describe them: each such statement, held and then
// cut, fails the run with the read's own cause (held: the limit's sentence
// naming the read), never as a read of nothing; the next run stores each
// call once.
TEST_P(ProcessorRunDb, ARunWhoseReadIsNotDescribedFailsAndTheNextStoresEachCallOnce)
{
    const char* const relayAddress = "127.0.0.2";
    m_reg.setProductValue("DBIP", relayAddress);
    m_reg.setProductValue("AnswerLimit", "3");
    ASSERT_TRUE(Recordset(DbConnection)
                    .execute("INSERT INTO tblsite (ID, Name, SwitchMapping, SystemCode) VALUES (?, ?, ?, ?)",
                             {43, "H8 custom", CustomLayout, "C"}));
    ASSERT_TRUE(addCustomLayout(CustomLayout, CustomFixtureLayout));
    const QString customLine = QStringLiteral("24/07/2014 10:15 00:02:15 201  003 01612345678   0 T12  9876\r\n");
    CuttingRelay relay(GetParam(), relayAddress);
    const struct {
        QString read;    // the control run's read of the same table
        QString named;   // the read, as the limit's sentence names it
        QString cutSays; // what the error line of a cut says
    } reads[] = {
        {"SELECT * FROM tblsite", "the read of the sites", ""},
        {"SELECT * FROM tblphonemapping", "the read of the custom layout \"" + CustomLayout + "\"",
         "Site 043: The custom layout \"" + CustomLayout + "\" cannot be read: "},
    };
    int calls041 = 1;
    int calls043 = 0;
    for (const auto& r : reads) {
        for (const QByteArray& statement : OpeningStatements::describingStatements(relay, r.read)) {
            for (const CuttingRelay::Cut cut : {CuttingRelay::Cut::AnswerHeld, CuttingRelay::Cut::BeforeStatement}) {
                const bool held = cut == CuttingRelay::Cut::AnswerHeld;
                SCOPED_TRACE(r.named.toStdString() + (held ? ", held: " : ", cut: ") + statement.toStdString());
                addRawRows(2);
                addRawRows(3, "043", customLine);
                calls041 += 2;
                calls043 += 3;
                QFile::remove(QDir(m_folder.path()).filePath(ProcessorErrorLogName));
                relay.arm(cut, statement.toUpper(), 1);

                QProcess failed;
                failed.start(program(), {});
                EXPECT_TRUE(endsWithin(failed, 60000)) << "the run is still held";
                EXPECT_EQ(relay.cuts(), 1);
                EXPECT_EQ(failed.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(failed.exitCode(), int(RunResult::Failed)) << failed.readAllStandardError().toStdString();
                const QString errors = logFile(ProcessorErrorLogName);
                // One line: "date time <reason>    <number>".
                EXPECT_TRUE(QRegularExpression(R"(^\S+ \S+ .*\S.*    \S+\r\n$)").match(errors).hasMatch())
                    << errors.toStdString();
                EXPECT_TRUE(errors.contains(held ? QStringLiteral("The database server %1 did not answer %2 within 3 seconds.")
                                                       .arg(relayAddress, r.named)
                                                 : r.cutSays))
                    << errors.toStdString();

                QProcess next;
                next.start(program(), {});
                ASSERT_TRUE(endsWithin(next, 120000));
                EXPECT_EQ(next.exitCode(), int(RunResult::Done)) << next.readAllStandardError().toStdString();
                EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}), calls041);
                EXPECT_EQ(count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"043"}), calls043);
                EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID IN ('041', '043')", {}), 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ProcessorRunDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
