#include "collector/CollectorService.h"
#include "shared/Commit.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/DebugLog.h"
#include "shared/LockedSave.h"
#include "shared/Recordset.h"
#include "shared/RowReader.h"
#include "shared/SqlDialect.h"
#include "support/CollectorRig.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

// A connection that ends after any message of the answer to a statement
// that returns rows (its prepare's answer, or the first messages of its
// execution's) ends in the caller's error path, never in a crash. The work
// runs in a child process (this test program again, MidAnswerChild's test),
// so that a crash fails its row and not the whole program. On MariaDB the
// relay takes compression out of the connections, so that it can cut between
// any two packets; the compressed rows keep it, as the programs' connections
// ask for it, and cut inside and after each frame of the answer. There the
// driver sends no direct execution: a statement that answers with rows, its
// own type list included, goes as a prepare and then an execution.

namespace {

const QString Site = QStringLiteral("054");
constexpr int kLines = 3;
constexpr int kChildMs = 180000;

// What the child runs, through the relay at its port.
enum class Work {
    Store,    // the collector stores lines a PBX sends, one a store
    Commit,   // a transaction writes a line and commits it; the commit is confirmed
    SaveLock, // a window's save of a group name, under the save lock
    RowRead   // a read of the site's lines by the row reader
};

const char* const WorkVariable = "ORVANE_MID_ANSWER_WORK";
const char* const TypeVariable = "ORVANE_MID_ANSWER_DBTYPE";
const char* const PortVariable = "ORVANE_MID_ANSWER_PORT";
// The child says so on its output when its work met the cut.
const QByteArray ErrorPathSeen = "error path: ";

QString line(int i)
{
    return QStringLiteral("MIDANSWER line %1\r\n").arg(i);
}

QString groupName()
{
    return QStringLiteral("MIDANSWER group");
}

struct Case {
    const char* what;
    Work work;
    // The statement cut, found by this text, and the steps of a chain before it.
    QByteArray (*statement)(const SqlDialect&);
    QList<CuttingRelay::Step> (*before)(const SqlDialect&);
    bool mariaDbOnly = false;
    bool compressed = false; // MariaDB's compressed protocol, as the programs connect
};

QList<CuttingRelay::Step> nothingBefore(const SqlDialect&)
{
    return {};
}

// A store whose COMMIT's answer was lost is settled on a new connection,
// opened as every connection is (on MariaDB its UPTIME query passes).
QList<CuttingRelay::Step> commitAnswerLost(const SqlDialect& dialect)
{
    QList<CuttingRelay::Step> steps = {{CuttingRelay::Cut::AnswerLost, "COMMIT"}};
    if (dialect.server() == SqlDialect::Server::MySql)
        steps.append({CuttingRelay::Cut::Pass, "UPTIME"});
    return steps;
}

const Case Cases[] = {
    {"IdentityQueryOfAStoresOpening", Work::Store,
     [](const SqlDialect& d) { return d.sessionList().own.toLatin1(); }, nothingBefore},
    {"UptimeQueryOfAStoresOpening", Work::Store, [](const SqlDialect&) { return QByteArray("UPTIME"); },
     nothingBefore, true},
    // PostgreSQL's settling has no UPTIME query: its first look is at the sessions.
    {"FirstQueryOfASettling", Work::Store,
     [](const SqlDialect& d) {
         return d.server() == SqlDialect::Server::MySql ? QByteArray("UPTIME")
                                                        : "COUNT(*) AS n FROM " + d.sessionList().table.toLatin1();
     },
     commitAnswerLost},
    {"SelectOneConfirmingACommit", Work::Commit, [](const SqlDialect&) { return QByteArray("SELECT 1"); },
     nothingBefore},
    // MariaDB's named lock; PostgreSQL locks the table in the save's transaction.
    {"SaveLock", Work::SaveLock,
     [](const SqlDialect& d) {
         return d.server() == SqlDialect::Server::MySql ? QByteArray("GET_LOCK") : QByteArray("LOCK TABLE");
     },
     nothingBefore},
    {"RowReadersFirstPage", Work::RowRead, [](const SqlDialect&) { return QByteArray("FROM tblrawdata"); },
     nothingBefore},
    {"IdentityQueryOfAStoresOpeningCompressed", Work::Store,
     [](const SqlDialect& d) { return d.sessionList().own.toLatin1(); }, nothingBefore, true, true},
    {"RowReadersFirstPageCompressed", Work::RowRead, [](const SqlDialect&) { return QByteArray("FROM tblrawdata"); },
     nothingBefore, true, true},
};

QString throughRelay(const QString& dbType, const QString& port)
{
    return ConnectionString::forProduct(dbType, "127.0.0.1", "ORVUSER", TestDatabase::fixtureValue("DefaultSQLPass"))
        + ";PORT=" + port;
}

int count(const QString& sql, const QVariantList& binds)
{
    Recordset rs(DbConnection);
    EXPECT_TRUE(rs.open(sql, binds)) << rs.lastError().toStdString();
    return rs.eof() ? -1 : rs.field(0).toInt();
}

int timesStored(const QString& data)
{
    return count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ? AND Data = ?", {Site, data});
}

void clean()
{
    Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site});
    Recordset(DbConnection).execute("DELETE FROM tblgroupnames WHERE Name = ?", {groupName()});
}

