/*
 * Runs preset reports through PresetReportRun::run against each test server type given as the
 * suite parameter, over a fixed set of sites, calls, extension names, address book entries and
 * costs. SetUp saves the existing sites, empties the call tables and fills them. TearDown empties
 * them again, puts the saved sites back and deletes the audit rows that runs named "Golden…" left.
 * The tests compare output files with golden copies and count audit rows in tbllogging. They also
 * read the rows between the result's offsets, and check outcomes for no data, refused statements,
 * top limits and the whole report catalogue.
 */
#include "platform/Clock.h"
#include "reports/common/ProgramValues.h"
#include "reports/reports/PresetReportRun.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "support/PermutedCallFields.h"
#include "support/ScopedEnv.h"
#include "support/TablesOutOfReach.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace Reports;

// Preset reports run on the real servers: golden report files byte for
// byte, the statement's bound values, no data, a refused statement, the
// page rhythm, and every report of the shipped catalogue.
namespace {

// Tables that clear() empties before and after each test; tblsite is emptied apart from these
// because its rows are saved first and restored in TearDown.
const QStringList CallTables = {"tblphonedata", "tblextensions", "tbladdressbook", "tblcosts", "tblcostcount",
                                "tblgroupnames", "tblgroupmap"};

// Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Forward, Trunk, Account, Site
const QList<QVariantList> DozenCalls = {
    {"01/03/2024", "08:15", "00:01:01", "2001", "003", "2001", "01132000000", 0, 0, "T1", "1234", "001"},
    {"01/03/2024", "09:30", "00:10:00", "2002", "002", "2002", "07700900123", 0, 1, "T2", "", "001"},
    {"2/3/2024", "10:00", "00:00:00", "2001", "005", "2001", "08001234567", 0, 0, "T1", "1234", "001"},
    {"02/03/2024", "11:45", "00:02:30", "2003", "001", "2003", "2001", 1, 0, "", "", "001"},
    {"03/03/2024", "12:00", "01:00:00", "2001", "002", "2001", "33123456789", 0, 0, "T3", "12,5", "002"},
    {"04/03/2024", "13:00", "00:00:45", "2002", "001", "2002", "123456", 0, 0, "T\"4", "", "001"},
    {"04/03/2024", "13:05", "00:00:05", "2004", "001", "2004", "999", 0, 0, "T1", "", "001"},
    {"04/03/2024", "13:10", "00:03:00", "2004", "001", "2004", "   ", 0, 0, "T1", "", "001"},
    {"05/03/2024", "07:59", "00:00:59", "2001", "001", "2001", "12421234567", 0, 0, "T1", "<b>", "001"},
    {"5/3/2024", "17:45", "00:00:01", "2005", "004", "2005", "07999123456", 0, 0, QVariant(), "", "001"},
    {"06/03/2024", "18:00", "00:05:00", "2001 ", "001", "2001", "02012345678", 0, 0, "T1", "", "001"},
    {"07/03/2024", "23:59", "02:00:00", "2002", "001", "2002", "4420123456", 0, 0, "T2", "", "002"},
};

// Builds a definition with every data column on, the site filter offered and applied, and both
// number tests on. Its title holds an ampersand, so the golden files record how the run writes
// one.
PresetDefinition everyColumn()
{
    PresetDefinition d;
    ReportDataFlags& f = d.flags;
    f.Date = f.Time = f.Duration = f.Extension = f.Name = f.NumRings = f.OrigNum = f.DestNum = true;
    f.Forward = f.Trunk = f.Account = f.Area = f.Site = f.Cost = true;
    d.offersSite = d.siteFilter = true;
    d.destNumTest = d.origNumTest = true;
    d.title = "Test & Calls";
    return d;
}

// Fixture parameterised by the server type string that TestDatabase opens; every test runs once
// per server.
class PresetReportRunDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // Set only after the open succeeded, because a failed ASSERT ends SetUp early and TearDown
        // must then leave the database alone.
        m_connected = true;
        // A fixed clock keeps any run date and time written into the report the same as in the
        // golden files.
        Clock::setFixed(QDateTime(QDate(2024, 3, 8), QTime(14, 7, 9)));
        SiteTable sites(DbConnection);
        const auto rows = sites.readAll();
        ASSERT_TRUE(rows) << sites.lastError().toStdString();
        // Kept so TearDown can put the real sites back after clear() has wiped tblsite.
        m_savedSites = *rows;
        clear();
        // Two sites, ID 5 and ID 1, inserted in that order. The head office name and address carry
        // &, < and > and are compared through the golden files.
        SiteRow other;
        other.ID = 5;
        other.Name = "Branch";
        other.Area = "0161";
        other.SwitchMapping = "Mitel 5000";
        SiteRow first;
        first.ID = 1;
        first.Name = "Acme & Sons <Head Office>";
        first.Addy1 = "1 High Street";
        first.Addy2 = "Leeds";
        first.Postcode = "LS1 1AA";
        first.Area = "0113";
        first.VM = "07999123456";
        first.SwitchMapping = "Mitel 3300";
        ASSERT_TRUE(sites.insert(other)) << sites.lastError().toStdString();
        ASSERT_TRUE(sites.insert(first)) << sites.lastError().toStdString();
        insertCalls(DozenCalls);
        // Extension 2001 gets a name with non-ASCII characters and 2002 a stored empty name, so
        // both ends of the name lookup reach the reports.
        run("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {"2001", "Zo\u00eb \u20acuro \u260e"});
        run("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {"2002", ""});
        run("INSERT INTO tbladdressbook (Number, Name) VALUES (?, ?)", {"01132000000", "Head Office & Co <Leeds>"});
        // A Default rate and two prefix rates, 077 and 0033, in tblcosts.
        run("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)", {"Default", "1.5", "1"});
        run("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)", {"077", "2.25", "2"});
        run("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)", {"0033", "0.5", "3"});
        // Stored costs for the first two calls.
        Recordset ids(DbConnection);
        // IDs of the first two DozenCalls, picked by their destination numbers and ordered by ID.
        // The first gets the stored cost 1.23 and the second the grouped text 1,234.56.
        ASSERT_TRUE(ids.open("SELECT ID FROM tblphonedata WHERE DestNum IN ('01132000000', '07700900123') ORDER BY ID"));
        run("INSERT INTO tblcostcount (DataID, Cost) VALUES (?, ?)", {ids.field("ID"), "1.23"});
        ids.moveNext();
        run("INSERT INTO tblcostcount (DataID, Cost) VALUES (?, ?)", {ids.field("ID"), "1,234.56"});
    }

    void TearDown() override
    {
        // SetUp never connected, so nothing was changed and there is nothing to restore.
        if (!m_connected)
            return;
        clear();
        SiteTable sites(DbConnection);
        for (const SiteRow& row : m_savedSites)
            sites.insert(row);
        // Removes the audit rows of every run whose report name starts with "Golden", which is the
        // prefix all tests here use.
        run("DELETE FROM tbllogging WHERE Data LIKE ?", {"Report Run - Golden%"});
        Clock::reset();
        CloseDatabase();
    }

    void clear()
    {
        for (const QString& table : CallTables)
            run("DELETE FROM " + table);
        run("DELETE FROM tblsite");
    }

    // Executes one statement with bound values. The ASSERT ends only this helper, so a caller goes
    // on after a failed statement, with the failure recorded.
    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute(sql, binds)) << sql.toStdString() << ": " << rs.lastError().toStdString();
    }

    // Binds each row's twelve values in the column order noted above DozenCalls; Error,
    // Supervision and Speedcall are always written as 0.
    static void insertCalls(const QList<QVariantList>& calls)
    {
        for (const QVariantList& c : calls)
            run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, "
                "Error, Supervision, Speedcall, Forward, Trunk, Account, Site) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, "
                "?, ?, ?, ?)",
                c);
    }

    // A request with fixed settings, folders and user, so output depends only on the definition
    // and what a test changes. The cost callback returns "0" unless replaced.
    PresetReportRequest request(const PresetDefinition& definition, const QString& name = "Golden Calls")
    {
        PresetReportRequest r;
        r.reportName = name;
        r.definition = definition;
        r.settings.Providers = "2";
        r.settings.AreaCode = "1";
        r.settings.TimeOpen = "08:30";
        r.settings.TimeClosed = "17:30";
        r.docsLocation = "/opt/orvane/Reports/Company Docs";
        r.programFolder = "/opt/orvane/Reports";
        r.user = "Tester";
        r.costCompute = [] { return QStringLiteral("0"); };
        return r;
    }

    // Returns an empty array when the file cannot be opened, so a missing golden file shows up as
    // a mismatch, not a crash.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file against its golden copy, the program's version standing as
    // "@VERSION@". ORVANE_UPDATE_GOLDEN=1 writes the golden copy instead.
    static void expectGolden(const QString& path, const QString& golden)
    {
        QByteArray actual = contents(path);
        // Replaces the program's version in the output, so golden files survive a version change.
        actual.replace(ReportsVersion.toLatin1(), "@VERSION@");
        const QString goldenPath = QStringLiteral(ORVANE_FIXTURES "/presetreports/") + golden;
        // In update mode the output becomes the golden copy and no comparison is made.
        if (qEnvironmentVariableIsSet("ORVANE_UPDATE_GOLDEN")) {
            QFile out(goldenPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual);
            return;
        }
        EXPECT_EQ(actual.toStdString(), contents(goldenPath).toStdString()) << golden.toStdString();
    }

    // The golden files of the report of every column, its calls read by
    // the field table fields.
    void expectGoldenReports(CallFieldTable fields)
    {
        // One run per output form: the golden file name, whether report colours are set, where the
        // report goes, and the cost setting.
        struct Golden {
            const char* file;
            bool coloured;
            ReportOutput output;
            QString costCompute;
        };
        // Screen gives plain HTML and Printer gives coloured HTML, both with cost setting "0".
        // External gives CSV with setting "1", the stored costs.
        for (const Golden& g : {Golden{"plain.html", false, ReportOutput::Screen, "0"},
                                Golden{"coloured.html", true, ReportOutput::Printer, "0"},
                                Golden{"stored-costs.csv", false, ReportOutput::External, "1"}}) {
            PresetReportRequest r = request(everyColumn());
            r.callFields = fields;
            r.output = g.output;
            r.costCompute = [value = g.costCompute] { return value; };
            // Turns on V1Reports and sets the colour and alignment settings to fixed values, so
            // the coloured golden file stays stable.
            if (g.coloured) {
                r.settings.V1Reports = "1";
                r.settings.rptTC = "002001118";
                r.settings.rptTHC = "180003000";
                r.settings.rptTDC = "254254170";
                r.settings.rptTBC = "162196091";
                r.settings.ReportAlign = "L";
            }
            // Taken before the run so the check below can see exactly one new audit row.
            const qint64 audits = auditRows("Golden Calls");
            const PresetReportResult result = PresetReportRun::run(r, DbConnection);
            ASSERT_EQ(result.outcome, PresetReportResult::Outcome::Done) << result.error.toStdString();
            // Twelve calls in DozenCalls, less the one whose DestNum is three blanks.
            EXPECT_EQ(result.rows, 11); // the call with a blank number is left out
            EXPECT_EQ(auditRows("Golden Calls"), audits + 1);
            expectGolden(result.file, g.file);

            // The rows lie between the two offsets, one line each.
            const QByteArray rows = contents(result.file).mid(result.rowsBegin, result.rowsEnd - result.rowsBegin);
            // Each of the 11 rows ends in CRLF. CSV rows start with the first call's date, HTML
            // rows with a TR tag.
            EXPECT_EQ(rows.count("\r\n"), 11);
            EXPECT_TRUE(rows.startsWith(g.output == ReportOutput::External ? "01/03/2024," : "<TR align="));
            if (g.output != ReportOutput::External) {
                // Qt's rich text reads one table of a header row and the rows.
                QTextDocument document;
                // Read as Latin-1, the same encoding the stored file is compared in.
                document.setHtml(QString::fromLatin1(contents(result.file)));
                int rowsSeen = 0;
                for (QTextFrame* frame : document.rootFrame()->childFrames()) {
                    if (auto* table = qobject_cast<QTextTable*>(frame))
                        rowsSeen = std::max(rowsSeen, table->rows());
                }
                // The largest table seen must hold the header row plus the 11 call rows.
                EXPECT_EQ(rowsSeen, 12);
            }
        }
    }

    // Counts audit rows whose Data is "Report Run - " plus the report name. The open is not
    // checked, so a failed query reads whatever field("n") returns.
    static qint64 auditRows(const QString& name)
    {
        Recordset rs(DbConnection);
        rs.open("SELECT COUNT(*) AS n FROM tbllogging WHERE Data = ?", {"Report Run - " + name});
        return rs.field("n").toLongLong();
    }

    // Declared before m_env on purpose: members are built in order, so the temporary directory
    // exists when XDG_RUNTIME_DIR is pointed at it. They are destroyed in reverse order, so the
    // variable is restored before the directory goes.
    TempRegistry m_registry;
    QTemporaryDir m_runtime;
    ScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.path().toUtf8()};
    QList<SiteRow> m_savedSites;
    bool m_connected = false;
};

