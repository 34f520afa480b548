#include "collector/RawStore.h"
#include "collector/Spool.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/DebugLog.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "support/BuiltCollector.h"
#include "support/CollectorProgramDb.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/OpeningStatements.h"
#include "support/RawLines.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

// The collector's reads whose rows the driver cannot describe: after the
// first read of a table's columns on a connection, psqlODBC asks the server
// to describe them in a statement of its own. Held (its answer never comes,
// and the answer limit gives the connection up) or cut there, the read
// fails as any failed read does: the site read at start is tried again, and
// the check of rows an earlier version marked leaves their outcome unknown.
using namespace Collector;

namespace {

const QString Waiting = QStringLiteral("the collector tries again until the database answers");
const QString SiteMarker = QStringLiteral("UNDESCRIBED SITE READ");

const char* cutName(CuttingRelay::Cut cut)
{
    return cut == CuttingRelay::Cut::AnswerHeld ? " (held)" : " (cut)";
}

// One TCP site, whose PBX listens for the collector's connection.
class UndescribedSiteReadDb : public CollectorProgramDb<QString> {
protected:
    UndescribedSiteReadDb()
        : CollectorProgramDb(SiteMarker)
    {
    }

    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        setUpProgram(GetParam());
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_pbx.listen());
        SiteRow site;
        site.ID = 1;
        site.SwitchIP = "127.0.0.1";
        site.SwitchPort = QString::number(m_pbx.port());
        site.PTDatabase = "0";
        SiteTable table(DbConnection);
        ASSERT_TRUE(table.insert(site)) << table.lastError().toStdString();
    }

    FakePbx m_pbx;
};

// Each statement the driver sends after the site read, held and then cut
// during the read at a start: the collector says it tries again, its next
// try connects the site, and the site's lines are stored once.
TEST_P(UndescribedSiteReadDb, TheSiteReadIsTriedAgainAndTheSiteConnected)
{
    CuttingRelay relay(GetParam(), RelayAddress);
    ASSERT_NE(relay.port(), 0);
    const QList<QByteArray> driverOwn =
        OpeningStatements::afterRead(relay, QStringLiteral("SELECT * FROM tblsite ORDER BY ID"));
    QMap<QString, int> once;
    int run = 0;
    for (const QByteArray& statement : driverOwn) {
        for (const CuttingRelay::Cut cut : {CuttingRelay::Cut::AnswerHeld, CuttingRelay::Cut::BeforeStatement}) {
            SCOPED_TRACE(statement.toStdString() + cutName(cut));
            const int connected = m_pbx.connections();
            relay.arm(cut, statement.toUpper(), 1);
            const auto collector = BuiltCollector::runByHand(program());
            QByteArray said;
            ASSERT_TRUE(BuiltCollector::saidOnItsOwnLine(*collector, Waiting.toLatin1(), &said, 120000))
                << said.toStdString();
            EXPECT_EQ(relay.cuts(), 1);
            if (cut == CuttingRelay::Cut::AnswerHeld) {
                EXPECT_TRUE(said.contains(QStringLiteral("The database server %1 did not answer the read of the "
                                                         "sites within %2 seconds.")
                                              .arg(RelayAddress)
                                              .arg(RawStore::kReadWriteTimeoutS)
                                              .toLatin1()))
                    << said.toStdString();
            }
            ASSERT_TRUE(waitUntil([&] { return m_pbx.connections() > connected && m_pbx.isConnected(); }, 120000))
                << (said + collector->readAllStandardError()).toStdString();

            QByteArray bytes;
            for (int i = 0; i < 3; ++i, ++run) {
                const QString line = QStringLiteral("%1 %2").arg(SiteMarker).arg(run);
                once[line] = 1;
                bytes += line.toLatin1() + "\n";
            }
            ASSERT_TRUE(m_pbx.write(bytes));
            EXPECT_TRUE(waitUntil([&] { return stored() == once; }, 60000))
                << (said + collector->readAllStandardError()).toStdString();
            ::kill(pid_t(collector->processId()), SIGTERM);
            ASSERT_TRUE(BuiltCollector::ended(*collector, 60000));
            said += collector->readAllStandardError();
            EXPECT_EQ(collector->exitCode(), 0) << said.toStdString();
            EXPECT_EQ(said.count(Waiting.toLatin1()), 1) << said.toStdString();
            EXPECT_TRUE(said.contains("The database answers: the sites are read (1) and set up."))
                << said.toStdString();
        }
    }
    EXPECT_EQ(stored(), once);
}

