// Fields a line leaves empty are stored as empty text, never NULL, by every
// PBX model and by the importer, on each test server.
#include "loaders/importer/CsvImporter.h"
#include "loaders/processor/ParseLoop.h"
#include "loaders/processor/ParserRegistry.h"
#include "shared/ConnectionString.h"
#include "support/CustomLayoutRow.h"
#include "support/LoaderDbTest.h"
#include "support/Mitel3300Record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Importer;
using namespace Loaders;
using namespace Processor;

namespace {

// Capture time written into every raw row that store() inserts; the importer path does not use it.
const QDateTime Captured(QDate(2014, 7, 25), QTime(9, 0));
const QString Layout = QStringLiteral("H14 empty fields layout");
// Marker code: store() compares each case's code with it to run the CSV importer instead of
// looking up a line parser, so it is never passed to ParserRegistry.
const char* const ImporterCode = "importer";

// One line to load per case, on a site of its own, so that clean() and the test's query by Site
// touch only that case's rows.
struct Case {
    const char* name;
    const char* code; // the site's SystemCode, or the importer
    const char* site;
    QString line;
    QStringList empty; // the columns the line leaves empty
};

// Each line must yield exactly one call, since store() asserts one. The custom-layout line is
// shorter than the layout's later ranges, so those fields fall past its end. The importer line's
// last field names its site, which the map reads as field 9.
const Case Cases[] = {
    {"Mitel3300OutgoingCall", "1", "071", Mitel3300Record().duration("00:05:01").answer("002").digits("01234567890").text(), {"Account"}},
    {"SamsungCall", "2", "072", " 2001 002 07/24 11:00:05 00:10:00 OF 07700900123          0.00", {"Account"}},
    {"SamsungFiveCharacterStation", "2", "073", "20001 001 07/24 10:15:30 00:02:15 O  0161 0.00", {"Extension", "OrigNum", "Account"}},
    {"Mitel5000Outgoing", "4", "074", "NAT 201  T0101 01612345678                  10:15 00:02:15", {"NumRings", "Account"}},
    {"Mitel5000Incoming", "4", "075", "IN  2002 T0102 07700900123                  11:20 00:10:00", {"NumRings", "OrigNum", "Account"}},
    {"AvayaEmptyParts", "3", "076", "24/07/2014,9:15,00:03:10,,,,5551234,,,1,,,T9001", {"NumRings", "Account"}},
    {"CustomLinePastItsEnd", "C", "077", "24/07/2014 10:15 00:02:15 201", {"NumRings", "DestNum", "Account"}},
    {"ImporterEmptyFields", ImporterCode, "078", "24/07/2014,10:15,00:02:15,201,,,5551234,0,078", {"NumRings", "Account"}},
};

// The custom layout: columns of each field, the last ones past the short line.
const CustomLayoutRanges LayoutRanges{
    {"Date", 1, 11}, {"Time", 12, 17}, {"Duration", 18, 26}, {"Extension", 27, 31}, {"NumRings", 32, 35}, {"OrigNum", 36, 40}, {"DestNum", 41, 50}, {"Dialled", 41, 50}, {"Internal", 51, 52}, {"Error", 1, 1}, {"Supervision", 1, 1}, {"Speedcall", 1, 1}, {"Forward", 1, 1}, {"Trunk", 53, 57}, {"Account", 58, 62}};

// The importer's map: fields 5 and 6 (rings and account) are empty in the line.
const QByteArray Map = "[Values]\r\nDate=1\r\nTime=2\r\nDuration=3\r\nExtension=4\r\nNumRings=5\r\nOrigNum=0\r\n"
                       "DestNum=7\r\nInternal=8\r\nError=0\r\nSupervision=0\r\nSpeedcall=0\r\nForward=0\r\n"
                       "Trunk=0\r\nAccount=6\r\nSite=9\r\n";

class EmptyFieldsDb : public LoaderDbTest {
protected:
    // Registers the custom layout under Layout, which store() puts into every parser site's
    // switchMapping; clean() removes it again by Mapping_Name.
    void prepare() override
    {
        ASSERT_TRUE(addCustomLayout(Layout, LayoutRanges));
    }