struct Point {
    CuttingRelay::Cut cut;
    int packets;   // messages passed back; on a compressed connection, frames
    int bytes = 0; // compressed: bytes of the next frame passed back
};

// Into a frame: its header and the first byte of its payload.
constexpr int kIntoFrame = 8;

class MidAnswerCutDb : public ::testing::TestWithParam<std::tuple<QString, int>> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(dbType());
        if (kase().mariaDbOnly && dialect().server() != SqlDialect::Server::MySql)
            GTEST_SKIP() << "MariaDB only";
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, dbType()));
        clean();
    }

    void TearDown() override
    {
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }

    QString dbType() const { return std::get<0>(GetParam()); }
    const Case& kase() const { return Cases[std::get<1>(GetParam())]; }
    SqlDialect dialect() const { return *SqlDialect::forType(dbType()); }

    struct Run {
        bool cut = false; // the relay cut where it was armed
        bool crashed = false;
        int exitCode = -1;
        QString output;
    };

    // The child's work, with the relay armed at point; the relay's cuts
    // counted once the child has ended.
    Run run(const Point& point)
    {
        clean();
        if (kase().work == Work::RowRead) {
            for (int i = 0; i < kLines; ++i)
                Recordset(DbConnection).execute("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {line(i), Site});
        }
        CuttingRelay relay(dbType());
        if (kase().compressed)
            relay.keepCompression();
        QList<CuttingRelay::Step> steps = kase().before(dialect());
        const auto cuts = std::count_if(steps.begin(), steps.end(),
                                        [](const auto& s) { return s.cut != CuttingRelay::Cut::Pass; })
            + 1;
        steps.append({point.cut, kase().statement(dialect()), point.packets, point.bytes});
        relay.arm(steps, 1);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(WorkVariable, QString::number(int(kase().work)));
        environment.insert(TypeVariable, dbType());
        environment.insert(PortVariable, QString::number(relay.port()));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=MidAnswerChild.DISABLED_Runs"});
        Run result;
        EXPECT_TRUE(child.waitForFinished(kChildMs));
        result.crashed = child.exitStatus() == QProcess::CrashExit;
        result.exitCode = child.exitCode();
        result.output = QString::fromLocal8Bit(child.readAll());
        result.cut = relay.cuts() == cuts;
        if (dialect().server() == SqlDialect::Server::MySql) {
            EXPECT_EQ(relay.sentTogether(), 0) << "the statement went as the driver's direct execution";
        }
        if (kase().compressed) {
            EXPECT_EQ(relay.compressedCuts(), relay.cuts()) << "the connection was not compressed";
        }
        return result;
    }

    // What the child stored, each once: the lines, or the group name of a save.
    void expectStoredOnce()
    {
        if (kase().work == Work::SaveLock) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM tblgroupnames WHERE Name = ?", {groupName()}), 1);
            return;
        }
        const int lines = kase().work == Work::Commit ? 1 : kLines;
        for (int i = 0; i < lines; ++i)
            EXPECT_EQ(timesStored(line(i)), 1) << i;
        EXPECT_EQ(count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {Site}), lines);
    }

    // A point past the end of the answer (cutExpected false) may find no cut.
    void check(const Run& run, bool cutExpected)
    {
        SCOPED_TRACE(run.output.toStdString());
        EXPECT_FALSE(run.crashed) << "the child ended by a signal";
        EXPECT_EQ(run.exitCode, 0);
        if (cutExpected || run.cut) {
            EXPECT_TRUE(run.cut) << "the relay did not cut";
            EXPECT_TRUE(run.output.contains(ErrorPathSeen)) << "the caller's error path did not run";
        }
        expectStoredOnce();
    }

    void cutFrames();

    TempRegistry m_reg;
};