TEST_P(PresetReportRunDb, GoldenReports)
{
    expectGoldenReports(CallFieldColumns);
}

// Calls read by the field table's rows in other orders give the same files.
TEST_P(PresetReportRunDb, GoldenReportsThroughAReorderedFieldTable)
{
    // Each permutation of the call field table must yield byte-identical golden files; the trace
    // names the failing order.
    for (const PermutedCallFields& order : permutedCallFields()) {
        SCOPED_TRACE(order.name);
        expectGoldenReports(order.rows);
    }
}

// The coloured head and the cover page name the product picture in the
// program's Reports folder; the build lies as installed, so the build's
// program folder holds the picture the installation ships.
TEST_P(PresetReportRunDb, TheColouredHeadAndTheCoverShowTheProductPicture)
{
    PresetReportRequest r = request(everyColumn());
    // The build folder, so the picture the run names must exist on disk.
    r.programFolder = QStringLiteral(ORVANE_BINARY_DIR "/reports");
    r.settings.V1Reports = "1";
    // Cover page, logo and art turned on, so the cover file is written.
    r.cover.CCover = r.cover.CLogo = r.cover.CArt = "1";
    const PresetReportResult result = PresetReportRun::run(r, DbConnection);
    ASSERT_EQ(result.outcome, PresetReportResult::Outcome::Done) << result.error.toStdString();

    // Captures the SRC value of each IMG tag, in any letter case.
    static const QRegularExpression image(QStringLiteral("<IMG SRC=\"([^\"]*)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    const struct {
        QString file;
        int pictures;
    } pages[] = {{result.file, 1}, {QDir(result.runFolder).filePath("rptcov.tmp"), 2}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.file.toStdString());
        QStringList sources;
        for (auto it = image.globalMatch(QString::fromUtf8(contents(page.file))); it.hasNext();)
            sources << it.next().captured(1);
        ASSERT_EQ(sources.size(), page.pictures);
        for (const QString& source : sources) {
            EXPECT_EQ(source, r.programFolder + "/Reports/Orvane.jpg");
            QImageReader reader(source);
            EXPECT_EQ(reader.format(), "jpeg");
            const QImage picture = reader.read();
            ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
            // Twice the head's 210 by 57 cell: the same shape, sharp in print.
            EXPECT_EQ(picture.size(), QSize(420, 114));
            // The product mark on white: a white corner, the blue ring beside it.
            EXPECT_GT(picture.pixelColor(2, 2).lightness(), 240);
            // A pixel near the left edge of the mark must be clearly more blue than red.
            const QColor ring = picture.pixelColor(57, 20);
            EXPECT_GT(ring.blue(), ring.red() + 60) << ring.name().toStdString();
        }
    }
}

