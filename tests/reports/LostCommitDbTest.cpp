/*
 * Checks that saves in the reports tool report an uncertain outcome when the server runs a COMMIT
 * but the relay drops its answer and cuts the connection. The fixture opens the shared database on
 * the server under test, starts a CuttingRelay for it and arms it to cut once. Each test closes
 * the shared connection and reconnects through the relay's local port, under its own name or as
 * the window's connection. It then runs one save, expects exactly one cut, checks the message
 * wording and counts rows over the shared connection to show the change is stored.
 */
#include "reports/common/SharedDatabaseTask.h"
#include "reports/costing/ComputeCosts.h"
#include "reports/options/AccessLogService.h"
#include "reports/options/AddressBook.h"
#include "reports/sites/Form14.h"
#include "reports/sites/SiteService.h"
#include "shared/AccessLog.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/Rights.h"
#include "support/AccessLogRows.h"
#include "support/CuttingRelay.h"
#include "support/EmptySiteTable.h"
#include "support/RelayedWindows.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

using namespace Reports;

// Saves of the reports tool on both real servers whose COMMIT runs on the
// server and whose answer is lost on the way back (a relay drops it and cuts
// the connection): the message says that the change may have been saved,
// never that nothing was, and the change is there once.
namespace {

using TestDatabase::onSharedConnection;

// Name of the relayed connection in the tests that leave the window's connection alone.
const QString Relayed = QStringLiteral("LostCommitRelayed");
const QString CostSite = QStringLiteral("H63");
const QString BookNumber = QStringLiteral("H63 0001");
// The fragment every lost-commit message must contain; the tests check for it rather than the full
// wording.
const QString MaybeSaved = QStringLiteral("may have been saved or not");

// The parameter is the server type; it picks the server to require, the shared database, the
// relay's target and the connection string's product.
class LostCommitDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        m_relay = std::make_unique<CuttingRelay>(GetParam());
        // A port of zero would leave the connection string below pointing at no relay.
        ASSERT_NE(m_relay->port(), 0);
        // The next COMMIT through the relay runs, and its answer is lost.
        m_relay->arm(CuttingRelay::Cut::AnswerLost, "COMMIT", 1);
    }

    void TearDown() override
    {
        // Closing the named relayed connection first keeps the cleanup below off the relay.
        Database::closeConnection(Relayed);
        // Cleanup runs only once a test reached openRelayed and the shared connection reopens;
        // note that all of tblcostcount is emptied, not only this site's costs.
        if (m_opened && OpenDatabase()) {
            Recordset sql(DbConnection);
            sql.execute("DELETE FROM tblphonedata WHERE Site = ?", {CostSite});
            sql.execute("DELETE FROM tblcostcount");
            sql.execute("DELETE FROM tbladdressbook WHERE Number = ?", {BookNumber});
        }
        m_sites.reset();
        m_relay.reset();
        ReportsWindowTest::TearDown();
    }

    // Opens a connection of that name to the server through the relay.
    void openRelayed(const QString& name)
    {
        // Builds the product's own connection string for the local host, then appends the relay's
        // port so every statement passes through the relay instead of going straight to the
        // server.
        const QString connection = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                                TestDatabase::fixtureValue("DefaultSQLPass"))
            + ";PORT=" + QString::number(m_relay->port());
        QString error;
        ASSERT_TRUE(Database::openConnection(connection, name, &error)) << error.toStdString();
        // Tells TearDown that rows may have been stored and need removing.
        m_opened = true;
    }

    // Returns the first column of the first row, run on the shared connection, or -1 when no row
    // comes back, so an empty result is told apart from a count of zero.
    static int count(const QString& sql, const QVariantList& values = {})
    {
        return onSharedConnection([&] {
            Recordset rs(DbConnection);
            EXPECT_TRUE(rs.open(sql, values)) << rs.lastError().toStdString();
            return rs.eof() ? -1 : rs.field(0).toInt();
        });
    }

    TempRegistry m_registry;
    std::unique_ptr<CuttingRelay> m_relay;
    std::unique_ptr<EmptySiteTable> m_sites;
    bool m_opened = false;
};

TEST_P(LostCommitDb, ComputeCostsSaysTheCostsMayBeStored)
{
    {
        Recordset sql(DbConnection);
        // Two external calls with nonzero durations at the cost site, so the count below includes
        // at least these two.
        ASSERT_TRUE(sql.execute("INSERT INTO tblphonedata (Date, Time, Duration, Extension, DestNum, Internal, Site) "
                                "VALUES ('01/02/2025', '10:00', '00:01:00', '2001', '01632 960001', 0, ?), "
                                "('01/02/2025', '10:05', '00:02:00', '2001', '01632 960002', 0, ?)",
                                {CostSite, CostSite}))
            << sql.lastError().toStdString();
        ASSERT_TRUE(sql.execute("DELETE FROM tblcostcount"));
    }
    // Counts every answered external call in the table, not only this site's; the final check
    // expects one stored cost per such call.
    const int answered = count("SELECT COUNT(*) FROM tblphonedata WHERE Internal = 0 AND Duration <> '00:00:00'");
    ASSERT_GE(answered, 2);
    // With the shared connection closed, the compute runs only over the relay.
    CloseDatabase();
    openRelayed(Relayed);

    const ComputeCostsResult result = computeCostsOn(Relayed, "M");
    EXPECT_EQ(m_relay->cuts(), 1);
    EXPECT_FALSE(result.ok);
    const QString text = computeCostsFailedText(result);
    EXPECT_TRUE(text.contains(MaybeSaved)) << text.toStdString();
    EXPECT_TRUE(text.contains("a new run gives the same costs")) << text.toStdString();
    // A message saying the old costs were kept would be false here, since the COMMIT ran.
    EXPECT_FALSE(text.contains("kept")) << text.toStdString();
    // The COMMIT ran: the new costs are stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblcostcount"), answered);
}

