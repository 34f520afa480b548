/*
 * Runs custom reports against the database servers named by the parameters "1" and "3". SetUp
 * opens the shared database with a temporary registry and fixes the clock. It keeps the existing
 * site rows, then empties the call, extension and site tables and inserts two sites and two
 * extension names. TearDown empties them again, puts the saved sites back, deletes the audit rows
 * these runs wrote, resets the clock and closes the database. Each test stores calls, runs
 * CustomReportRun::run, and checks the golden HTML or CSV files, the CSV row lines, the row count
 * and footer, or the count of audit rows in tbllogging.
 */
#include "platform/Clock.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/reports/CustomReportRun.h"
#include "reports/reports/CustomReportsDesigner.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "support/PermutedCallFields.h"
#include "support/ScopedEnv.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// Custom reports run on the real servers: golden HTML and CSV files, the
// filters on stored calls, the count and no data, the audit row.
namespace {

// Emptied both before and after each test.
const QStringList CallTables = {"tblphonedata", "tblextensions"};

// Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Speedcall, Forward, Trunk, Account
const QList<QVariantList> GoldenCalls = {
    {"01/03/2024", "08:15", "00:01:01", "2001", "003", "<2001>", "01132000000", 0, 1, 0, "T1", "1234"},
    {"02/03/2024", "", "", "2002", "", "2002", "1,2\"3", 1, 0, 1, "0", ""},
    {"03/03/2024", "10:00", "01:00:00", "T12", "001", "T12", "2001", 0, 0, 0, "T12", "A&B"},
    {"", "11:00", "00:00:05", "2009", "002", "2009", "999", 0, 0, 0, QVariant(), "12,5"},
};

// Quotes, an ampersand and an apostrophe in the report name, which must reach the audit row
// unchanged.
const QString GoldenName = "Custom \"Golden\" & 'Calls'";

// Dates on and just outside the March bounds, durations on either side of one minute, extension
// 0201 beside 201, and one trunk call.
const QList<QVariantList> FilterCalls = {
    {"01/03/2024", "08:00", "00:00:30", "0201", "001", "0201", "01", 0, 0, 0, "T1", "1234"},
    {"31/03/2024", "09:00", "00:05:00", "0201", "001", "0201", "02", 0, 0, 0, "T1", ""},
    {"29/02/2024", "10:00", "01:00:00", "2001", "001", "2001", "03", 0, 0, 0, "T1", ""},
    {"01/04/2024", "11:00", "", "2001", "001", "2001", "04", 0, 0, 0, "T1", ""},
    {"15/03/2024", "12:00", "00:01:00", "T12", "001", "T12", "05", 0, 0, 0, "T12", ""},
    {"15/03/2024", "13:00", "00:01:01", "201", "001", "201", "06", 0, 0, 0, "T1", ""},
};

class CustomReportRunDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // Set only once the database is open, so TearDown does no cleanup when SetUp stopped
        // before this point.
        m_connected = true;
        // A fixed clock keeps the run's date and time the same in every golden file.
        Clock::setFixed(QDateTime(QDate(2024, 3, 8), QTime(14, 7, 9)));
        SiteTable sites(DbConnection);
        const auto rows = sites.readAll();
        ASSERT_TRUE(rows) << sites.lastError().toStdString();
        // Kept so TearDown can put the real site rows back after clear() removes them.
        m_savedSites = *rows;
        clear();
        SiteRow second;
        second.ID = 2;
        second.Name = "Branch";
        SiteRow first;
        first.ID = 1;
        first.Name = "Acme & Sons <Head Office>";
        first.Addy1 = "1 High Street";
        first.Addy2 = "Leeds";
        first.Postcode = "LS1 1AA";
        ASSERT_TRUE(sites.insert(second)) << sites.lastError().toStdString();
        ASSERT_TRUE(sites.insert(first)) << sites.lastError().toStdString();
        // In the CSV rows below, this name appears as Latin-1 bytes, with "?" for the telephone
        // sign.
        run("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {"2001", "Zo\u00eb <Sales> \u260e"});
        run("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {"0201", "Reception"});
    }

    void TearDown() override
    {
        if (!m_connected)
            return;
        clear();
        SiteTable sites(DbConnection);
        for (const SiteRow& row : m_savedSites)
            sites.insert(row);
        // Every report name in these tests begins with "Custom", so this pattern removes each
        // audit row they wrote.
        run("DELETE FROM tbllogging WHERE Data LIKE ?", {"Report Run - Custom%"});
        Clock::reset();
        CloseDatabase();
    }

    void clear()
    {
        for (const QString& table : CallTables)
            run("DELETE FROM " + table);
        run("DELETE FROM tblsite");
    }

    // The ASSERT ends only this helper, so a failed statement is reported but the calling test
    // goes on.
    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute(sql, binds)) << sql.toStdString() << ": " << rs.lastError().toStdString();
    }

    static void insertCalls(const QList<QVariantList>& calls)
    {
        // Each call list supplies the twelve values in the order of the comment above GoldenCalls;
        // Error and Supervision are always 0 and Site is always '001'.
        for (const QVariantList& c : calls)
            run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, "
                "Error, Supervision, Speedcall, Forward, Trunk, Account, Site) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, '001')",
                c);
    }

    static CustomReportRequest request(const QString& name, std::initializer_list<CustomColumn> columns = {})
    {
        CustomReportRequest r;
        r.reportName = name;
        for (CustomColumn c : columns)
            r.columns[int(c)] = true;
        // A fixed user and documents location keep the golden files stable.
        r.user = "Tester";
        r.docsLocation = "/opt/orvane/Reports/Company Docs";
        return r;
    }

    static QByteArray contents(const QString& path, qint64 from = 0, qint64 to = -1)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(from);
        // A negative end reads to the end of the file; otherwise it reads the bytes from from up
        // to, but not including, to.
        return to < 0 ? file.readAll() : file.read(to - from);
    }

    // The row lines of a finished report.
    static QList<QByteArray> rowLines(const CustomReportResult& result)
    {
        // The run's layout gives the byte offsets where the row lines start and end, so the head
        // and footer are left out.
        QList<QByteArray> lines = contents(result.report.file, result.report.layout.rowsBegin,
                                           result.report.layout.rowsEnd)
                                      .split('\n');
        lines.removeLast(); // after the last line end
        for (QByteArray& line : lines)
            line.chop(1); // its CR
        return lines;
    }

    // The file against its golden copy, the program's version standing as
    // "@VERSION@". ORVANE_UPDATE_GOLDEN=1 writes the golden copy instead.
    static void expectGolden(const QString& path, const QString& golden)
    {
        QByteArray actual = contents(path);
        // The real version text is swapped for the placeholder, so the golden files do not change
        // with the program version.
        actual.replace(ReportsVersion.toLatin1(), "@VERSION@");
        const QString goldenPath = QStringLiteral(ORVANE_FIXTURES "/customreports/") + golden;
        // In update mode the golden copy is overwritten and the comparison is skipped.
        if (qEnvironmentVariableIsSet("ORVANE_UPDATE_GOLDEN")) {
            QFile out(goldenPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual);
            return;
        }
        EXPECT_EQ(actual.toStdString(), contents(goldenPath).toStdString()) << golden.toStdString();
    }

    // The golden HTML and CSV files of the report of every column, its calls
    // read by the field table fields.
    static void expectGoldenReports(CallFieldTable fields)
    {
        // Each call runs the same report twice, Screen for HTML and External for CSV, and both end
        // up in rpt.tmp.
        for (const bool csv : {false, true}) {
            CustomReportRequest r = request(GoldenName);
            r.columns.fill(true);
            r.output = csv ? ReportOutput::External : ReportOutput::Screen;
            r.callFields = fields;
            const CustomReportResult result = CustomReportRun::run(r, DbConnection);
            ASSERT_EQ(result.outcome, CustomReportResult::Outcome::Done) << result.error.toStdString();
            EXPECT_EQ(result.rows, 3); // the trunk's call is left out by the Name column
            EXPECT_TRUE(result.auditError.isEmpty()) << result.auditError.toStdString();
            EXPECT_TRUE(result.report.file.endsWith("/rpt.tmp"));
            expectGolden(result.report.file, csv ? "every-column.csv" : "every-column.html");
        }
    }

    static qint64 auditRows(const QString& name)
    {
        Recordset rs(DbConnection);
        // Counts only rows whose Data matches the full "Report Run - " text exactly.
        rs.open("SELECT COUNT(*) AS n FROM tbllogging WHERE Data = ?", {"Report Run - " + name});
        return rs.field("n").toLongLong();
    }

    TempRegistry m_registry;
    QTemporaryDir m_runtime;
    // Declared after m_runtime, so the folder exists before its path is set; members are built in
    // declaration order.
    ScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.path().toUtf8()};
    QList<SiteRow> m_savedSites;
    bool m_connected = false;
};