// With the extension box "2001", four DozenCalls have exactly "2001" and one has "2001 ".
// Expecting 5 shows the trailing blank still matches on every server.
TEST_P(PresetReportRunDb, ExtensionMatchesWithTrailingBlankOnEveryServer)
{
    PresetDefinition d = everyColumn();
    d.siteFilter = false;
    d.offersExtension = d.extensionFilter = true;
    d.origNumTest = false;
    PresetReportRequest r = request(d);
    r.boxes.extension = "2001";
    const PresetReportResult result = PresetReportRun::run(r, DbConnection);
    ASSERT_EQ(result.outcome, PresetReportResult::Outcome::Done) << result.error.toStdString();
    EXPECT_EQ(result.rows, 5); // four of "2001" and one of "2001 "
}

// Stored costs read in windows as the calls come: when a window cannot be
// read (the server gone from the run's session once its calls are read),
// the run fails with the reason, never a report whose costs show "0.00",
// also when the window was the last row's.
TEST_P(PresetReportRunDb, StoredCostsThatCannotBeReadFailTheRun)
{
    // Top 1 stops after the first call and top 0 reads all, so a failed cost read is caught
    // whether or not it was for the last row read.
    for (const int top : {1, 0}) {
        SCOPED_TRACE(top);
        PresetDefinition d = everyColumn();
        d.siteFilter = false; // every call, in ID order
        d.top = top;
        PresetReportRequest r = request(d);
        AllTablesOutOfReach away; // the run's connection and the one it reads costs on
        // Setting "1" asks for stored costs, as in the stored-costs golden run.
        r.costCompute = [&away] {
            EXPECT_TRUE(away.now());
            return QStringLiteral("1");
        };
        const PresetReportResult result = PresetReportRun::run(r, DbConnection);
        EXPECT_EQ(result.outcome, PresetReportResult::Outcome::QueryFailed) << contents(result.file).toStdString();
        EXPECT_TRUE(result.error.contains("tblcostcount")) << result.error.toStdString();
    }
}

