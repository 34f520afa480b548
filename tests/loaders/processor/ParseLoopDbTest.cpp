#include "loaders/processor/ParseLoop.h"
#include "loaders/processor/ParserRegistry.h"
#include "support/LoaderDbTest.h"
#include "support/Mitel3300Record.h"
#include "support/OneConnectionLogin.h"
#include "support/ServerSession.h"

#include <QFile>
#include <QSqlDatabase>
#include <QThread>

#include <functional>
#include <optional>
#include <utility>
#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

const QDateTime Captured(QDate(2025, 7, 24), QTime(10, 0));

// A line as the collector stores it: the PBX's CR LF as CR CR LF.
QString line(const Mitel3300Record& call)
{
    return call.sent().replace("\r\n", "\r\r\n");
}

// An odd line of the parser's fixtures, stored the same way.
QString line(const QString& fixture)
{
    QFile file(QStringLiteral(ORVANE_FIXTURES "/mitel3300/%1.txt").arg(fixture));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fixture.toStdString();
    return QString::fromLatin1(file.readAll()).replace("\r\n", "\r\r\n");
}

// The text tblbaddata keeps of a rejected line.
QString stored(const QString& data)
{
    return LineRules::withoutLineEnd(data).left(250);
}

// Calls as the PBX sends them: an answered outgoing call with an account
// code, one of five minutes, one of 25 minutes to a station, and one that
// was not answered.
const Mitel3300Record StationCall = Mitel3300Record().account("1234");
const Mitel3300Record FiveMinuteCall = Mitel3300Record().duration("00:05:01").answer("002").digits("01234567890");
const Mitel3300Record LongStationCall = Mitel3300Record().duration("00:25:40").digits("2003").called("2003");
const Mitel3300Record UnansweredCall = Mitel3300Record().answer("***");

CallRecord call(const QString& time, const QString& duration, const QString& rings, const QString& origNum,
                const QString& destNum, qint16 internal, qint16 speedcall, const QString& trunk,
                const QString& account)
{
    return {"24/07/2025", time, duration, "2001", rings, origNum, destNum, internal, 0, 0, speedcall, 0, trunk,
            account, "041"};
}

// Runs statements in a session of its own, opened on the calling thread: a
// parser cuts its lines on a worker, where the run's connection is not usable.
void inOwnSession(const std::function<void(const QString& connection)>& work)
{
    const QString own = QStringLiteral("ParserSession");
    QString error;
    ASSERT_TRUE(Database::openConnection(programDatabaseSettings(), own, &error)) << error.toStdString();
    work(own);
    Database::closeConnection(own);
}