TEST_P(LostCommitDb, ASiteAddSaysTheSiteMayBeStoredAndTheListShowsItOnce)
{
    // The empty site table is set up while the shared connection is still open.
    m_sites = std::make_unique<EmptySiteTable>();
    ASSERT_TRUE(m_sites->ready());
    CloseDatabase();
    // The window's connection through the relay.
    openRelayed(DbConnection);
    SitePanel panel;
    panel.Name = "H63 depot";
    panel.SwitchIP = "10.0.0.1";
    panel.SwitchPort = "1752";
    panel.Mapping = "Mitel 3300";
    panel.System = "None";
    int id = 0;
    QString error;
    // Any outcome other than Saved passes; the message text below decides what the user is told.
    EXPECT_NE(SiteService::add(panel, &id, &error), SiteService::SaveOutcome::Saved);
    EXPECT_EQ(m_relay->cuts(), 1);
    EXPECT_TRUE(error.contains(MaybeSaved)) << error.toStdString();
    EXPECT_TRUE(error.contains("The list is read again")) << error.toStdString();
    EXPECT_FALSE(error.contains("cannot be added")) << error.toStdString();
    // The cut relayed connection is closed before the window is shown.
    CloseDatabase();

    // The window, opened afresh, lists the site once.
    m_session.AccessRights = Rights(QString(42, '0').replace(Right::SiteData - 1, 1, '1'));
    Form14* sites = show<Form14>();
    QTreeWidget* list = child<QTreeWidget>(sites, "ListView1");
    // Gathers the site names from column 1; exactly one entry shows the add was stored once and
    // listed once.
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(1);
    EXPECT_EQ(names, QStringList{"H63 depot"});
    saveScreenshot(sites, "form14-sites-after-lost-commit");
}

TEST_P(LostCommitDb, AnAddressBookImportSaysTheNumbersMayBeStored)
{
    // Writes a one-line CSV file of number and name in a folder removed with the test.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("book.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(BookNumber.toLatin1() + ",Reception\r\n");
    file.close();
    // Removes any earlier row with this number, so the final count of 1 comes from this import
    // alone.
    ASSERT_TRUE(Recordset(DbConnection).execute("DELETE FROM tbladdressbook WHERE Number = ?", {BookNumber}));
    CloseDatabase();
    openRelayed(Relayed);

    AddressBook::ImportPlan plan;
    QString error;
    bool unknown = false;
    // The import fails, flags the outcome as unknown, and still returns its plan of one row.
    EXPECT_FALSE(AddressBook::import(Relayed, path, &plan, &error, &unknown));
    EXPECT_EQ(m_relay->cuts(), 1);
    EXPECT_TRUE(unknown);
    EXPECT_EQ(plan.rows.size(), 1) << error.toStdString();
    EXPECT_TRUE(error.contains(MaybeSaved)) << error.toStdString();
    EXPECT_FALSE(error.contains("nothing was added")) << error.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbladdressbook WHERE Number = ?", {BookNumber}), 1);
}

// The access log's writes are each committed on their own: one whose answer
// was lost says that it may have been done, never that it could not be.
TEST_P(LostCommitDb, AccessLogWritesWhoseAnswerIsLostSayTheyMayBeDone)
{
    // The user's earlier log rows are removed so the later count of one row counts only this
    // write.
    const QString user = QStringLiteral("H67 auditor");
    AccessLogRows::remove(user);
    CloseDatabase();
    // This test cuts through the relay of its own windows helper, armed per step below, rather
    // than through the fixture's relay.
    RelayedWindows relayed(GetParam());
    {
        SCOPED_TRACE("a row written on its own");
        // Armed on the insert itself, since each log write is committed on its own.
        relayed.relay().arm(CuttingRelay::Cut::AnswerLost, "INSERT INTO tbllogging", 1);
        QString error;
        bool unknown = false;
        EXPECT_FALSE(writeAccessLogRow(user, AccessLogEvent::LoggedOut, &error, &unknown));
        EXPECT_EQ(relayed.relay().cuts(), 1);
        EXPECT_TRUE(unknown);
        EXPECT_TRUE(isOneUnknownMessage(error, "written"));
        // The row is there once although the write reported failure.
        EXPECT_EQ(onSharedConnection([&] { return AccessLogRows::of(user); }).size(), 1);
    }
    {
        SCOPED_TRACE("the clearing");
        relayed.relay().arm(CuttingRelay::Cut::AnswerLost, "DELETE FROM tbllogging", 1);
        // The clearing runs with the database open and is closed straight after.
        ASSERT_TRUE(OpenDatabase());
        QString error;
        EXPECT_FALSE(AccessLogService::clearRows(user, &error));
        CloseDatabase();
        EXPECT_EQ(relayed.relay().cuts(), 1);
        EXPECT_TRUE(error.startsWith("The access log may have been cleared or not")) << error.toStdString();
        EXPECT_TRUE(isOneUnknownMessage(error, "cleared"));
        // The whole table is expected empty, which shows the DELETE ran although its answer was
        // lost.
        EXPECT_EQ(count("SELECT COUNT(*) FROM tbllogging"), 0);
    }
}

// One instance per server type, each named by the server's name.
INSTANTIATE_TEST_SUITE_P(Servers, LostCommitDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