// Stored costs are read on a second connection beside the calls (on
// PostgreSQL); costs computed from the start read none, and open none.
TEST_P(PresetReportRunDb, OnlyStoredCostsOpenASecondConnection)
{
    // Name of the extra connection, built from the main connection name.
    const QString side = DbConnection + QStringLiteral(" side");
    for (const QString setting : {"0", "1"}) {
        SCOPED_TRACE(setting.toStdString());
        PresetReportRequest r = request(everyColumn());
        bool opened = false;
        r.costCompute = [&] {
            // Records whether the side connection exists while the run is asking for its cost
            // setting.
            opened |= QSqlDatabase::contains(side);
            return setting;
        };
        const PresetReportResult result = PresetReportRun::run(r, DbConnection);
        ASSERT_EQ(result.outcome, PresetReportResult::Outcome::Done) << result.error.toStdString();
        // Only stored costs ("1") on server type "3" may open the side connection.
        EXPECT_EQ(opened, setting == "1" && GetParam() == "3");
        EXPECT_FALSE(QSqlDatabase::contains(side)); // closed with the run
    }
}

TEST_P(PresetReportRunDb, QuotesAndSemicolonsInBoxesAreValues)
{
    PresetDefinition d = everyColumn();
    d.siteFilter = false;
    d.offersAccount = d.accountFilter = true;
    PresetReportRequest r = request(d);
    // Quotes, a semicolon and a comment marker in the account box. A result of NoData shows the
    // text was bound as one value; the site count below shows no statement ran.
    r.boxes.account = "1'; DELETE FROM tblsite; --\"";
    EXPECT_EQ(PresetReportRun::run(r, DbConnection).outcome, PresetReportResult::Outcome::NoData);
    // Matches the one call whose account is "12,5", comma and all.
    r.boxes.account = "12,5";
    EXPECT_EQ(PresetReportRun::run(r, DbConnection).rows, 1);
    SiteTable sites(DbConnection);
    // Both sites inserted in SetUp are still there.
    EXPECT_EQ(sites.readAll()->size(), 2);
}

