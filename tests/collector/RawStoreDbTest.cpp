#include "collector/RawStore.h"
#include "collector/StoreOutcome.h"
#include "platform/Clock.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/DebugLog.h"
#include "shared/Recordset.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/OpeningStatements.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <unistd.h>

using namespace Collector;

namespace {

const QString Site = QStringLiteral("961");
const QString OtherSite = QStringLiteral("962");

// The spool's folder on a 1 MiB filesystem: a tmpfs mounted for the test
// where it may (as root), else a spool that takes no more than 1 MiB.
class SmallDisk {
public:
    static constexpr qint64 kBytes = 1024 * 1024;
    explicit SmallDisk(const QString& path)
        : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted = ::geteuid() == 0
            && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m,mode=0700", "tmpfs", path}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_path});
    }
    void limit(RawStore& store) const
    {
        if (!m_mounted)
            store.spool().setCapacity(kBytes);
    }

private:
    QString m_path;
    bool m_mounted = false;
};

class RawStoreDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clean();
        ASSERT_TRUE(m_log.open(m_dir.path(), "Orvane Collector Service", "1.16.0"));
    }
    void TearDown() override
    {
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }
    void clean()
    {
        Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID IN (?, ?)", {Site, OtherSite});
    }

    // The highest ID in tblrawdata, as a collector of an earlier version
    // marked a store with.
    static qint64 highestId()
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT MAX(ID) AS n FROM tblrawdata")) << rs.lastError().toStdString();
        return rs.isNull("n") ? 0 : rs.value("n").toLongLong();
    }

    static bool tokenStored(const QString& token)
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT COUNT(*) AS n FROM tblrawstores WHERE Token = ?", {token}));
        return rs.field("n").toInt() > 0;
    }

    void insert(const CapturedRecord& row)
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute("INSERT INTO tblrawdata (Data, SiteID, Captured) VALUES (?, ?, ?)",
                               {row.data, row.siteId, row.captured}))
            << rs.lastError().toStdString();
    }

    // The stored rows of the test's sites as "site:data", sorted.
    QStringList stored()
    {
        QStringList rows;
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT SiteID, Data FROM tblrawdata WHERE SiteID IN (?, ?)", {Site, OtherSite}));
        for (; !rs.eof(); rs.moveNext())
            rows << rs.field("SiteID") + ":" + rs.field("Data");
        rows.sort();
        return rows;
    }

    int count(const QString& what) const
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT " + what + " AS n FROM tblrawdata WHERE SiteID = ?", {Site}))
            << rs.lastError().toStdString();
        return rs.field("n").toInt();
    }

    QString productConnection() const
    {
        return ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                            TestDatabase::fixtureValue("DefaultSQLPass"));
    }

    // Another login of the product (an earlier store's, another program's),
    // named name: the server's name for its session.
    std::optional<QString> openSession(const QString& name) const
    {
        QString error;
        if (!Database::openConnection(productConnection(), name, &error)) {
            ADD_FAILURE() << error.toStdString();
            return std::nullopt;
        }
        return StoreOutcome::sessionOf(name);
    }

    // A store whose database is down while *down holds.
    std::unique_ptr<RawStore> store(const QString& folder, std::shared_ptr<bool> down)
    {
        auto s = std::make_unique<RawStore>(folder);
        const QString connection = productConnection();
        s->setOpener([down, connection](const QString& name, QString* error) {
            if (*down) {
                *error = "The database does not answer.";
                return false;
            }
            return Database::openConnection(connection, name, error);
        });
        s->setDebugLog(&m_log);
        return s;
    }

    QByteArray logText()
    {
        m_log.close();
        QFile file(m_dir.filePath(DebugLog::FileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempRegistry m_reg;
    QTemporaryDir m_dir;
    DebugLog m_log;
};

// The database is down and the spool's disk fills up: only the records
// neither can take are lost, each reported; once the database is back, the
// spool is stored at the next try and a restart stores nothing twice.
TEST_P(RawStoreDb, FullSpoolDiskLosesOnlyWhatNeitherTakes)
{
    const QString folder = m_dir.filePath("spool");
    SmallDisk disk(folder);
    const auto down = std::make_shared<bool>(true);
    std::unique_ptr<RawStore> s = store(folder, down);
    disk.limit(*s);

    int sent = 0;
    const auto send = [&](int n) {
        for (int i = 0; i < n; ++i, ++sent)
            s->StoreChunk({{Site, QString("%1 ").arg(sent, 6, 10, QChar('0')) + QString(1000, 'x'), {}}});
    };
    // About 750 records fill the disk.
    send(1200);
    EXPECT_TRUE(s->isOffline());
    EXPECT_EQ(count("COUNT(*)"), 0);

    // Back, with the disk still full: a new record goes to the database at once.
    *down = false;
    send(1);
    EXPECT_EQ(count("COUNT(*)"), 1);
    s->retryTimer().setInterval(10);
    ASSERT_TRUE(waitUntil([&] { return !s->hasSpooled(); }));
    send(300);

    // Restarted: nothing left to store again.
    s.reset();
    s = store(folder, down);
    EXPECT_FALSE(s->hasSpooled());
    EXPECT_TRUE(s->drain());
    s.reset();

    const QByteArray log = logText();
    const int lost = int(log.count("Data Lost! "));
    const int stored = count("COUNT(*)");
    EXPECT_GT(lost, 300);
    EXPECT_LT(lost, 600);
    EXPECT_EQ(stored, sent - lost);
    EXPECT_EQ(count("COUNT(DISTINCT Data)"), stored);
    EXPECT_EQ(log.count("The disk of the spool is full"), 1);
    EXPECT_EQ(log.count("The spool takes records again"), 1);
}

// Rows of a store whose outcome was unknown wait in the spool (the collector
// may have been restarted since). Before they are stored again, the server
// is asked whether it holds the token the store wrote in its transaction:
// there, none of them is stored again, whether its rows are still in
// tblrawdata or the processor took them; missing, all are. A token is
// deleted once settled. Where an earlier store's token is missing but the
// store that sent the rows again left its own, they are stored.
TEST_P(RawStoreDb, RowsOfAStoreWhoseTokenIsThereAreNotStoredAgain)
{
    const QDateTime at = QDateTime(QDate(2026, 3, 12), QTime(10, 15, 30));
    struct Case {
        const char* what;
        int tokens;    // of the stores that sent the rows
        int stored;    // the one of them in tblrawstores, -1 for none
        bool rowsLeft; // the store's rows are still in tblrawdata
        QStringList expected;
    };
    const QString mine = Site + ":";
    const QList<Case> cases = {
        {"the server committed the store", 1, 0, true, {mine + "A", mine + "B", mine + "B"}},
        {"the server committed it and the processor took the rows", 1, 0, false, {}},
        {"the server rolled it back", 1, -1, false, {mine + "A", mine + "B", mine + "B"}},
        {"sent again by a later store, which the server committed", 2, 1, false, {}},
        {"neither store was committed", 2, -1, false, {mine + "A", mine + "B", mine + "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        QStringList tokens;
        for (int i = 0; i < c.tokens; ++i)
            tokens << StoreOutcome::newToken();
        if (c.stored >= 0) {
            ASSERT_TRUE(
                Recordset(DbConnection).execute("INSERT INTO tblrawstores (Token) VALUES (?)", {tokens[c.stored]}));
            if (c.rowsLeft) {
                for (const char* data : {"A", "B", "B"})
                    insert({Site, data, at});
            }
        }
        QTemporaryDir folder;
        {
            Spool spool(folder.path());
            for (const char* data : {"A", "B", "B"})
                ASSERT_TRUE(spool.append({Site, data, at, UnknownOutcome{tokens, "1:2000-01-01"}}));
        }
        std::unique_ptr<RawStore> s = store(folder.path(), std::make_shared<bool>(false));
        EXPECT_TRUE(s->drain());
        EXPECT_FALSE(s->hasSpooled());
        s.reset();
        EXPECT_EQ(stored(), c.expected);
        for (const QString& token : tokens)
            EXPECT_FALSE(tokenStored(token)) << "a settled token is deleted";
    }
}

// A store that is confirmed leaves no token behind; nor does a replay of the
// spool once its rows have left the spool.
TEST_P(RawStoreDb, ConfirmedStoresLeaveNoToken)
{
    const auto tokens = [] {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT COUNT(*) AS n FROM tblrawstores"));
        return rs.field("n").toInt();
    };
    const int before = tokens();
    QTemporaryDir folder;
    {
        Spool spool(folder.path());
        ASSERT_TRUE(spool.append({Site, "SPOOLED", {}}));
    }
    std::unique_ptr<RawStore> s = store(folder.path(), std::make_shared<bool>(false));
    EXPECT_TRUE(s->StoreChunk({{Site, "NEW", {}}}));
    QString error;
    EXPECT_TRUE(s->storeNow({Site, "ROW", {}}, &error)) << error.toStdString();
    s.reset();
    EXPECT_EQ(stored(), QStringList({Site + ":NEW", Site + ":ROW", Site + ":SPOOLED"}));
    EXPECT_EQ(tokens(), before);
}

// Rows marked by a collector of an earlier version carry the highest ID
// before their store in place of a token. Before they are stored again, the
// server is asked which of them it holds: only the rows stored after that
// ID count, so a line the PBX really sent twice is stored twice.
TEST_P(RawStoreDb, RowsOfAnEarlierVersionsUnknownOutcomeAreStoredOnce)
{
    const QDateTime at = QDateTime(QDate(2026, 3, 12), QTime(10, 15, 30));
    const auto row = [&](const QString& data, const QString& site = Site) { return CapturedRecord{site, data, at}; };
    struct Case {
        const char* what;
        QList<CapturedRecord> before;  // stored before the store
        QList<CapturedRecord> after;   // what the server holds of the store
        QList<CapturedRecord> spooled; // the store's rows
        QList<CapturedRecord> plain;   // rows spooled after it
        QStringList expected;
    };
    const QString mine = Site + ":";
    const QString other = OtherSite + ":";
    const QList<Case> cases = {
        {"the server committed the store", {}, {row("A"), row("B"), row("B")}, {row("A"), row("B"), row("B")}, {}, {mine + "A", mine + "B", mine + "B"}},
        {"the server rolled it back; the same lines were stored before", {row("A"), row("B")}, {}, {row("A"), row("B"), row("B")}, {}, {mine + "A", mine + "A", mine + "B", mine + "B", mine + "B"}},
        {"the server holds a part (the processor took the rest)", {}, {row("B")}, {row("A"), row("B"), row("B")}, {}, {mine + "A", mine + "B", mine + "B"}},
        {"a line of another site or second is not the store's", {}, {row("A", OtherSite), CapturedRecord{Site, "A", at.addSecs(1)}}, {row("A")}, {}, {other + "A", mine + "A", mine + "A"}},
        {"case and trailing blanks tell lines apart", {}, {row("a"), row("A ")}, {row("A")}, {}, {mine + "A", mine + "A ", mine + "a"}},
        {"rows spooled after the store are stored", {}, {row("A")}, {row("A")}, {row("C"), row("A")}, {mine + "A", mine + "A", mine + "C"}},
        {"bytes beyond ASCII are matched as stored", {}, {row("\u00c4 caf\u00e9 \u00df\u00ff  ")}, {row("\u00c4 caf\u00e9 \u00df\u00ff  "), row("\u00e4 caf\u00e9 ss\u00ff")}, {}, {mine + "\u00c4 caf\u00e9 \u00df\u00ff  ", mine + "\u00e4 caf\u00e9 ss\u00ff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        for (const CapturedRecord& r : c.before)
            insert(r);
        const qint64 afterId = highestId();
        for (const CapturedRecord& r : c.after)
            insert(r);

        QTemporaryDir folder;
        {
            Spool spool(folder.path());
            for (CapturedRecord r : c.spooled) {
                // A session that has ended long since.
                r.unknown = UnknownOutcome{{}, "1:2000-01-01", afterId};
                ASSERT_TRUE(spool.append(r));
            }
            for (const CapturedRecord& r : c.plain)
                ASSERT_TRUE(spool.append(r));
        }
        std::unique_ptr<RawStore> s = store(folder.path(), std::make_shared<bool>(false));
        ASSERT_TRUE(s->hasSpooled());
        EXPECT_TRUE(s->drain());
        EXPECT_FALSE(s->hasSpooled());
        s.reset();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(stored(), expected);
    }
}

// The check of rows an earlier version marked reads tblrawdata's columns,
// after which psqlODBC asks the server to describe them in a statement of
// its own. Each such statement, held (the store's answer limit gives the
// connection up) and then cut during the check: the outcome stays unknown,
// the rows wait in the spool with their mark and none is stored again; once
// the check is answered, every line is stored once.
TEST_P(RawStoreDb, RowsOfAnEarlierVersionStayMarkedWhileTheirCheckCannotBeDescribed)
{
    CuttingRelay relay(GetParam() == "3" ? CuttingRelay::Protocol::PostgreSql : CuttingRelay::Protocol::MariaDb,
                       quint16(TestDatabase::port(GetParam())));
    ASSERT_NE(relay.port(), 0);
    const QString connection = productConnection() + ";PORT=" + QString::number(relay.port());
    const QList<QByteArray> driverOwn = OpeningStatements::describingStatements(
        relay, "SELECT Data, SiteID, Captured FROM tblrawdata WHERE ID < 0", connection);

    // The server committed the store of A and B; C was spooled after it.
    const QDateTime at = QDateTime(QDate(2026, 3, 12), QTime(10, 15, 30));
    const qint64 afterId = highestId();
    QList<CapturedRecord> spooled;
    for (const char* data : {"A", "B"}) {
        insert({Site, data, at});
        spooled << CapturedRecord{Site, data, at, UnknownOutcome{{}, "1:2000-01-01", afterId}};
    }
    spooled << CapturedRecord{Site, "C", at};
    const QString folder = m_dir.filePath("collector");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("collector"));
    {
        Spool spool(folder);
        ASSERT_TRUE(spool.append(spooled));
    }
    const auto store = [&] {
        auto s = std::make_unique<RawStore>(folder);
        s->setConnectionString(connection);
        s->setTimeouts(2, 3);
        s->setDebugLog(&m_log);
        return s;
    };

    for (const QByteArray& statement : driverOwn) {
        for (const CuttingRelay::Cut cut : {CuttingRelay::Cut::AnswerHeld, CuttingRelay::Cut::BeforeStatement}) {
            SCOPED_TRACE(statement.toStdString() + (cut == CuttingRelay::Cut::AnswerHeld ? " (held)" : " (cut)"));
            relay.arm(cut, statement.toUpper(), 1);
            std::unique_ptr<RawStore> s = store();
            EXPECT_FALSE(s->drain());
            EXPECT_EQ(relay.cuts(), 1);
            s.reset();
            EXPECT_EQ(Spool(folder).readAll(), spooled);
            EXPECT_EQ(stored(), QStringList({Site + ":A", Site + ":B"}));
        }
    }

    std::unique_ptr<RawStore> s = store();
    EXPECT_TRUE(s->drain());
    s.reset();
    EXPECT_EQ(stored(), QStringList({Site + ":A", Site + ":B", Site + ":C"}));
    const QByteArray log = logText();
    EXPECT_EQ(log.count("Spooled data not added yet: Cannot ask the server whether earlier rows were stored."),
              2 * driverOwn.size())
        << log.toStdString();
    EXPECT_EQ(log.count("Rows of a store whose outcome was unknown: 2 stored, 0 to store again."), 1)
        << log.toStdString();
}

// A store's COMMIT is done, and the read of its token that confirms it is
// held (the store's answer limit gives the connection up) or cut: the rows
// are kept to be checked, and the debug log says why.
TEST_P(RawStoreDb, AStoreWhoseConfirmationFailsLogsTheCause)
{
    CuttingRelay relay(GetParam());
    ASSERT_NE(relay.port(), 0);
    const QString connection = productConnection() + ";PORT=" + QString::number(relay.port());
    for (const CuttingRelay::Cut cut : {CuttingRelay::Cut::AnswerHeld, CuttingRelay::Cut::BeforeStatement}) {
        SCOPED_TRACE(cut == CuttingRelay::Cut::AnswerHeld ? "held" : "cut");
        relay.arm(cut, "COUNT(*) AS n FROM tblrawstores", 1);
        QTemporaryDir folder;
        RawStore s(folder.path());
        s.setConnectionString(connection);
        s.setTimeouts(2, 3);
        s.setDebugLog(&m_log);
        EXPECT_FALSE(s.StoreChunk({{Site, "UNCONFIRMED", {}}}));
        EXPECT_EQ(relay.cuts(), 1);
        EXPECT_TRUE(s.hasSpooled());
    }
    const QString log = QString::fromLatin1(logText());
    const QRegularExpression notConfirmed(QStringLiteral("Data Not Confirmed! (.*) Kept to be checked\\.\r\n"));
    QStringList causes;
    for (auto match = notConfirmed.globalMatch(log); match.hasNext();)
        causes << match.next().captured(1).trimmed();
    ASSERT_EQ(causes.size(), 2) << log.toStdString();
    for (const QString& cause : causes)
        EXPECT_FALSE(cause.isEmpty()) << log.toStdString();
}

// The server stores a capture time as the wall clock shows it. Rows of a
// store that the server committed are found again also where the wall clock
// repeats an hour (the autumn change), skips one, or passes midnight.
TEST_P(RawStoreDb, CaptureSecondsAreMatchedAsTheWallClockShowedThem)
{
    ScopedEnv tz("TZ", "Europe/London");
    tzset();
    const auto utc = [](int month, int day, int h, int m, int s) {
        return QDateTime(QDate(2026, month, day), QTime(h, m, s), Qt::UTC).toLocalTime();
    };
    struct Case {
        const char* what;
        QList<QDateTime> captured; // one row each, in the order received
    };
    const QList<Case> cases = {
        {"the repeated hour, once in summer time and once after it",
         {utc(10, 25, 0, 30, 0), utc(10, 25, 1, 30, 0)}},
        {"the last second of summer time, then the first of the repeated hour",
         {utc(10, 25, 0, 59, 59), utc(10, 25, 1, 0, 5)}},
        {"the skipped hour", {utc(3, 29, 0, 59, 59), utc(3, 29, 1, 0, 0)}},
        {"midnight", {utc(12, 31, 23, 59, 59), QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0), Qt::UTC).toLocalTime()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        const qint64 afterId = highestId();
        QTemporaryDir folder;
        QStringList expected;
        {
            Spool spool(folder.path());
            for (qsizetype i = 0; i < c.captured.size(); ++i) {
                // The same line each time: only its second tells the rows apart.
                const CapturedRecord r{Site, "SAME", c.captured[i], UnknownOutcome{{}, "1:2000-01-01", afterId}};
                insert({r.siteId, r.data, StoreOutcome::storedTime(r.captured)});
                ASSERT_TRUE(spool.append(r));
                expected << Site + ":SAME";
            }
        }
        std::unique_ptr<RawStore> s = store(folder.path(), std::make_shared<bool>(false));
        EXPECT_TRUE(s->drain());
        s.reset();
        EXPECT_EQ(stored(), expected);
    }
}

// A capture time is stored as the wall clock showed it at that moment, by
// the zone's rule for the moment: either side of the spring and autumn
// changes (the repeated hour twice), and past midnight in summer time;
// stored at once and from the spool alike.
TEST_P(RawStoreDb, CaptureTimesAreStoredAsTheWallClockShowedThem)
{
    ScopedEnv tz("TZ", "Europe/London");
    const auto utc = [](int month, int day, int h, int m, int s) {
        return QDateTime(QDate(2026, month, day), QTime(h, m, s), Qt::UTC);
    };
    const QList<QPair<QDateTime, QString>> times = {
        {utc(3, 29, 0, 59, 59), "2026-03-29 00:59:59"},
        {utc(3, 29, 1, 0, 0), "2026-03-29 02:00:00"},
        {utc(10, 25, 0, 30, 0), "2026-10-25 01:30:00"},
        {utc(10, 25, 1, 30, 0), "2026-10-25 01:30:00"},
        {utc(10, 25, 0, 59, 59), "2026-10-25 01:59:59"},
        {utc(7, 1, 23, 30, 0), "2026-07-02 00:30:00"},
    };
    for (const bool spooled : {false, true}) {
        SCOPED_TRACE(spooled ? "from the spool" : "at once");
        clean();
        QList<CapturedRecord> rows;
        QStringList expected;
        for (qsizetype i = 0; i < times.size(); ++i) {
            rows << CapturedRecord{Site, QString::number(i), times[i].first};
            expected << QString::number(i) + " " + times[i].second;
        }
        QTemporaryDir folder;
        if (spooled) {
            Spool spool(folder.path());
            ASSERT_TRUE(spool.append(rows));
        }
        std::unique_ptr<RawStore> s = store(folder.path(), std::make_shared<bool>(false));
        EXPECT_TRUE(spooled ? s->drain() : s->StoreChunk(rows));
        s.reset();
        QStringList stored;
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open("SELECT Data, Captured FROM tblrawdata WHERE SiteID = ? ORDER BY ID", {Site}));
        for (; !rs.eof(); rs.moveNext())
            stored << rs.field("Data") + " " + rs.value("Captured").toDateTime().toString("yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(stored, expected);
    }
}

// A replay that the server refuses rolls back: the rows wait in the spool as
// they were, without the mark of the store that sent them. A collector then
// switched to the inbox, with the database gone, writes them there.
TEST_P(RawStoreDb, ARefusedReplayLeavesTheRowsForTheInbox)
{
    const QString folder = m_dir.filePath("collector");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("collector"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("Importer/Inbox"));
    const QDateTime at = QDateTime(QDate(2026, 3, 12), QTime(10, 15, 30));
    {
        Spool spool(folder);
        ASSERT_TRUE(spool.append({Site, "GOOD", at}));
        // A site number longer than the column: the server refuses the row.
        ASSERT_TRUE(spool.append({"96100", "REFUSED", at}));
    }
    std::unique_ptr<RawStore> s = store(folder, std::make_shared<bool>(false));
    EXPECT_FALSE(s->drain());
    s.reset();
    EXPECT_EQ(stored(), QStringList{});

    s = store(folder, std::make_shared<bool>(true));
    s->setCollectToInbox(true);
    EXPECT_TRUE(s->drain());
    s.reset();
    QFile inbox(InboxFile(folder).path(Clock::now().date()));
    ASSERT_TRUE(inbox.open(QIODevice::ReadOnly)) << inbox.fileName().toStdString();
    EXPECT_EQ(inbox.readAll(), QByteArray("GOOD\r\nREFUSED\r\n"));
}

// The session that sent the store still runs (the server has not yet read
// that the collector gave up on it): it is ended, and the rows are settled
// once it is gone, not before.
TEST_P(RawStoreDb, UnknownOutcomeWaitsForTheStoresSession)
{
    const std::optional<QString> session = openSession("earlier store");
    ASSERT_TRUE(session);
    const CapturedRecord row{Site, "A", QDateTime(QDate(2026, 3, 12), QTime(10, 15, 30)),
                             UnknownOutcome{{StoreOutcome::newToken()}, *session}};
    QTemporaryDir folder;
    {
        Spool spool(folder.path());
        ASSERT_TRUE(spool.append(row));
    }
    std::unique_ptr<RawStore> s = store(folder.path(), std::make_shared<bool>(false));
    EXPECT_FALSE(s->drain());
    EXPECT_TRUE(s->hasSpooled());
    EXPECT_EQ(stored(), QStringList{});

    s->retryTimer().setInterval(10);
    ASSERT_TRUE(waitUntil([&] { return !s->hasSpooled(); }));
    EXPECT_EQ(stored(), QStringList{Site + ":A"});
    // The earlier session was ended.
    EXPECT_FALSE(Recordset("earlier store").open("SELECT 1 AS n"));
    Database::closeConnection("earlier store");
    s.reset();
    EXPECT_NE(logText().indexOf("still runs on the server"), -1);
}

// While the spool waits for an earlier store's session to end, the server
// answers: a record that the spool cannot take (its disk is full) is stored
// at once, not lost.
TEST_P(RawStoreDb, ARecordTheFullSpoolCannotTakeIsStoredWhileASessionEnds)
{
    const std::optional<QString> session = openSession("earlier store");
    ASSERT_TRUE(session);
    QTemporaryDir folder;
    {
        Spool spool(folder.path());
        ASSERT_TRUE(spool.append({Site, "A", QDateTime(QDate(2026, 3, 12), QTime(10, 15, 30)),
                                  UnknownOutcome{{StoreOutcome::newToken()}, *session}}));
    }
    std::unique_ptr<RawStore> s = store(folder.path(), std::make_shared<bool>(false));
    s->spool().setCapacity(0);
    EXPECT_FALSE(s->StoreChunk({{Site, "NEW", {}}}));
    EXPECT_EQ(stored(), QStringList{Site + ":NEW"});
    Database::closeConnection("earlier store");
    s.reset();
    EXPECT_EQ(logText().indexOf("Data Lost!"), -1);
}

// A segment whose last record a crash cut short, in a field or only by its
// line end: the cut line is set aside and never stored, the whole records
// are stored once, and it is told once, in the debug log and on standard
// error, with the count and the file, whether or not the database answers
// when the segment is read.
TEST_P(RawStoreDb, ATornRecordIsToldAndNotStored)
{
    const QDateTime at = QDateTime(QDate(2026, 3, 12), QTime(10, 15, 30));
    const QByteArray whole = QByteArray::number(at.toMSecsSinceEpoch()) + ' ' + Site.toUtf8().toBase64() + ' '
        + QByteArray("TORN").toBase64() + '\n';
    struct Case {
        const char* what;
        qsizetype cut; // bytes the crash left off the last record
        bool answering;
    };
    const Case cases[] = {
        {"cut in its data", 4, true},
        {"cut in its data, the database refusing", 4, false},
        {"only its line end missing", 1, true},
        {"only its line end missing, the database refusing", 1, false},
    };
    int told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        QTemporaryDir folder;
        QString segment;
        {
            Spool spool(folder.path());
            ASSERT_TRUE(spool.append({Site, "A", at}));
            ASSERT_TRUE(spool.append({Site, "B", at}));
            segment = spool.segmentFiles().last();
        }
        QFile file(segment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(whole.chopped(c.cut));
        file.close();

        const auto down = std::make_shared<bool>(!c.answering);
        std::unique_ptr<RawStore> s = store(folder.path(), down);
        StderrCapture err;
        EXPECT_EQ(s->drain(), c.answering);
        *down = false;
        s->retryTimer().setInterval(10);
        EXPECT_TRUE(waitUntil([&] { return !s->hasSpooled(); }));
        const QString expected = QString("1 line of %1 does not read as a whole record and is not stored; set aside in %2.")
                                     .arg(segment, s->spool().tornFilePath());
        s.reset();
        ++told;
        const QString errors = QString::fromStdString(err.text());
        EXPECT_EQ(errors.count(expected), 1) << errors.toStdString();
        EXPECT_EQ(stored(), QStringList({Site + ":A", Site + ":B"}));
        QFile torn(folder.filePath(Spool::kTornFile));
        ASSERT_TRUE(torn.open(QIODevice::ReadOnly));
        EXPECT_EQ(torn.readAll(), whole.chopped(c.cut) + '\n');
    }
    EXPECT_EQ(logText().count("does not read as a whole record and is not stored; set aside in "), told);
}

// MariaDB numbers its sessions from 1 again after a restart: a store's
// session from before it is over, even where its number is now another
// program's, which is left alone.
TEST_P(RawStoreDb, ASessionOfAnEarlierServerRunHasEnded)
{
    if (GetParam() != "1")
        GTEST_SKIP() << "PostgreSQL names a session with the time it began";
    const std::optional<QString> session = openSession("another program");
    ASSERT_TRUE(session);
    const QString number = session->section(':', 0, 0);
    const qint64 started = session->section(':', 1, 1).toLongLong();
    ASSERT_GT(started, 0) << session->toStdString();

    const QString earlier = number + ':' + QString::number(started - 3600);
    EXPECT_EQ(StoreOutcome::endSession(DbConnection, earlier), StoreOutcome::Session::Ended);
    EXPECT_TRUE(Recordset("another program").open("SELECT 1 AS n"));
    // The same session of this run of the server is still there.
    EXPECT_EQ(StoreOutcome::endSession(DbConnection, *session), StoreOutcome::Session::Running);
    Database::closeConnection("another program");
}

INSTANTIATE_TEST_SUITE_P(Servers, RawStoreDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