TEST_P(CustomReportRunDb, GoldenReports)
{
    insertCalls(GoldenCalls);
    expectGoldenReports(CallFieldColumns);
    // Two audit rows, one for the HTML run and one for the CSV run.
    EXPECT_EQ(auditRows(GoldenName), 2); // the name with its quotes, intact
}

// Calls read by the field table's rows in other orders give the same files.
TEST_P(CustomReportRunDb, GoldenReportsThroughAReorderedFieldTable)
{
    insertCalls(GoldenCalls);
    // Each reordering of the field table runs both outputs, and the output must still match the
    // same golden files.
    for (const PermutedCallFields& order : permutedCallFields()) {
        SCOPED_TRACE(order.name);
        expectGoldenReports(order.rows);
    }
}

TEST_P(CustomReportRunDb, FiltersOnStoredCalls)
{
    insertCalls(FilterCalls);
    // Each case gives a request and its CSV row lines, sorted; every field is followed by a comma.
    const struct {
        const char* what;
        CustomReportRequest request;
        QList<QByteArray> rows; // CSV row lines, sorted
    } cases[] = {
        {"March keeps its first and last day",
         [] {
             // The bounds are inclusive: the calls of 01/03, both of 15/03 and 31/03 are kept,
             // while 29/02 and 01/04 are left out.
             CustomReportRequest r = request("Custom March", {CustomColumn::Date});
             r.startDate = "01/03/2024";
             r.endDate = "31/03/2024";
             return r;
         }(),
         {"01/03/2024,", "15/03/2024,", "15/03/2024,", "31/03/2024,"}},
        {"longer than a minute, by time",
         [] {
             // Greater is strict, so the call of exactly 00:01:00 is left out.
             CustomReportRequest r = request("Custom Longer", {CustomColumn::Duration});
             r.duration = "0:01:00";
             r.greater = true;
             return r;
         }(),
         {"00:01:01,", "00:05:00,", "01:00:00,"}},
        {"shorter than a minute, an empty duration included",
         [] {
             // The call with no duration counts as zero seconds and is kept, giving the bare ","
             // line.
             CustomReportRequest r = request("Custom Shorter", {CustomColumn::Duration});
             r.duration = "0:01:00";
             r.less = true;
             return r;
         }(),
         {",", "00:00:30,"}},
        {"neither option keeps nothing",
         [] {
             // A duration with neither Greater nor Less leaves every call out, which still gives a
             // Done result with 0 rows.
             CustomReportRequest r = request("Custom Neither", {CustomColumn::Duration});
             r.duration = "00:01:00";
             return r;
         }(),
         {}},
        {"201 is queried as 0201",
         [] {
             DesignerValues v;
             v.name = "Custom Padded";
             v.columns[int(CustomColumn::ExtensionNumber)] = true;
             v.columns[int(CustomColumn::ExtensionName)] = true;
             v.extension = "201";
             // requestOf pads "201" to "0201", so the two Reception calls match and the call
             // stored as "201" does not.
             return CustomReportsDesigner::requestOf(v, Session());
         }(),
         {"Reception,0201,", "Reception,0201,"}},
        {"an account typed while unticked filters nothing",
         [] {
             // Account is not a ticked column, so the account text filters nothing and all six
             // calls remain.
             CustomReportRequest r = request("Custom Account", {CustomColumn::DestinationNumber});
             r.account = "1234";
             return r;
         }(),
         {"01,", "02,", "03,", "04,", "05,", "06,"}},
        {"Extension Name drops the trunk's call",
         request("Custom Names", {CustomColumn::ExtensionName, CustomColumn::DestinationNumber}),
         {",06,", "Reception,01,", "Reception,02,", "Zo\xeb <Sales> ?,03,", "Zo\xeb <Sales> ?,04,"}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        // Forced to CSV so the rows can be compared as text lines.
        c.request.output = ReportOutput::External;
        const CustomReportResult result = CustomReportRun::run(c.request, DbConnection);
        ASSERT_EQ(result.outcome, CustomReportResult::Outcome::Done) << result.error.toStdString();
        QList<QByteArray> rows = rowLines(result);
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(result.rows, c.rows.size());
        // The footer counts the rows written, also 0; the audit row is written either way.
        EXPECT_TRUE(contents(result.report.file)
                        .endsWith("\r\nTotal Number Of Records: " + QByteArray::number(c.rows.size()) + "\r\n"));
        // Each case writes exactly one audit row, even when no row was kept.
        EXPECT_EQ(auditRows(c.request.reportName), 1);
    }
}

TEST_P(CustomReportRunDb, NoCallsIsNoDataWithoutAnAuditRow)
{
    insertCalls(FilterCalls);
    CustomReportRequest r = request("Custom Nothing", {CustomColumn::Date});
    // No stored call has this extension, so the query returns nothing.
    r.extension = "5555";
    const CustomReportResult result = CustomReportRun::run(r, DbConnection);
    // NoData writes no audit row and no footer.
    EXPECT_EQ(result.outcome, CustomReportResult::Outcome::NoData);
    EXPECT_EQ(auditRows("Custom Nothing"), 0);
    EXPECT_TRUE(contents(result.report.file).contains("<TH>Date:</TH>")); // the head and header only
    EXPECT_FALSE(contents(result.report.file).contains("Total Number Of Records"));
}

TEST_P(CustomReportRunDb, AFailedQueryIsNotNoData)
{
    // A connection name that cannot be used makes the query fail, which must give QueryFailed with
    // an error, not NoData, and no audit row.
    const CustomReportResult result = CustomReportRun::run(request("Custom Failed"), "no such connection");
    EXPECT_EQ(result.outcome, CustomReportResult::Outcome::QueryFailed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(auditRows("Custom Failed"), 0);
}

// Each test runs once for each server name given here.
INSTANTIATE_TEST_SUITE_P(Servers, CustomReportRunDb, ::testing::Values("1", "3"));

} // namespace