    // Removes the raw rows, the call rows and the layout for every case's site, so that a new run
    // starts with none of them.
    void clean() override
    {
        Recordset sql(DbConnection);
        for (const Case& c : Cases) {
            sql.execute("DELETE FROM tblrawdata WHERE SiteID = ?", {c.site});
            sql.execute("DELETE FROM tblphonedata WHERE Site = ?", {c.site});
        }
        sql.execute("DELETE FROM tblphonemapping WHERE Mapping_Name = ?", {Layout});
    }

    // Loads one case on one of two paths. The importer path writes CSV.ini and one file into a
    // temporary Inbox and runs CsvImporter on its own connection. The parser path inserts a raw
    // row, builds the site's settings, starts the registered parser and runs ParseLoop over
    // DbConnection.
    void store(const Case& c)
    {
        // The code is a const char*, so it is compared as text rather than by pointer.
        if (QLatin1String(c.code) == QLatin1String(ImporterCode)) {
            // The folder and everything written into it are deleted when this block ends, after
            // the importer has returned.
            QTemporaryDir folder;
            ASSERT_TRUE(QDir(folder.path()).mkpath("Inbox"));
            ASSERT_TRUE(QDir(folder.path()).mkpath("Archive"));
            for (const auto& [name, text] : {std::pair{QString("CSV.ini"), Map},
                                             std::pair{QString("Inbox/24-07-2014.csv"), c.line.toLatin1() + "\r\n"}}) {
                QFile file(folder.filePath(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(text);
            }
            const ImportOutcome outcome =
                CsvImporter(folder.path(), ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass)).run();
            ASSERT_TRUE(outcome.ok) << outcome.errors.join("\n").toStdString();
            ASSERT_EQ(outcome.calls, 1);
            return;
        }
        // The raw row is stored with a trailing CR CR LF, and the loop must still count exactly
        // one call from it.
        ASSERT_TRUE(Recordset(DbConnection).execute("INSERT INTO tblrawdata (Data, SiteID, Captured) VALUES (?, ?, ?)", {c.line + "\r\r\n", c.site, Captured}));
        SiteSettings site;
        site.site = c.site;
        site.systemCode = c.code;
        site.switchMapping = Layout;
        site.connection = DbConnection;
        // find() is dereferenced without a check, so every code in Cases other than ImporterCode
        // must be registered. make() hands the parser over in a unique_ptr.
        const std::unique_ptr<LineParser> parser = ParserRegistry::find(c.code)->make();
        QString error;
        // beginSite() must succeed before ParseLoop is built on the parser and the site.
        ASSERT_TRUE(parser->beginSite(site, &error)) << error.toStdString();
        ParseLoop loop(DbConnection, *parser, site);
        ASSERT_TRUE(loop.run()) << loop.error().toStdString();
        ASSERT_EQ(loop.calls(), 1);
    }
};

// Runs every case in one test, with SCOPED_TRACE labelling each failure by case name. The equality
// query at the end finds the row only if the column holds empty text: a NULL never compares equal
// to "" in SQL.
TEST_P(EmptyFieldsDb, EmptyFieldsAreStoredAsEmptyTextNotNull)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        store(c);
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open("SELECT * FROM tblphonedata WHERE Site = ?", {c.site}));
        ASSERT_EQ(rs.recordCount(), 1);
        for (const QString& column : callColumns())
            EXPECT_FALSE(rs.isNull(column)) << column.toStdString();
        for (const QString& column : c.empty)
            EXPECT_EQ(rs.field(column), "") << column.toStdString();
        // And a query for empty text finds the row.
        for (const QString& column : c.empty)
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tblphonedata WHERE Site = ? AND %1 = ?").arg(column),
                            {c.site, QStringLiteral("")}),
                      1)
                << column.toStdString();
    }
}

// One instance per test server type, named after the server.
INSTANTIATE_TEST_SUITE_P(Servers, EmptyFieldsDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