int storedCalls(const QString& connection)
{
    Recordset rs(connection);
    return rs.open("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}) ? rs.field(0).toInt() : -1;
}

// Ends the run's session on the server once the batch before its nth line
// is stored, as a server going away would.
class FailingParser : public LineParser {
public:
    FailingParser(int failAt)
        : m_model(ParserRegistry::find("1")->make()), m_failAt(failAt), m_session(serverSession(DbConnection))
    {
        EXPECT_FALSE(m_session.isEmpty());
    }

    ParsedLine parse(const QString& text, const QDateTime& captured, const SiteSettings& site) override
    {
        if (++m_read == m_failAt) {
            inOwnSession([this](const QString& own) {
                for (int wait = 0; storedCalls(own) < m_failAt - 1 && wait < 500; ++wait)
                    QThread::msleep(10);
                QString error;
                EXPECT_TRUE(endServerSession(own, m_session, &error)) << error.toStdString();
            });
        }
        return m_model->parse(text, captured, site);
    }

private:
    std::unique_ptr<LineParser> m_model;
    int m_failAt;
    int m_read = 0;
    QString m_session;
};

// Deletes raw rows while it reads its first line, as a second run taking
// them would.
class TakingParser : public LineParser {
public:
    explicit TakingParser(const QVariantList& ids)
        : m_model(ParserRegistry::find("1")->make()), m_ids(ids) { }
    ParsedLine parse(const QString& text, const QDateTime& captured, const SiteSettings& site) override
    {
        const QVariantList ids = std::exchange(m_ids, {});
        if (!ids.isEmpty()) {
            inOwnSession([&ids](const QString& own) {
                for (const QVariant& id : ids)
                    EXPECT_TRUE(Recordset(own).execute("DELETE FROM tblrawdata WHERE ID = ?", {id}));
            });
        }
        return m_model->parse(text, captured, site);
    }

private:
    std::unique_ptr<LineParser> m_model;
    QVariantList m_ids;
};

class ParseLoopDb : public LoaderDbTest {
protected:
    void prepare() override
    {
        m_site.site = "041";
        m_site.lostCallsOn = false;
        m_site.connection = DbConnection;
    }

    void clean() override
    {
        Recordset sql(DbConnection);
        sql.execute("DELETE FROM tblrawdata WHERE SiteID IN ('041', '042')");
        sql.execute("DELETE FROM tblphonedata WHERE Site IN ('041', '042')");
        for (const QString& text : rejects())
            sql.execute("DELETE FROM tblbaddata WHERE Data = ?", {text});
    }

    static QStringList rejects()
    {
        return {stored(line(UnansweredCall)), stored(line("overlong-destination")),
                stored(line("unanswered-station-call"))};
    }

    void insertRaw(const QString& data, const QString& site = "041")
    {
        ASSERT_TRUE(Recordset(DbConnection).execute("INSERT INTO tblrawdata (Data, SiteID, Captured) VALUES (?, ?, ?)", {data, site, Captured}));
    }

    int rawRows(const QString& site) { return count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {site}); }
    int callRows() { return count("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {"041"}); }

    SiteSettings m_site;
};

TEST_P(ParseLoopDb, RawRowsBecomeCallsAndRejectsInIdOrder)
{
    // The parser's odd lines among them: a destination too long for its
    // column, a station line with blank duration and ring field, and an
    // unanswered call with a trunk token where the dialled digits stand.
    for (const QString& data : {line(StationCall), line(UnansweredCall), QStringLiteral("   \r\r\n"),
                                line("overlong-destination"), line(FiveMinuteCall), line("unanswered-station-call"),
                                line("unanswered-trunk-call"), line(LongStationCall)})
        insertRaw(data);
    insertRaw(line(StationCall), "042");

    const std::unique_ptr<LineParser> parser = ParserRegistry::find("1")->make();
    ParseLoop loop(DbConnection, *parser, m_site);
    loop.setBatchRows(3);
    ASSERT_TRUE(loop.run()) << loop.error().toStdString();

    const QList<CallRecord> expected{
        call("09:15", "00:02:15", "003", "2001", "5551234", 0, 0, "0", "1234"),
        call("09:15", "00:05:01", "002", "2001", "01234567890", 0, 0, "0", ""),
        call("09:15", "00:00:00", "000", "01234567890", "44113", 0, 0, "T012", ""),
        call("09:15", "00:25:40", "003", "2001", "2003", 0, 0, "0", ""),
    };
    EXPECT_EQ(storedRecords("041"), expected);
    for (const QString& text : rejects())
        EXPECT_EQ(count("SELECT COUNT(*) FROM tblbaddata WHERE Data = ?", {text}), 1) << text.left(40).toStdString();
    EXPECT_EQ(loop.calls(), 4);
    EXPECT_EQ(loop.rejected(), 3);
    EXPECT_EQ(loop.blanks(), 1);
    EXPECT_EQ(rawRows("041"), 0);
    EXPECT_EQ(rawRows("042"), 1); // another site's rows wait for their own parse
}

TEST_P(ParseLoopDb, ARunEndedByTheDatabaseLeavesItsBatchAndARerunStoresNothingTwice)
{
    for (int i = 0; i < 7; ++i)
        insertRaw(line(StationCall));

    FailingParser failing(4);
    ParseLoop failed(DbConnection, failing, m_site);
    failed.setBatchRows(3);
    EXPECT_FALSE(failed.run());
    EXPECT_FALSE(failed.error().isEmpty());

    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(callRows(), 3);
    EXPECT_EQ(rawRows("041"), 4);

    const std::unique_ptr<LineParser> parser = ParserRegistry::find("1")->make();
    ParseLoop rerun(DbConnection, *parser, m_site);
    ASSERT_TRUE(rerun.run()) << rerun.error().toStdString();
    EXPECT_EQ(callRows(), 7);
    EXPECT_EQ(rawRows("041"), 0);
}

TEST_P(ParseLoopDb, ABatchWhoseRawRowsWereTakenMeanwhileIsRolledBack)
{
    // The raw rows of a batch go by ID range when their IDs have no gap, by
    // lists of IDs when another site's rows lie between them.
    for (const bool gaps : {false, true}) {
        SCOPED_TRACE(gaps ? "IDs with gaps" : "IDs without a gap");
        clean();
        for (int i = 0; i < 6; ++i) {
            insertRaw(line(StationCall));
            if (gaps)
                insertRaw(line(StationCall), "042");
        }
        Recordset ids(DbConnection);
        ASSERT_TRUE(ids.open("SELECT ID FROM tblrawdata WHERE SiteID = ? ORDER BY ID", {"041"}));
        ids.moveNext();

        TakingParser taking({ids.value("ID")});
        ParseLoop loop(DbConnection, taking, m_site);
        loop.setBatchRows(3);
        EXPECT_FALSE(loop.run());
        EXPECT_TRUE(loop.error().contains("another run")) << loop.error().toStdString();
        EXPECT_EQ(callRows(), 0);
        EXPECT_EQ(rawRows("041"), 5);
    }
}

TEST_P(ParseLoopDb, BatchesOfManyRowsStoreEveryRecordWithItsValues)
{
    // Batches of many rows, and a short one at the end; the raw rows take
    // several of the reader's pages, read on the worker while batches are
    // stored: on a connection of the run's own, or on the run's connection
    // where the server allows the login one connection.
    const int rows = 6300;
    for (const bool oneConnection : {false, true}) {
        SCOPED_TRACE(oneConnection ? "one connection" : "a connection to read on");
        for (int first = 0; first < rows; first += 300) {
            QStringList marks;
            QVariantList values;
            for (int i = 0; i < 300; ++i) {
                marks.append("(?, ?, ?)");
                values << line(StationCall) << "041" << Captured;
            }
            ASSERT_TRUE(Recordset(DbConnection).execute("INSERT INTO tblrawdata (Data, SiteID, Captured) VALUES " + marks.join(", "), values));
        }

        std::optional<OneConnectionLogin> login;
        QString connection = DbConnection;
        if (oneConnection) {
            login.emplace(GetParam());
            connection = QStringLiteral("OneConnection");
            ASSERT_TRUE(login->open(connection));
            EXPECT_FALSE(Database::cloneConnection(connection, QStringLiteral("Second"))) << "a second connection opened";
            Database::closeConnection(QStringLiteral("Second"));
        }
        const QStringList connections = QSqlDatabase::connectionNames();
        const std::unique_ptr<LineParser> parser = ParserRegistry::find("1")->make();
        ParseLoop loop(connection, *parser, m_site);
        loop.setBatchRows(600);
        ASSERT_TRUE(loop.run()) << loop.error().toStdString();
        EXPECT_EQ(QSqlDatabase::connectionNames(), connections) << "a connection the run opened is left open";

        const CallRecord station = call("09:15", "00:02:15", "003", "2001", "5551234", 0, 0, "0", "1234");
        EXPECT_EQ(storedRecords("041"), QList<CallRecord>(rows, station));
        EXPECT_EQ(loop.calls(), rows);
        EXPECT_EQ(rawRows("041"), 0);
        ASSERT_TRUE(Recordset(DbConnection).execute("DELETE FROM tblphonedata WHERE Site = ?", {"041"}));
    }
}

TEST_P(ParseLoopDb, ASiteWithoutRawRowsIsDone)
{
    const std::unique_ptr<LineParser> parser = ParserRegistry::find("1")->make();
    ParseLoop loop(DbConnection, *parser, m_site);
    EXPECT_TRUE(loop.run());
    EXPECT_EQ(loop.calls() + loop.rejected() + loop.blanks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ParseLoopDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
