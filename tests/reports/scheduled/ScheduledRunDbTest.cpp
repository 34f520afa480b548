#include "platform/Clock.h"
#include "reports/common/ProgramValues.h"
#include "reports/costing/ComputeCosts.h"
#include "reports/scheduled/ReportDelivery.h"
#include "reports/scheduled/ScheduledRun.h"
#include "reports/scheduled/ScheduledTask.h"
#include "reports/shell/CommandLineRun.h"
#include "shared/Modini.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "support/CuttingRelay.h"
#include "support/FakePbx.h"
#include "support/FileMode.h"
#include "support/InstalledBuild.h"
#include "support/PermutedCallFields.h"
#include "support/ScopedEnv.h"
#include "support/SmtpTestServer.h"
#include "support/TablesOutOfReach.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace Reports;

// Scheduled reports on the real servers: the report a task makes, in
// process and as cron starts it (orvane_reports <task>.ovr with no display),
// filed under the day's names, mailed through a local SMTP server, or kept
// in Unsent when it cannot go out.
namespace {

const QStringList CallTables = {"tblphonedata", "tblextensions", "tbladdressbook", "tblcosts", "tblcostcount"};
const QString Password = QStringLiteral("Zq9-secret");

// Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Forward, Trunk, Account, Site
const QList<QVariantList> Calls = {
    {"05/03/2024", "09:00", "00:01:30", "2001", "002", "2001", "01132000000", 0, 0, "T1", "", "001"},
    {"05/03/2024", "10:15", "00:00:00", "2002", "005", "2002", "01612345678", 0, 0, "T1", "", "002"},
    {"4/3/2024", "11:00", "00:10:00", "2003", "001", "2003", "123456", 0, 1, "", "", "001"},
    {"05/03/2024", "12:00", "00:05:00", "2001", "001", "2001", "2004", 1, 0, "", "", "001"},
    {"06/03/2024", "08:00", "00:02:00", "2001", "001", "2001", "33123456789", 0, 0, "", "", "001"},
    {"06/03/2024", "09:30", "00:01:00", "2002", "001", "2002", "01619999999", 0, 0, "", "", "001"},
};

// The report of those calls after its head (the head carries the moment of the run).
const QByteArray Body = "Site Calls \r\n"
                        "Date:,Time:,Extension:,Name:,Duration:,Number:,Area:,Site:,Cost:,\r\n"
                        "4/3/2024,11:00,2003,,00:10:00,123456,Leeds,001,\xa3"
                        "1.25,\r\n"
                        "05/03/2024,09:00,2001,Reception,00:01:30,01132000000,\"Head Office, Leeds\",001,\xa3"
                        "0.25,\r\n"
                        "05/03/2024,10:15,2002,,00:00:00,01612345678,Manchester,002,\xa3"
                        "0.00,\r\n"
                        "06/03/2024,08:00,2001,Reception,00:02:00,33123456789,,001,\xa3"
                        "0.25,\r\n"
                        "06/03/2024,09:30,2002,,00:01:00,01619999999,Manchester,001,\xa3"
                        "0.08,\r\n"
                        "\r\n"
                        "Total Number Of Records: 5  |  Total Cost \xa3"
                        "1.83\r\n";

QByteArray head(const QString& dateTime)
{
    return "Orvane Reports - Scheduled Report\r\nGenerated On: " + dateTime.toLatin1() + "\r\nCreated By Orvane Reports V"
        + ReportsVersion.toLatin1() + "\r\n\r\n";
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The report without its second line (when it was made).
QByteArray withoutMoment(const QByteArray& report)
{
    QList<QByteArray> lines = report.split('\n');
    if (lines.size() > 1)
        lines.removeAt(1);
    return lines.join('\n');
}

class ScheduledRunDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        m_connected = true;
        for (const char* folder : {"Reports/Reports/Standard", "Reports/Reports/Scheduled", "Reports/Company Docs", "out"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
        setProgramFolder(reportsFolder());
        m_registry.setProductValue("Providers", "1");
        m_registry.setProductValue("CostCompute", "0");
        m_registry.setProductValue("Billing", "M");

        SiteTable sites(DbConnection);
        const auto rows = sites.readAll();
        ASSERT_TRUE(rows) << sites.lastError().toStdString();
        m_savedSites = *rows;
        clear();
        SiteRow later;
        later.ID = 5;
        later.Area = "0161";
        later.Email = "branch@example.com";
        SiteRow first;
        first.ID = 1;
        first.Name = "Head";
        first.Email = "calls@example.com";
        first.Area = "0113";
        first.VM = "07999123456";
        ASSERT_TRUE(sites.insert(later)) << sites.lastError().toStdString();
        ASSERT_TRUE(sites.insert(first)) << sites.lastError().toStdString();
        for (const QVariantList& c : Calls)
            run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, "
                "Error, Supervision, Speedcall, Forward, Trunk, Account, Site) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, "
                "0, ?, ?, ?, ?)",
                c);
        run("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {"2001", "Reception"});
        run("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {"2002", ""});
        run("INSERT INTO tbladdressbook (Number, Name) VALUES (?, ?)", {"01132000000", "Head Office, Leeds"});
        run("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)", {"Default", "12.50", "1"});
        run("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)", {"0161", "8.25", "2"});

        writeDefinition("Site Calls", "Where=WHERE Internal = 0\r\n");
        writeTask("Daily", "File", QDir(m_root.path()).filePath("out") + "/");
    }

    void TearDown() override
    {
        setProgramFolder({});
        Clock::reset();
        if (!m_connected)
            return;
        clear();
        SiteTable sites(DbConnection);
        for (const SiteRow& row : m_savedSites)
            sites.insert(row);
        CloseDatabase();
    }

    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute(sql, binds)) << sql.toStdString() << ": " << rs.lastError().toStdString();
    }
    static void clear()
    {
        for (const QString& table : CallTables)
            run("DELETE FROM " + table);
        run("DELETE FROM tblsite");
    }

    QString reportsFolder() const { return QDir(m_root.path()).filePath("Reports"); }
    QString outFolder() const { return QDir(m_root.path()).filePath("out"); }
    QString unsentFolder() const { return QDir(reportsFolder()).filePath("Reports/Scheduled/Unsent"); }
    QString taskPath(const QString& name) const { return QDir(reportsFolder()).filePath("Reports/Scheduled/" + name + ".ovr"); }

    void writeDefinition(const QString& name, const QByteArray& where) const
    {
        QFile file(QDir(reportsFolder()).filePath("Reports/Standard/STD_" + name + ".ovt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Data]\r\nDate=True\r\nTime=True\r\nDuration=True\r\nExtension=True\r\nName=True\r\n"
                   "NumRings=False\r\nOrigNum=False\r\nDestNum=True\r\nInternal=False\r\nTrunk=True\r\nArea=True\r\n"
                   "Site=True\r\nSum=False\r\n[Options]\r\nSite=True\r\nCost=True\r\nHours=False\r\n"
                   "Title=Site Calls\r\nTop=0\r\n"
                   + where);
    }
    // Every column of a call, titled "Every Call", the first top calls (0: all).
    void writeEveryColumn(const QString& name, const QByteArray& where = {}, int top = 0) const
    {
        QFile file(QDir(reportsFolder()).filePath("Reports/Standard/STD_" + name + ".ovt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Data]\r\nDate=True\r\nTime=True\r\nDuration=True\r\nExtension=True\r\nName=True\r\n"
                   "NumRings=True\r\nOrigNum=False\r\nDestNum=True\r\nInternal=False\r\nForward=True\r\n"
                   "Account=True\r\nArea=True\r\nSite=True\r\n[Options]\r\nCost=True\r\nTitle=Every Call\r\n"
                   "Top="
                   + QByteArray::number(top) + "\r\n" + where);
    }
    void writeTask(const QString& name, const QString& output, const QString& location,
                   const QString& report = "Site Calls", const QString& site = "ALL") const
    {
        ScheduledTask task;
        task.name = name;
        task.report = report;
        task.user = "Administrator";
        task.output = output;
        task.outputLocation = location;
        task.site = site;
        QString error;
        ASSERT_TRUE(ScheduledTasks::writeFile(task, &error)) << error.toStdString();
    }

    // The run in this process, as the start-up calls it, on 5 March 2024 at 14:07.
    ScheduledRunResult runInProcess(const QString& task)
    {
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        const QString path = taskPath(task);
        const auto key = [&path](const char* name) { return ReadIni("General", QLatin1String(name), path); };
        return RunScheduledReport(key("Report"), key("User"), key("Output"), key("OutputLocation"), path);
    }

    // The same run on the test's connection, its calls read by the field
    // table fields.
    ScheduledRunResult runInProcess(const QString& task, CallFieldTable fields)
    {
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        const QString path = taskPath(task);
        const auto key = [&path](const char* name) { return ReadIni("General", QLatin1String(name), path); };
        ScheduledRunRequest request =
            ScheduledRunRequest::take(key("Report"), key("Output"), key("OutputLocation"), path);
        request.callFields = fields;
        return ScheduledRun::run(request, DbConnection, Clock::now().date());
    }

    // The golden reports of every column of the stored calls, with costs
    // computed and stored, each made by runEvery (a run of the task "Every").
    void expectManyCallsGolden(const std::function<ScheduledRunResult()>& runEvery)
    {
        m_registry.setProductValue("Providers", "2"); // the shipped carriers and countries
        writeEveryColumn("Every Call");
        writeTask("Every", "File", outFolder() + "/", "Every Call");
        for (const auto& [costCompute, golden] : {std::pair{"0", "many-calls-computed.csv"},
                                                  std::pair{"1", "many-calls-stored.csv"}}) {
            m_registry.setProductValue("CostCompute", costCompute);
            const ScheduledRunResult result = runEvery();
            ASSERT_EQ(result.outcome, ScheduledRunResult::Outcome::Delivered) << result.error.toStdString();
            const QByteArray report = contents(result.deliveredTo);
            const QString goldenPath = QStringLiteral(ORVANE_FIXTURES "/scheduledreports/") + golden;
            if (qEnvironmentVariableIntValue("ORVANE_UPDATE_GOLDEN") == 1) {
                QFile out(goldenPath);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(report);
            }
            EXPECT_TRUE(report == contents(goldenPath)) << golden;
            QFile::remove(result.deliveredTo);
        }
    }

    // orvane_reports started as cron starts it: the task file's path alone, no display.
    int runProgram(const QString& task)
    {
        const QString program = QDir(reportsFolder()).filePath("orvane_reports");
        if (!QFile::exists(program)) {
            EXPECT_TRUE(QFile::copy(ORVANE_BINARY_DIR "/reports/orvane_reports", program));
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        process.setProcessEnvironment(env);
        process.start(program, {taskPath(task)});
        EXPECT_TRUE(process.waitForFinished(120000));
        m_stderr = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // A mail server on loopback that asks for no login, and the settings that send to it.
    static SmtpTestServer::Options plainMail()
    {
        SmtpTestServer::Options options;
        options.authMechanisms = "";
        return options;
    }
    void sendMailTo(const SmtpTestServer& server)
    {
        m_registry.setProductValue("SMTPServer", "127.0.0.1");
        m_registry.setProductValue("SMTPPort", QString::number(server.port()));
        m_registry.setProductValue("SMTPEmail", "reports@example.com");
        m_registry.setProductValue("SMTPAuth", "0");
    }
    // Today's report names (the program runs on the real clock).
    static QString today(int n = 1) { return ReportDelivery::fileName(QDate::currentDate(), n); }

    TempRegistry m_registry;
    QTemporaryDir m_root;
    QTemporaryDir m_runtime;
    ScopedEnv m_runtimeEnv{"XDG_RUNTIME_DIR", m_runtime.path().toUtf8()};
    QList<SiteRow> m_savedSites;
    bool m_connected = false;
    QString m_stderr;
};

TEST_P(ScheduledRunDb, FilesTheReportAndASecondRunTakesTheNextName)
{
    const ScheduledRunResult first = runInProcess("Daily");
    ASSERT_EQ(first.outcome, ScheduledRunResult::Outcome::Delivered) << first.error.toStdString();
    EXPECT_EQ(first.rows, 5);
    EXPECT_EQ(first.totalPence, 183);
    EXPECT_EQ(first.deliveredTo, QDir(outFolder()).filePath("05_03_2024.csv"));
    EXPECT_EQ(contents(first.deliveredTo).toStdString(), (head("05/03/2024 At 14:07") + Body).toStdString());

    run("UPDATE tblextensions SET Name = ? WHERE ExtensionNo = ?", {"Front Desk", "2001"});
    const ScheduledRunResult second = runInProcess("Daily");
    ASSERT_EQ(second.outcome, ScheduledRunResult::Outcome::Delivered) << second.error.toStdString();
    EXPECT_EQ(second.deliveredTo, QDir(outFolder()).filePath("05_03_2024_2.csv"));
    EXPECT_EQ(contents(first.deliveredTo), head("05/03/2024 At 14:07") + Body); // never replaced
    EXPECT_TRUE(contents(second.deliveredTo).contains("Front Desk"));
    // No work folder is left behind.
    EXPECT_TRUE(QDir(QDir(m_runtime.path()).filePath("orvane")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// Under a umask that lets others read new files, a report filed in the
// task's folder, and one kept as unsent, are for their owner and group alone.
TEST_P(ScheduledRunDb, ReportFilesAreForOwnerAndGroupWhateverTheUmask)
{
    const ScopedUmask permissive(0022);
    writeTask("Lost", "File", QDir(m_root.path()).filePath("no-such-folder/"));
    for (const char* task : {"Daily", "Lost"}) {
        SCOPED_TRACE(task);
        const ScheduledRunResult result = runInProcess(task);
        const QString written = result.deliveredTo.isEmpty() ? result.keptAt : result.deliveredTo;
        ASSERT_FALSE(written.isEmpty()) << result.error.toStdString();
        EXPECT_TRUE(contents(written).contains("Total Number Of Records: 5"));
        EXPECT_EQ(fileMode(written), 0640);
    }
}

TEST_P(ScheduledRunDb, NoCallsDeliverNothing)
{
    writeTask("Nothing", "File", outFolder(), "Site Calls", "999");
    const ScheduledRunResult result = runInProcess("Nothing");
    EXPECT_EQ(result.outcome, ScheduledRunResult::Outcome::NoData) << result.error.toStdString();
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(unsentFolder()).exists());
}

TEST_P(ScheduledRunDb, ARefusedQueryEndsTheRunWithItsReason)
{
    writeDefinition("Broken", "Where=WHERE NoSuchColumn = 1\r\n");
    writeTask("Broken", "File", outFolder(), "Broken");
    const ScheduledRunResult result = runInProcess("Broken");
    EXPECT_EQ(result.outcome, ScheduledRunResult::Outcome::DatabaseFailed);
    EXPECT_TRUE(result.error.startsWith("The report query was refused")) << result.error.toStdString();
    EXPECT_TRUE(QDir(outFolder()).entryList(QDir::Files).isEmpty());
}

// Run as cron starts it, its read held by a server that stops answering
// (through a relay its settings name): the run ends with its failure status
// once the read has waited AnswerLimit, and nothing is filed or mailed.
TEST_P(ScheduledRunDb, ARunWhoseServerStopsAnsweringEndsAtTheAnswerLimitDeliveringNothing)
{
    SmtpTestServer mail(plainMail());
    sendMailTo(mail);
    m_registry.setProductValue("AnswerLimit", "2");
    m_registry.setProductValue("DBIP", "127.0.0.2");
    CuttingRelay relay(GetParam(), "127.0.0.2");
    writeTask("Mailed", "Email", outFolder());
    for (const char* task : {"Daily", "Mailed"}) {
        SCOPED_TRACE(task);
        relay.arm(CuttingRelay::Cut::AnswerHeld, "tblphonedata", 1);
        EXPECT_EQ(runProgram(task), ExitCode::ScheduledReportFailed) << m_stderr.toStdString();
        EXPECT_EQ(relay.cuts(), 1);
        EXPECT_TRUE(m_stderr.contains("did not answer")) << m_stderr.toStdString();
        EXPECT_TRUE(m_stderr.contains("within 2 seconds")) << m_stderr.toStdString();
    }
    EXPECT_TRUE(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(unsentFolder()).exists());
    EXPECT_TRUE(mail.sessions().isEmpty());
}

TEST_P(ScheduledRunDb, DefinitionsOfTheShippedFormsRun)
{
    // The quotes of a Where swap where the server needs it, and an ordering value stands alone.
    writeDefinition("Unanswered", "Where=WHERE Duration = \"00:00:00\"\r\n");
    writeTask("Unanswered", "File", outFolder(), "Unanswered", "002");
    ScheduledRunResult result = runInProcess("Unanswered");
    ASSERT_EQ(result.outcome, ScheduledRunResult::Outcome::Delivered) << result.error.toStdString();
    EXPECT_EQ(result.rows, 1);
    writeDefinition("Longest", "Where=ORDER BY Duration DESC\r\n");
    writeTask("Longest", "File", outFolder(), "Longest", "001");
    result = runInProcess("Longest");
    ASSERT_EQ(result.outcome, ScheduledRunResult::Outcome::Delivered) << result.error.toStdString();
    EXPECT_EQ(result.rows, 5);
    EXPECT_TRUE(contents(result.deliveredTo).contains("Total Number Of Records: 5  |  Total Cost \xa3"
                                                      "1.83\r\n"));
    const QList<QByteArray> lines = contents(result.deliveredTo).split('\n');
    ASSERT_GT(lines.size(), 6);
    EXPECT_TRUE(lines[6].startsWith("4/3/2024,11:00,2003,")) << lines[6].toStdString(); // the longest call first
}

// Stored costs read in windows as the calls come: when a window cannot be
// read (the server gone from the run's session once its calls are read),
// the run fails with the reason and delivers nothing, also when the window
// was the last row's.
TEST_P(ScheduledRunDb, StoredCostsThatCannotBeReadFailTheRun)
{
    writeTask("Costed", "File", outFolder() + "/", "Costed");
    for (const int top : {1, 0}) {
        SCOPED_TRACE(top);
        writeEveryColumn("Costed", {}, top); // every call, in ID order
        const QString path = taskPath("Costed");
        const auto key = [&path](const char* name) { return ReadIni("General", QLatin1String(name), path); };
        ScheduledRunRequest request = ScheduledRunRequest::take(key("Report"), key("Output"), key("OutputLocation"), path);
        AllTablesOutOfReach away; // the run's connection and the one it reads costs on
        request.costCompute = [&away] {
            EXPECT_TRUE(away.now());
            return QStringLiteral("1");
        };
        const ScheduledRunResult result = ScheduledRun::run(request, DbConnection, QDate(2024, 3, 5));
        EXPECT_EQ(result.outcome, ScheduledRunResult::Outcome::DatabaseFailed) << result.deliveredTo.toStdString();
        EXPECT_TRUE(result.error.contains("tblcostcount")) << result.error.toStdString();
        EXPECT_TRUE(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    }
}

// Stored costs are read on a second connection beside the calls (on
// PostgreSQL); costs computed from the start read none, and open none.
TEST_P(ScheduledRunDb, OnlyStoredCostsOpenASecondConnection)
{
    const QString side = DbConnection + QStringLiteral(" side");
    writeEveryColumn("Costed", "");
    writeTask("Costed", "File", outFolder() + "/", "Costed");
    const QString path = taskPath("Costed");
    const auto key = [&path](const char* name) { return ReadIni("General", QLatin1String(name), path); };
    for (const QString setting : {"0", "1"}) {
        SCOPED_TRACE(setting.toStdString());
        ScheduledRunRequest request = ScheduledRunRequest::take(key("Report"), key("Output"), key("OutputLocation"), path);
        bool opened = false;
        request.costCompute = [&] {
            opened |= QSqlDatabase::contains(side);
            return setting;
        };
        const ScheduledRunResult result = ScheduledRun::run(request, DbConnection, QDate(2024, 3, 5));
        ASSERT_EQ(result.outcome, ScheduledRunResult::Outcome::Delivered) << result.error.toStdString();
        EXPECT_EQ(opened, setting == "1" && GetParam() == "3");
        EXPECT_FALSE(QSqlDatabase::contains(side)); // closed with the run
    }
}

// A Compute Costs that ends between the run's read of its calls and its
// read of their stored costs (here at new rates) reaches no part of the
// report: its costs are those stored when its calls were read, whether they
// are read a window at a time (calls in ID order) or whole (another order).
TEST_P(ScheduledRunDb, StoredCostsAreReadInTheCallsSnapshot)
{
    ComputeCostsResult computed = computeCosts(programDatabaseSettings(), "M");
    ASSERT_TRUE(computed.ok) << computed.error.toStdString();
    m_registry.setProductValue("CostCompute", "1");
    for (const char* order : {"", "Where=ORDER BY Duration DESC\r\n"}) {
        SCOPED_TRACE(order);
        writeEveryColumn("Costed", order);
        writeTask("Costed", "File", outFolder() + "/", "Costed");
        const ScheduledRunResult before = runInProcess("Costed", CallFieldColumns);
        ASSERT_EQ(before.outcome, ScheduledRunResult::Outcome::Delivered) << before.error.toStdString();
        ASSERT_GT(before.totalPence, 0);

        const QString path = taskPath("Costed");
        const auto key = [&path](const char* name) { return ReadIni("General", QLatin1String(name), path); };
        ScheduledRunRequest request = ScheduledRunRequest::take(key("Report"), key("Output"), key("OutputLocation"), path);
        bool rateChanged = false;
        request.costCompute = [&] {
            if (!rateChanged) {
                rateChanged = true;
                QString error; // the run's own connection reads in its snapshot
                EXPECT_TRUE(TestDatabase::adminExecute(
                    GetParam(), {"UPDATE tblcosts SET Cost = '99.00' WHERE Number = 'Default'"}, &error))
                    << error.toStdString();
                computed = computeCosts(programDatabaseSettings(), "M");
                EXPECT_TRUE(computed.ok) << computed.error.toStdString();
            }
            return QStringLiteral("1");
        };
        const ScheduledRunResult during = ScheduledRun::run(request, DbConnection, QDate(2024, 3, 5));
        ASSERT_EQ(during.outcome, ScheduledRunResult::Outcome::Delivered) << during.error.toStdString();
        EXPECT_EQ(during.totalPence, before.totalPence);

        const ScheduledRunResult after = runInProcess("Costed", CallFieldColumns);
        EXPECT_GT(after.totalPence, before.totalPence); // the new costs once the run is over
        run("UPDATE tblcosts SET Cost = ? WHERE Number = ?", {"12.50", "Default"});
        computed = computeCosts(programDatabaseSettings(), "M");
        ASSERT_TRUE(computed.ok) << computed.error.toStdString();
    }
}

TEST_P(ScheduledRunDb, ProgramFilesTheReportWithoutADisplay)
{
    ASSERT_EQ(runProgram("Daily"), 0) << m_stderr.toStdString();
    const QByteArray report = contents(QDir(outFolder()).filePath(today()));
    EXPECT_EQ(withoutMoment(report).toStdString(), withoutMoment(head("") + Body).toStdString());
    ASSERT_EQ(runProgram("Daily"), 0) << m_stderr.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(outFolder()).filePath(today(2))));
    EXPECT_EQ(contents(QDir(outFolder()).filePath(today())), report);
}

// The installed program as cron starts it: a bare environment (no
// XDG_RUNTIME_DIR, no display) and a home without .cache.
TEST_P(ScheduledRunDb, InstalledProgramRunFromCronFilesTheReport)
{
    const InstalledBuild installed;
    ASSERT_TRUE(installed.ok()) << installed.error().toStdString();
    setProgramFolder(installed.path("Reports"));
    writeTask("Cron", "File", outFolder() + "/", "All Calls");
    setProgramFolder(reportsFolder());
    const QTemporaryDir home;

    QProcessEnvironment cron;
    cron.insert("HOME", home.path());
    cron.insert("LOGNAME", qEnvironmentVariable("LOGNAME", qEnvironmentVariable("USER", "orvane")));
    cron.insert("SHELL", "/bin/sh");
    cron.insert("PATH", "/usr/bin:/bin");
    cron.insert("ORVANE_REGISTRY", m_registry.folder());
    QProcess process;
    process.setProcessEnvironment(cron);
    process.setWorkingDirectory(home.path());
    process.start(installed.path("Reports/orvane_reports"),
                  {installed.path("Reports/Reports/Scheduled/Cron.ovr")});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    const QByteArray report = contents(QDir(outFolder()).filePath(today()));
    EXPECT_TRUE(report.startsWith("Orvane Reports - Scheduled Report\r\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("Total Number Of Records: ")) << report.toStdString();
    EXPECT_FALSE(QDir(unsentFolder()).exists());
}

TEST_P(ScheduledRunDb, ProgramMailsTheReportToTheFirstSite)
{
    SmtpTestServer server(plainMail());
    sendMailTo(server);
    writeTask("Mailed", "Email", outFolder());
    ASSERT_EQ(runProgram("Mailed"), 0) << m_stderr.toStdString();
    ASSERT_EQ(server.sessions().size(), 1);
    const SmtpTestServer::Session session = server.sessions().first();
    EXPECT_EQ(session.rcptTo, QList<QByteArray>{"<calls@example.com>"});
    const QByteArray subject = "Subject: Orvane Scheduled Report - " + ReportDelivery::datePart(QDate::currentDate()).toLatin1();
    EXPECT_TRUE(session.message.contains(subject)) << session.message.left(600).toStdString();
    EXPECT_TRUE(session.message.contains("This email was sent from the Orvane Call Accounting System."));
    const QByteArray name = "filename=\"" + today().toLatin1() + "\"";
    const qsizetype part = session.message.indexOf(name);
    ASSERT_GE(part, 0) << session.message.toStdString();
    const qsizetype start = session.message.indexOf("\r\n\r\n", part) + 4;
    const qsizetype end = session.message.indexOf("\r\n--", start);
    const QByteArray attached = QByteArray::fromBase64(session.message.mid(start, end - start));
    EXPECT_EQ(withoutMoment(attached).toStdString(), withoutMoment(head("") + Body).toStdString());
    // Nothing stays behind: no file in the output folder, none unsent.
    EXPECT_TRUE(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(unsentFolder()).exists());
}

TEST_P(ScheduledRunDb, AReportThatCannotGoOutIsKeptInUnsent)
{
    // A refused mail connection, with a login whose password never reaches the message.
    m_registry.setProductValue("SMTPServer", "127.0.0.1");
    m_registry.setProductValue("SMTPPort", QString::number(FakePbx::freePort()));
    m_registry.setProductValue("SMTPAuth", "1");
    m_registry.setProductValue("SMTPUser", "reports");
    m_registry.setProductValue("SMTPPass", Password);
    writeTask("Mailed", "Email", "");
    EXPECT_EQ(runProgram("Mailed"), 4);
    EXPECT_TRUE(m_stderr.contains("could not be mailed to calls@example.com")) << m_stderr.toStdString();
    EXPECT_FALSE(m_stderr.contains(Password));
    const QString kept = QDir(unsentFolder()).filePath(today());
    EXPECT_TRUE(m_stderr.contains(kept)) << m_stderr.toStdString();
    EXPECT_EQ(withoutMoment(contents(kept)).toStdString(), withoutMoment(head("") + Body).toStdString());

    // A missing output folder, and none at all: kept under the next names.
    writeTask("Lost", "File", QDir(m_root.path()).filePath("no-such-folder/"));
    EXPECT_EQ(runProgram("Lost"), 4);
    EXPECT_TRUE(m_stderr.contains("does not exist")) << m_stderr.toStdString();
    writeTask("Nowhere", "File", "");
    EXPECT_EQ(runProgram("Nowhere"), 4);
    EXPECT_TRUE(m_stderr.contains("names no output folder")) << m_stderr.toStdString();
    EXPECT_EQ(QDir(unsentFolder()).entryList(QDir::Files),
              (QStringList{today(), today(2), today(3)}));
}

TEST_P(ScheduledRunDb, ATaskWithoutADefinitionDeliversNothing)
{
    writeTask("Missing", "File", outFolder(), "No Such Report");
    EXPECT_EQ(runProgram("Missing"), 4);
    EXPECT_TRUE(m_stderr.contains("STD_No Such Report.ovt")) << m_stderr.toStdString();
    QFile file(taskPath("Escape"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\r\nReport=..\\..\\out\\STD_x.ovt\r\nOutput=File\r\nOutputLocation=" + outFolder().toUtf8()
               + "\r\n");
    file.close();
    EXPECT_EQ(runProgram("Escape"), 4);
    EXPECT_TRUE(m_stderr.contains("does not name a report definition")) << m_stderr.toStdString();
    EXPECT_TRUE(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(unsentFolder()).exists());
}

// Generated calls over several thousand rows, our own texts: every kind of
// number, internal and unanswered calls, calls with one, two or no stored cost.
void fillManyCalls(int count)
{
    QRandomGenerator random(31);
    const char* const starts[] = {"0113", "0161", "07700", "0800", "020", "44", "33", "1", "999", "2", ""};
    QStringList calls;
    QStringList costs;
    for (int i = 0; i < count; ++i) {
        QString number = QLatin1String(starts[random.bounded(int(std::size(starts)))]);
        const int length = number.isEmpty() ? 0 : 3 + random.bounded(11);
        while (number.size() < length)
            number += QChar(u'0' + random.bounded(10));
        const int seconds = random.bounded(6) == 0 ? 0 : random.bounded(5400);
        calls.append(QStringLiteral("('%1/%2/2024', '%3:%4', '%5:%6:%7', '%8', '00%9', '%8', '%10', %11, 0, 0, 0, "
                                    "%12, 'T%13', '%14', '00%15')")
                         .arg(1 + random.bounded(28))
                         .arg(1 + random.bounded(12))
                         .arg(random.bounded(24), 2, 10, QChar('0'))
                         .arg(random.bounded(60), 2, 10, QChar('0'))
                         .arg(seconds / 3600, 2, 10, QChar('0'))
                         .arg(seconds / 60 % 60, 2, 10, QChar('0'))
                         .arg(seconds % 60, 2, 10, QChar('0'))
                         .arg(2000 + random.bounded(5))
                         .arg(random.bounded(10))
                         .arg(number.left(length))
                         .arg(random.bounded(9) == 0 ? 1 : 0)
                         .arg(random.bounded(2))
                         .arg(random.bounded(30))
                         .arg(random.bounded(40) == 0 ? "77" : "")
                         .arg(1 + random.bounded(2)));
    }
    for (qsizetype i = 0; i < calls.size(); i += 500) {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, "
                               "Internal, Error, Supervision, Speedcall, Forward, Trunk, Account, Site) VALUES "
                               + calls.mid(i, 500).join(", ")))
            << rs.lastError().toStdString();
    }
    Recordset ids(DbConnection);
    ASSERT_TRUE(ids.open("SELECT ID FROM tblphonedata ORDER BY ID")) << ids.lastError().toStdString();
    for (int n = 0; !ids.eof(); ids.moveNext(), ++n) {
        const QString id = ids.field("ID");
        if (n % 7 == 3)
            continue; // no stored cost
        costs.append(QStringLiteral("('%1', '%2.%3')").arg(id).arg(n % 13).arg(n % 100, 2, 10, QChar('0')));
        if (n % 11 == 5)
            costs.append(QStringLiteral("('%1', '9.99')").arg(id)); // a later second cost: never shown
    }
    for (qsizetype i = 0; i < costs.size(); i += 500) {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES " + costs.mid(i, 500).join(", ")))
            << rs.lastError().toStdString();
    }
}

TEST_P(ScheduledRunDb, ManyCallsGiveTheGoldenReports)
{
    // More calls than one page of rows, with costs computed and stored: the
    // same bytes on every server, the calls in the order they were written.
    run("DELETE FROM tblphonedata");
    fillManyCalls(5000);
    expectManyCallsGolden([this] { return runInProcess("Every"); });
}

// Calls read by the field table's rows in other orders give the same files.
TEST_P(ScheduledRunDb, ManyCallsGiveTheGoldenReportsThroughAReorderedFieldTable)
{
    run("DELETE FROM tblphonedata");
    fillManyCalls(5000);
    for (const PermutedCallFields& order : permutedCallFields()) {
        SCOPED_TRACE(order.name);
        expectManyCallsGolden([&] { return runInProcess("Every", order.rows); });
    }
}

// A site filter with no site would select nothing: the run says so and fails.
TEST_P(ScheduledRunDb, ATaskWithAnEmptySiteEndsWithAMessage)
{
    writeTask("NoSite", "File", outFolder(), "Site Calls", "");
    EXPECT_EQ(runProgram("NoSite"), 4);
    EXPECT_TRUE(m_stderr.contains(ScheduledRun::NoSiteMessage)) << m_stderr.toStdString();
    EXPECT_TRUE(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(unsentFolder()).exists());
}

TEST_P(ScheduledRunDb, APagedReadGivesTheReportOfOneStatement)
{
    // A plain selection reads in pages by ID; the same calls ordered by ID
    // in the definition come through one statement. Over several pages, with
    // stored costs, both reports are the same bytes.
    run("DELETE FROM tblphonedata");
    fillManyCalls(12000);
    m_registry.setProductValue("CostCompute", "1");
    writeEveryColumn("Paged");
    writeEveryColumn("Ordered", "Where=ORDER BY ID\r\n");
    QList<QByteArray> reports;
    for (const char* report : {"Paged", "Ordered"}) {
        writeTask(report, "File", outFolder() + "/", report);
        const ScheduledRunResult result = runInProcess(report);
        ASSERT_EQ(result.outcome, ScheduledRunResult::Outcome::Delivered) << result.error.toStdString();
        EXPECT_EQ(result.rows, 12000);
        reports.append(contents(result.deliveredTo));
    }
    EXPECT_TRUE(reports[0] == reports[1]);
}

INSTANTIATE_TEST_SUITE_P(Servers, ScheduledRunDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return TestDatabase::serverName(info.param).toStdString();
                         });

} // namespace