TEST_P(PresetReportRunDb, NoDataRefusedStatementAndEmptyReport)
{
    PresetReportRequest r = request(everyColumn());
    // No call has site 999, so the run reports NoData and writes no audit row.
    r.boxes.site = "999";
    PresetReportResult result = PresetReportRun::run(r, DbConnection);
    EXPECT_EQ(result.outcome, PresetReportResult::Outcome::NoData);
    EXPECT_EQ(auditRows("Golden Calls"), 0);

    PresetDefinition refused = everyColumn();
    // A where clause the server rejects must end as QueryFailed with the server's reason in error.
    refused.where = "WHERE NoSuchColumn = 1";
    result = PresetReportRun::run(request(refused), DbConnection);
    EXPECT_EQ(result.outcome, PresetReportResult::Outcome::QueryFailed);
    EXPECT_FALSE(result.error.isEmpty());

    PresetDefinition dated = everyColumn();
    dated.offersDate = true;
    r = request(dated, "Golden Empty");
    // A start date after every call still makes a Done report with zero rows. Its totals line
    // shows zero records and a cost of 0.00, with \xA3 being the pound sign in Latin-1.
    r.boxes.startDate = "1/1/2030";
    result = PresetReportRun::run(r, DbConnection);
    ASSERT_EQ(result.outcome, PresetReportResult::Outcome::Done) << result.error.toStdString();
    EXPECT_EQ(result.rows, 0);
    EXPECT_TRUE(contents(result.file).contains("Total Number Of Records: 0  |  Total Cost \xA3"
                                               "0.00"));
    EXPECT_EQ(auditRows("Golden Empty"), 1);
}