INSTANTIATE_TEST_SUITE_P(Servers, UndescribedSiteReadDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

const QString Marker = QStringLiteral("UNDESCRIBED SETTLING");

// A store through a relay whose connection's calls have limits of 2
// seconds to connect and 3 for an answer, over a spool a collector of an
// earlier version left: the rows of a store whose COMMIT got no answer,
// marked with the highest tblrawdata ID before it, which the server
// committed, and a row spooled after them.
class UndescribedSettlingDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        RawLines::remove(Marker);
        m_relay.emplace(GetParam() == "3" ? CuttingRelay::Protocol::PostgreSql : CuttingRelay::Protocol::MariaDb,
                        quint16(TestDatabase::port(GetParam())));
        ASSERT_NE(m_relay->port(), 0);
        m_connection = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                    TestDatabase::fixtureValue("DefaultSQLPass"))
            + ";PORT=" + QString::number(m_relay->port());
        ASSERT_TRUE(m_log.open(m_folder.path(), "Orvane Collector Service", "1.16.0"));
    }

    void TearDown() override
    {
        if (DbConnection.isEmpty())
            return;
        RawLines::remove(Marker);
        CloseDatabase();
    }

    static qint64 highestId()
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT MAX(ID) AS n FROM tblrawdata")) << rs.lastError().toStdString();
        return rs.isNull("n") ? 0 : rs.value("n").toLongLong();
    }

    static void insert(const CapturedRecord& row)
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute("INSERT INTO tblrawdata (Data, SiteID, Captured) VALUES (?, ?, ?)",
                               {row.data, row.siteId, row.captured}))
            << rs.lastError().toStdString();
    }

    std::unique_ptr<RawStore> store()
    {
        auto s = std::make_unique<RawStore>(m_folder.path());
        s->setConnectionString(m_connection);
        s->setTimeouts(2, kAnswerLimitS);
        s->setDebugLog(&m_log);
        return s;
    }

    QString logText()
    {
        QFile file(m_folder.filePath(DebugLog::FileName));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    static constexpr int kAnswerLimitS = 3;
    TempRegistry m_reg;
    std::optional<CuttingRelay> m_relay;
    QString m_connection;
    QTemporaryDir m_folder;
    DebugLog m_log;
};

// Each statement the driver sends after the check's read of tblrawdata,
// held and then cut during it: the outcome stays unknown, the rows wait in
// the spool with their mark and none is stored again; once the check is
// answered, every line is stored once.
TEST_P(UndescribedSettlingDb, TheOutcomeStaysUnknownUntilTheCheckIsAnswered)
{
    const QList<QByteArray> driverOwn = OpeningStatements::afterRead(
        *m_relay, QStringLiteral("SELECT Data, SiteID, Captured FROM tblrawdata WHERE ID < 0"), m_connection);

    const QDateTime at(QDate(2026, 3, 12), QTime(10, 15, 30));
    const qint64 afterId = highestId();
    QList<CapturedRecord> spooled;
    for (const char* line : {" A", " B"}) {
        const CapturedRecord row{"001", Marker + line, at};
        insert(row);
        // A session that has ended long since.
        spooled << CapturedRecord{row.siteId, row.data, at, UnknownOutcome{{}, "1:2000-01-01", afterId}};
    }
    spooled << CapturedRecord{"001", Marker + " C", at};
    {
        Spool spool(m_folder.path());
        ASSERT_TRUE(spool.append(spooled));
    }
    const QMap<QString, int> committed{{Marker + " A", 1}, {Marker + " B", 1}};

    for (const QByteArray& statement : driverOwn) {
        for (const CuttingRelay::Cut cut : {CuttingRelay::Cut::AnswerHeld, CuttingRelay::Cut::BeforeStatement}) {
            SCOPED_TRACE(statement.toStdString() + cutName(cut));
            m_relay->arm(cut, statement.toUpper(), 1);
            std::unique_ptr<RawStore> s = store();
            ASSERT_TRUE(s->hasSpooled());
            EXPECT_FALSE(s->drain());
            EXPECT_EQ(m_relay->cuts(), 1);
            EXPECT_TRUE(s->isOffline());
            s.reset();
            EXPECT_EQ(Spool(m_folder.path()).readAll(), spooled);
            EXPECT_EQ(RawLines::counted(Marker), committed);
        }
    }
    if (!driverOwn.isEmpty()) {
        EXPECT_EQ(logText().count("Spooled data not added yet: Cannot ask the server whether earlier rows were "
                                  "stored."),
                  2 * driverOwn.size())
            << logText().toStdString();
    }

    std::unique_ptr<RawStore> s = store();
    EXPECT_TRUE(s->drain());
    EXPECT_FALSE(s->hasSpooled());
    s.reset();
    EXPECT_TRUE(logText().contains("Rows of a store whose outcome was unknown: 2 stored, 0 to store again."))
        << logText().toStdString();
    EXPECT_EQ(RawLines::counted(Marker), (QMap<QString, int>{{Marker + " A", 1}, {Marker + " B", 1}, {Marker + " C", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Servers, UndescribedSettlingDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