// Each message of the prepare's answer in turn, up to a run whose prepare's
// answer ended before the cut point; then the first messages of the
// execution's answer.
TEST_P(MidAnswerCutDb, EndsInTheCallersErrorPathAndStoresOnce)
{
    if (kase().compressed)
        return cutFrames();
    int preparePoints = 0;
    for (int packets = 1; packets <= 64; ++packets) {
        SCOPED_TRACE("cut after message " + std::to_string(packets) + " of the prepare's answer");
        const Run result = run({CuttingRelay::Cut::InPrepareAnswer, packets});
        check(result, false);
        if (!result.cut || HasFailure())
            break;
        preparePoints = packets;
    }
    // MariaDB: the OK packet, a column's definition and the EOF packet at least.
    if (dialect().server() == SqlDialect::Server::MySql) {
        EXPECT_GE(preparePoints, 3);
    }
    for (int packets = 1; packets <= 2; ++packets) {
        SCOPED_TRACE("cut after message " + std::to_string(packets) + " of the execution's answer");
        check(run({CuttingRelay::Cut::InExecutionAnswer, packets}), true);
    }
}

// Each frame of the prepare's answer, then of the execution's, cut into and
// cut after, up to a run whose answer ended before the point; a short answer
// comes in a single frame. The relay cuts after a frame only while the
// statement's answer goes on: after the prepare's last, not the execution's.
void MidAnswerCutDb::cutFrames()
{
    for (const CuttingRelay::Cut part : {CuttingRelay::Cut::InPrepareAnswer, CuttingRelay::Cut::InExecutionAnswer}) {
        const std::string answer = part == CuttingRelay::Cut::InPrepareAnswer ? "prepare's" : "execution's";
        for (int frame = 1; frame <= 16 && !HasFailure(); ++frame) {
            const Run into = run({part, frame - 1, kIntoFrame});
            {
                SCOPED_TRACE("cut into frame " + std::to_string(frame) + " of the " + answer + " answer");
                check(into, frame == 1);
            }
            if (!into.cut)
                break;
            SCOPED_TRACE("cut after frame " + std::to_string(frame) + " of the " + answer + " answer");
            const Run after = run({part, frame});
            check(after, part == CuttingRelay::Cut::InPrepareAnswer);
            if (!after.cut)
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, MidAnswerCutDb,
                         testing::Combine(testing::ValuesIn(TestDatabase::ServerTypes),
                                          testing::Range(0, int(std::size(Cases)))),
                         [](const testing::TestParamInfo<std::tuple<QString, int>>& info) {
                             return TestDatabase::serverName(std::get<0>(info.param)).toStdString() + "_"
                                 + Cases[std::get<1>(info.param)].what;
                         });

// The child's side: runs one work through the relay and tells on its output
// when the work met the cut.
class MidAnswerChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty(WorkVariable)) << "run by MidAnswerCutDb in a process of its own";
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, m_dbType));
    }

    void TearDown() override { CloseDatabase(); }

    bool open(const QString& name, QString* error)
    {
        return Database::openConnection(throughRelay(m_dbType, m_port), DatabaseSettings::Timeouts{5, 10}, name, error);
    }

    static void errorPath(const QString& text)
    {
        std::printf("%s%s\n", ErrorPathSeen.constData(), qPrintable(text));
        std::fflush(stdout);
    }

    // The collector stores each line, one a store; a failed store is
    // spooled and stored again.
    void store()
    {
        CollectorRig rig{""};
        rig.configure(m_reg);
        FakePbx pbx;
        ASSERT_TRUE(pbx.listen());
        Collector::CollectorService& collector = rig.start(
            {CollectorRig::site(Site, pbx.port())},
            [this](const QString& name, QString* error) { return open(name, error); });
        collector.store().retryTimer().setInterval(50);
        ASSERT_TRUE(pbx.waitForConnection());
        for (int i = 0; i < kLines; ++i) {
            pbx.send({line(i).chopped(2).toLatin1() + "\n"});
            ASSERT_TRUE(waitUntil([&] { return timesStored(line(i)) > 0 && !collector.store().hasSpooled(); },
                                  kChildMs / 2))
                << i;
        }
        QFile log(rig.folder() + QLatin1Char('/') + DebugLog::FileName);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        for (const QByteArray& text : log.readAll().split('\n')) {
            if (text.contains("Not Added!") || text.contains("Not Confirmed!") || text.contains("not added yet"))
                errorPath(QString::fromUtf8(text));
        }
    }

    // A line written in a transaction, committed: a commit whose
    // confirmation failed is not known to be refused.
    void commit()
    {
        const QString name = QStringLiteral("MidAnswerCommit");
        QString error;
        ASSERT_TRUE(open(name, &error)) << error.toStdString();
        ASSERT_TRUE(Database::connection(name).transaction());
        Recordset insert(name);
        ASSERT_TRUE(insert.execute("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {line(0), Site}))
            << insert.lastError().toStdString();
        const Database::CommitOutcome outcome = Database::commit(name, &error);
        EXPECT_NE(outcome, Database::CommitOutcome::NotCommitted) << error.toStdString();
        if (outcome == Database::CommitOutcome::Unknown) {
            EXPECT_FALSE(error.isEmpty());
            errorPath(error);
        }
    }

    // A window's save of a group name; when it fails, the user saves again.
    void saveUnderLock()
    {
        const QString name = QStringLiteral("MidAnswerSave");
        QString error;
        for (int attempt = 0; attempt < 2; ++attempt) {
            ASSERT_TRUE(open(name, &error)) << error.toStdString();
            LockedSave save(name, QStringLiteral("tblgroupnames"));
            if (save.begin(&error)
                && Recordset(name).execute("INSERT INTO tblgroupnames (Name) VALUES (?)", {groupName()})
                && save.commit(&error) == Database::CommitOutcome::Committed)
                return;
            EXPECT_FALSE(error.isEmpty());
            errorPath(error);
            Database::closeConnection(name);
        }
        ADD_FAILURE() << "the save failed again: " << error.toStdString();
    }

    // The site's lines read; a read that failed is made again on a new
    // connection, as the next run of a program does.
    void rowRead()
    {
        const QString name = QStringLiteral("MidAnswerRead");
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString error;
            ASSERT_TRUE(open(name, &error)) << error.toStdString();
            RowReader rows(name);
            int read = 0;
            if (rows.open({{"Data"}, "tblrawdata", "SiteID = ?", {Site}, {"ID"}})) {
                while (rows.next())
                    ++read;
            }
            if (!rows.failed()) {
                EXPECT_EQ(read, kLines);
                return;
            }
            errorPath(rows.lastError());
            rows.close();
            Database::closeConnection(name);
        }
        ADD_FAILURE() << "the read failed again";
    }

    TempRegistry m_reg;
    QString m_dbType = qEnvironmentVariable(TypeVariable);
    QString m_port = qEnvironmentVariable(PortVariable);
};

// Disabled where the suite runs: MidAnswerCutDb runs it in a child process.
TEST_F(MidAnswerChild, DISABLED_Runs)
{
    switch (Work(qEnvironmentVariableIntValue(WorkVariable))) {
    case Work::Store:
        store();
        break;
    case Work::Commit:
        commit();
        break;
    case Work::SaveLock:
        saveUnderLock();
        break;
    case Work::RowRead:
        rowRead();
        break;
    }
}

} // namespace