TEST_P(PresetReportRunDb, HeaderRepeatsAfter62And75RowsAndTopLimits)
{
    QList<QVariantList> many;
    // Builds 140 calls at one-minute steps from 10:00: i=59 gives 10:59, i=60 gives 11:00 and
    // i=139 gives 12:19. All are on site 003, which no other call uses.
    for (int i = 0; i < 140; ++i)
        many.append({"10/03/2024", QString("%1:%2").arg(10 + i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
                     "00:01:00", "2001", "001", "2001", "01132000000", 0, 0, "T1", "", "003"});
    insertCalls(many);
    PresetReportRequest r = request(everyColumn());
    r.settings.V1Reports = "1";
    r.boxes.site = "003";
    PresetReportResult result = PresetReportRun::run(r, DbConnection);
    ASSERT_EQ(result.outcome, PresetReportResult::Outcome::Done) << result.error.toStdString();
    const QList<QByteArray> lines =
        contents(result.file).mid(result.rowsBegin, result.rowsEnd - result.rowsBegin).split('\n');
    // 140 rows and 2 repeated header lines, plus the empty piece after the last newline.
    ASSERT_EQ(lines.size(), 140 + 2 + 1);
    for (int i = 0; i < 142; ++i) {
        const bool repeat = i == 62 || i == 62 + 75 + 1;
        EXPECT_EQ(lines[i].contains("<B>Date:</B>"), repeat) << i;
    }

    PresetDefinition top = everyColumn();
    // Top 5 limits the run to five rows; top -1 still finishes Done but writes none.
    top.top = 5;
    r = request(top);
    EXPECT_EQ(PresetReportRun::run(r, DbConnection).rows, 5);
    top.top = -1;
    r = request(top);
    result = PresetReportRun::run(r, DbConnection);
    EXPECT_EQ(result.outcome, PresetReportResult::Outcome::Done);
    EXPECT_EQ(result.rows, 0);
}

// A report of its top rows stops reading while the next pages of calls are
// still read ahead: the read ends before the snapshot does, so the snapshot's
// end and the audit row that follows never meet a page in flight on the
// connection (on MariaDB that mixed the two and left the run waiting).
TEST_P(PresetReportRunDb, ATopReportOverManyPagesEndsItsReadFirst)
{
    // One call on site 003, then each INSERT…SELECT copies every row in tblphonedata. Fourteen
    // passes multiply the row count by 16384.
    insertCalls({{"10/03/2024", "10:00", "00:01:00", "2001", "001", "2001", "01132000000", 0, 0, "T1", "", "003"}});
    // 2^14 calls: four pages of the call read.
    for (int i = 0; i < 14; ++i)
        run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Error, "
            "Supervision, Speedcall, Forward, Trunk, Account, Site) SELECT Date, Time, Duration, Extension, NumRings, "
            "OrigNum, DestNum, Internal, Error, Supervision, Speedcall, Forward, Trunk, Account, Site FROM tblphonedata");
    PresetDefinition top = everyColumn();
    // Three rows, and 5001 rows, so the run stops reading at different depths into the call read.
    for (const int rows : {3, 5001}) {
        SCOPED_TRACE(rows);
        top.top = rows;
        const PresetReportResult result = PresetReportRun::run(request(top, "Golden Top"), DbConnection);
        ASSERT_EQ(result.outcome, PresetReportResult::Outcome::Done) << result.error.toStdString();
        EXPECT_EQ(result.rows, rows);
        EXPECT_TRUE(result.auditError.isEmpty()) << result.auditError.toStdString();
    }
    // One audit row per run of the loop.
    EXPECT_EQ(auditRows("Golden Top"), 2);
}

TEST_P(PresetReportRunDb, EveryCatalogueReportRuns)
{
    // A group Sales holding extension 2002, for catalogue reports that take a group box.
    run("INSERT INTO tblgroupnames (Name) VALUES (?)", {"Sales"});
    Recordset group(DbConnection);
    ASSERT_TRUE(group.open("SELECT ID FROM tblgroupnames WHERE Name = ?", {"Sales"}));
    run("INSERT INTO tblgroupmap (Extension, GroupID) VALUES (?, ?)", {"2002", group.field("ID").toInt()});
    // Points the program folder at the source tree while the catalogue is read, and clears it at
    // the end of the test.
    setProgramFolder(QStringLiteral(ORVANE_SOURCE_DIR "/reports"));
    const QString folder = QStringLiteral(ORVANE_SOURCE_DIR "/reports/reports/Standard");
    const QStringList names = PresetDefinition::catalogue(folder);
    // The Standard catalogue must list nine reports.
    ASSERT_EQ(names.size(), 9);
    for (const QString& name : names) {
        QString error;
        // Each run is named "Golden " plus the report name, so TearDown removes its audit row.
        PresetReportRequest r = request(*PresetDefinition::read(folder, name, &error), "Golden " + name);
        r.boxes.extension = "2001";
        r.boxes.account = "1234";
        r.boxes.group = "Sales";
        // The boxes given must satisfy every catalogue report's checks before it runs.
        EXPECT_FALSE(validate(r)) << name.toStdString();
        const PresetReportResult result = PresetReportRun::run(r, DbConnection);
        EXPECT_EQ(result.outcome, PresetReportResult::Outcome::Done) << name.toStdString() << ": "
                                                                     << result.error.toStdString();
        EXPECT_GT(result.rows, 0) << name.toStdString();
    }
    setProgramFolder({});
}

// One instance per server type, each test named after its server.
INSTANTIATE_TEST_SUITE_P(Servers, PresetReportRunDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
