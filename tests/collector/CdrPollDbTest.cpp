/*
 * Tests that call-record rows in PBX cdr tables become raw lines in tblrawdata, once for each
 * server type. SetUp opens the shared product database and configures a CollectorRig. Through an
 * admin connection it also recreates two cdr databases, one per layout. Each test fills cdr rows,
 * starts the rig with SiteLinks pointing at those databases and stops its timers. It then drives
 * polls by hand and compares the stored lines, the rows left in cdr and the debug log. The last
 * test calls CdrPoll::line and valueText directly, without a server.
 */
#include "collector/CdrPoll.h"

#include "collector/CdrKeptRows.h"
#include "collector/CollectorService.h"
#include "collector/SiteLinks.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/CollectorRig.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

// The PBXs' own databases live on the test MariaDB server, under names of
// this file only; the product database keeps rows of sites 914 and 916.
const QString AsteriskDb = QStringLiteral("asteriskcdrdb_h14");
const QString FreePbxDb = QStringLiteral("freepbxcdr_h14");
// Limits clean() to this file's sites, so rows of other tests in the shared tblrawdata stay.
const QString Mine = QStringLiteral("SiteID IN ('914', '916')");
const QString Admin = QStringLiteral("CdrAdmin");

// Layout "1" table. accountcode may be NULL, which the first insert of the first test uses.
const char* const AsteriskTable =
    "CREATE TABLE cdr (calldate DATETIME NOT NULL, clid VARCHAR(80) NOT NULL DEFAULT '', src VARCHAR(80),"
    " dst VARCHAR(80), dcontext VARCHAR(80), channel VARCHAR(80), duration INT, billsec INT,"
    " disposition VARCHAR(45), accountcode VARCHAR(20) NULL, uniqueid VARCHAR(32))";
// Layout "2" table has no unique column, so two identical rows can coexist.
const char* const FreePbxTable =
    "CREATE TABLE cdr (start DATETIME, duration INT, src VARCHAR(80), dst VARCHAR(80), disposition VARCHAR(45))";

// Each layout "1" field is its text left-justified to the width, plus one separating space. An
// example: pad("45", 8) is "45" followed by seven spaces, 9 characters in all.
QString pad(const QString& text, int width)
{
    return text.leftJustified(width, ' ') + ' ';
}

class CdrPollDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        // The admin connection is built with server type "1", so that server is required as well
        // as the parameter's.
        ORVANE_REQUIRE_TEST_SERVER("1");
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        m_rig.configure(m_reg);
        QString error;
        ASSERT_TRUE(Database::openConnection(ConnectionString::build("1", "127.0.0.1", "mysql", adminUser(),
                                                                     adminPassword(), ConnectionString::StandardOption),
                                             Admin, &error))
            << error.toStdString();
        // Each database is dropped and recreated so rows from an earlier run do not carry over.
        // The CREATE text is rewritten to qualify cdr with its database.
        for (const auto& [db, table] : {std::pair{AsteriskDb, AsteriskTable}, std::pair{FreePbxDb, FreePbxTable}}) {
            ASSERT_TRUE(admin("DROP DATABASE IF EXISTS " + db));
            ASSERT_TRUE(admin("CREATE DATABASE " + db));
            ASSERT_TRUE(admin(QString(table).replace("TABLE cdr", "TABLE " + db + ".cdr")));
        }
        clean();
    }

    void TearDown() override
    {
        // The rig stops first, so no poll runs against the databases being dropped.
        m_rig.stop();
        // The admin connection may not be open if SetUp stopped early, so the drops are only tried
        // when it is.
        if (Database::connection(Admin).isOpen()) {
            admin("DROP DATABASE IF EXISTS " + AsteriskDb);
            admin("DROP DATABASE IF EXISTS " + FreePbxDb);
        }
        Database::closeConnection(Admin);
        // DbConnection is empty when SetUp failed before the shared database opened.
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }

    static QString adminUser() { return TestDatabase::adminUser("1"); }
    static QString adminPassword() { return TestDatabase::adminPassword("1"); }

    ::testing::AssertionResult admin(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(Admin);
        if (rs.execute(sql, binds))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << sql.toStdString() << ": " << rs.lastError().toStdString();
    }

    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE " + Mine); }

    void addAsterisk(const QVariantList& values)
    {
        // Values bind in this column order, not the table's.
        ASSERT_TRUE(admin("INSERT INTO " + AsteriskDb + ".cdr (calldate, duration, src, dst, accountcode, dcontext, clid,"
                                                        " billsec, channel, disposition, uniqueid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          values));
    }
    void addFreePbx(const QVariantList& values)
    {
        ASSERT_TRUE(admin("INSERT INTO " + FreePbxDb + ".cdr (start, duration, src, dst, disposition) VALUES (?, ?, ?, ?, ?)",
                          values));
    }
    // Counts rows on the admin connection, because the cdr databases lie outside the product
    // database.
    int cdrRows(const QString& db)
    {
        Recordset rs(Admin);
        EXPECT_TRUE(rs.open("SELECT COUNT(*) AS n FROM " + db + ".cdr")) << rs.lastError().toStdString();
        return rs.field("n").toInt();
    }
    // Ordered by ID, which is the order the collector stored them.
    QStringList rows(const QString& siteId) const
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT Data FROM tblrawdata WHERE SiteID = ? ORDER BY ID", {siteId}))
            << rs.lastError().toStdString();
        QStringList data;
        for (; !rs.eof(); rs.moveNext())
            data << rs.field("Data");
        return data;
    }
    static SiteLink site(const QString& id, const QString& layout, const QString& db)
    {
        // Points the site at the local server on port 3306 with the admin credentials. The layout
        // picks the line format.
        return {id, "127.0.0.1", "3306", layout, adminUser(), adminPassword(), db};
    }
    QByteArray debugLog() const
    {
        QFile log(m_rig.folder() + "/DebugLogging.log");
        // Empty when the log file does not exist.
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    TempRegistry m_reg;
    CollectorRig m_rig{""};
};

TEST_P(CdrPollDb, EveryCdrRowBecomesOneRawLineAndLeavesTheTable)
{
    const QDateTime call(QDate(2017, 3, 12), QTime(10, 22, 33));
    // A null QString stores NULL for accountcode. The line shows it as an empty field of width 20.
    addAsterisk({call, 45, "201", "01234567890", QVariant(QMetaType(QMetaType::QString)), "from-internal",
                 "\"Bob\" <201>", 40, "SIP/201-1", "ANSWERED", "1489314153.1"});
    addAsterisk({call.addSecs(60), 7, "202", "100", "ACC1", "ext-local", "Sue", 5, "SIP/202-1", "ANSWERED", "2"});
    addAsterisk({call.addSecs(120), 120, "203", "0800", "", "from-trunk", "", 118, "SIP/203-1", "ANSWERED", "3"});
    // Two identical records are two calls: each is copied and deleted once.
    addFreePbx({call, 7, "201", "0123", "ANSWERED"});
    addFreePbx({call, 45, "202", "0456", "NO ANSWER"});
    addFreePbx({call, 45, "202", "0456", "NO ANSWER"});

    SiteLinks& form = m_rig.start({site("914", "1", AsteriskDb), site("916", "2", FreePbxDb)}).form().siteLinks();
    // With both timers stopped, only the hand-made calls poll, and one tmrSockCheck_Timer copies
    // both sites.
    form.tmrSockCheck->stop();
    form.Timer2->stop();
    form.tmrSockCheck_Timer();

    const QStringList asterisk = rows("914");
    ASSERT_EQ(asterisk.size(), 3);
    EXPECT_EQ(asterisk[0], " " + pad("12/03/2017 10:22:33", 22) + pad("45", 8) + pad("201", 30) + pad("01234567890", 30) + pad("", 20) + pad("from-internal", 30) + pad("\"Bob\" <201>", 80) + pad("40", 22));
    // One leading space plus fields of 23+9+31+31+21+31+81+23 characters gives 251.
    EXPECT_EQ(asterisk[0].size(), 251);
    // src starts at 1 + 23 + 9 = 33.
    EXPECT_EQ(asterisk[0].mid(33, 4), "201 ");
    // billsec starts at 33 + 31 + 31 + 21 + 31 + 81 = 228.
    EXPECT_EQ(asterisk[0].mid(228, 3), "40 ");
    EXPECT_EQ(asterisk[1].mid(1, 19), "12/03/2017 10:23:33");
    // accountcode starts at 33 + 31 + 31 = 95.
    EXPECT_EQ(asterisk[1].mid(95, 5), "ACC1 ");
    // duration starts after the space and the 23-character date, at 24.
    EXPECT_EQ(asterisk[2].mid(24, 4), "120 ");
    // Layout "2" fields are not padded: the date, then the duration led by "00:00:" when shorter
    // than three characters, then src twice, then dst. Both identical rows appear.
    EXPECT_EQ(rows("916"), (QStringList{" 12/03/2017 10:22:3300:00:72012010123", " 12/03/2017 10:22:3300:00:452022020456", " 12/03/2017 10:22:3300:00:452022020456"}));
    // Every copied row, including both identical layout "2" rows, is deleted from cdr.
    EXPECT_EQ(cdrRows(AsteriskDb), 0);
    EXPECT_EQ(cdrRows(FreePbxDb), 0);

    // The full pass copies what came since.
    addFreePbx({call.addDays(1), 300, "205", "999", "ANSWERED"});
    // Ticks until the counter is one below kFullPassTicks, so the next Timer2_Timer runs the full
    // pass.
    while (form.fullPassCounter() < SiteLinks::kFullPassTicks - 1)
        form.Timer2_Timer();
    form.Timer2_Timer();
    // A duration of 300 has three characters, so it gets no "00:00:" lead.
    EXPECT_EQ(rows("916").last(), " 13/03/2017 10:22:33300205205999");
    EXPECT_EQ(cdrRows(FreePbxDb), 0);
    // The full pass adds nothing for 914, whose cdr is already empty.
    EXPECT_EQ(rows("914").size(), 3);

    m_rig.stop();
    // The log is read after stopping so it is complete, and must not hold the PBX database
    // password.
    EXPECT_FALSE(debugLog().contains(adminPassword().toUtf8()));
}

TEST_P(CdrPollDb, UnreachableDatabasesLeaveCdrUntouched)
{
    const QString externalPassword = adminPassword();
    // A wrong product password makes storing fail, while the PBX databases still open.
    m_reg.setProductValue("SQLPass", "not-the-password");
    addAsterisk({QDateTime(QDate(2017, 3, 12), QTime(10, 0)), 45, "201", "100", "", "c", "", 40, "", "", "1"});
    addAsterisk({QDateTime(QDate(2017, 3, 12), QTime(10, 1)), 45, "201", "101", "", "c", "", 40, "", "", "2"});
    // A database name that does not exist on the server.
    SiteLink missing = site("916", "1", "nosuchdb_h14");
    SiteLinks& form = m_rig.start({site("914", "1", AsteriskDb), missing}).form().siteLinks();
    form.tmrSockCheck->stop();
    form.tmrSockCheck_Timer();

    // Nothing is deleted from cdr when the rows could not be stored.
    EXPECT_EQ(cdrRows(AsteriskDb), 2);
    EXPECT_TRUE(rows("914").isEmpty());
    m_rig.stop();
    const QByteArray log = debugLog();
    EXPECT_TRUE(log.contains("Call records of site 914 not copied: a call record cannot be stored")) << log.toStdString();
    EXPECT_TRUE(log.contains("Call records of site 916 not copied: the call-record database does not open"));
    EXPECT_FALSE(log.contains("Data Added!"));
    // Neither the PBX database password nor the wrong product password may appear in the log.
    EXPECT_FALSE(log.contains(externalPassword.toUtf8()));
    EXPECT_FALSE(log.contains("not-the-password"));
}

// Rows whose values do not read back as the server holds them, and a row the
// server refuses to delete: each is copied once, however often the table is polled.
TEST_P(CdrPollDb, RowsAreCopiedOnceEvenWhenTheyDoNotRoundTrip)
{
    struct Case {
        const char* table;
        const char* columns;
        QStringList rows; // inserted in this order, src of each in the line
        QStringList left; // src of the rows cdr keeps
    };
    // The first table holds microsecond times, a zero date and NULLs, all of which are copied and
    // deleted. The second holds a double, BLOBs and a row the trigger refuses to delete.
    const Case cases[] = {
        {"CREATE TABLE cdr (calldate DATETIME(6) NOT NULL, src VARCHAR(80), dst VARCHAR(80), billsec INT)",
         "(calldate, src, dst, billsec)",
         {"('2017-03-12 10:22:33.123456', '301', '100', 5)", "('0000-00-00 00:00:00', '302', '100', 6)",
          "('2017-03-12 10:22:33.123456', '303', NULL, NULL)", "('2017-03-12 10:22:33', '304', '', 0)"},
         {}},
        {"CREATE TABLE cdr (calldate DATETIME NOT NULL, src VARCHAR(80), dst VARCHAR(80), amount DOUBLE, "
         "flags BLOB)",
         "(calldate, src, dst, amount, flags)",
         {"('2017-03-12 10:22:33', '305', '100', 0.1, x'00FF')", "('2017-03-12 10:22:34', 'keep', '100', 1e300, NULL)",
          "('2017-03-12 10:22:35', '306', '100', NULL, x'')"},
         {"keep"}},
    };
    for (const Case& c : cases) {
        clean();
        ASSERT_TRUE(admin("DROP TABLE " + AsteriskDb + ".cdr"));
        ASSERT_TRUE(admin(QString(c.table).replace("TABLE cdr", "TABLE " + AsteriskDb + ".cdr")));
        // The trigger raises an error on deleting the row whose src is 'keep', so that row stays
        // in cdr after it is copied.
        ASSERT_TRUE(admin("CREATE TRIGGER " + AsteriskDb + ".cdr_keep BEFORE DELETE ON " + AsteriskDb
                          + ".cdr FOR EACH ROW BEGIN IF OLD.src = 'keep' THEN"
                            " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept by the PBX'; END IF; END"));
        // An empty sql_mode lets this session insert the zero date.
        ASSERT_TRUE(admin("SET SESSION sql_mode = ''"));
        for (const QString& row : c.rows)
            ASSERT_TRUE(admin("INSERT INTO " + AsteriskDb + ".cdr " + c.columns + " VALUES " + row));
        // The second start is the collector's next one (the archive restarts
        // it): the rows stored but left in cdr are not stored again.
        for (int start = 0; start < 2; ++start) {
            // Each start builds a fresh collector on the same folder, so only the marks file tells
            // it which cdr rows were already stored.
            m_rig.stop();
            SiteLinks& form = m_rig.start({site("914", "1", AsteriskDb)}).form().siteLinks();
            form.tmrSockCheck->stop();
            form.Timer2->stop();
            // Three polls per start, so repeated polls must not copy a row again.
            for (int poll = 0; poll < 3; ++poll)
                form.tmrSockCheck_Timer();
        }

        QStringList copied;
        for (const QString& data : rows("914"))
            copied << data.mid(33, 30).trimmed();
        QStringList sent;
        // Splitting on the quote, section 3 is src. An example: "('2017-…', '301', …" splits into
        // "(", the date, ", " and "301".
        for (const QString& row : c.rows)
            sent << row.section('\'', 3, 3);
        EXPECT_EQ(copied, sent) << c.table;
        // Only the 'keep' row of the second table remains in cdr.
        EXPECT_EQ(cdrRows(AsteriskDb), c.left.size()) << c.table;
        m_rig.stop();
        if (!c.left.isEmpty()) {
            const QByteArray log = debugLog();
            EXPECT_TRUE(log.contains("cannot be deleted from cdr, it is not copied again: ") && log.contains("kept by the PBX"))
                << log.toStdString();
        }
    }

    // Once the kept row has left cdr, a poll drops its mark.
    const QString marks = m_rig.folder() + "/" + CdrKeptRows::kFile;
    // The marks file left by the last case holds the mark of the 'keep' row.
    ASSERT_TRUE(QFileInfo::exists(marks));
    EXPECT_EQ(QFileInfo(marks).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions())
        << "the owner's alone";
    EXPECT_GT(QFileInfo(marks).size(), 0);
    // With the trigger dropped and cdr emptied, the next poll finds the marked row gone, and the
    // file ends up empty.
    ASSERT_TRUE(admin("DROP TRIGGER " + AsteriskDb + ".cdr_keep"));
    ASSERT_TRUE(admin("DELETE FROM " + AsteriskDb + ".cdr"));
    SiteLinks& form = m_rig.start({site("914", "1", AsteriskDb)}).form().siteLinks();
    form.tmrSockCheck->stop();
    form.tmrSockCheck_Timer();
    m_rig.stop();
    EXPECT_EQ(QFileInfo(marks).size(), 0);
}

// One instance per server type, named after it.
INSTANTIATE_TEST_SUITE_P(Servers, CdrPollDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

TEST(CdrPoll, LinesOfTheLayouts)
{
    // Builds a column lookup that gives nullopt for any column the row lacks.
    const auto columns = [](QMap<QString, QString> values) {
        return [values](const QString& name) -> std::optional<QString> {
            if (!values.contains(name))
                return std::nullopt;
            return values.value(name);
        };
    };
    // FreePBX: the duration led by "00:00:" under three characters; a "000" column where the row has one.
    EXPECT_EQ(CdrPoll::line("2", columns({{"start", "S"}, {"duration", "45"}, {"src", "1"}, {"dst", "2"}})), " S00:00:45112");
    // The "000" column sits between the two src copies: S, 120, 1, 003, 1, 2.
    EXPECT_EQ(CdrPoll::line("2", columns({{"start", "S"}, {"duration", "120"}, {"src", "1"}, {"dst", "2"}, {"000", "003"}})),
              " S12010031"
              "2");
    // Asterisk: a value longer than its width is kept whole.
    const QString longSrc(35, 'x');
    const QString line = CdrPoll::line("1", columns({{"src", longSrc}}));
    EXPECT_EQ(line.mid(33, 36), longSrc + ' ');
    // A 35-character src replaces a 31-character field with 36 characters, so 251 becomes 256.
    EXPECT_EQ(line.size(), 256);
    // Layout "3" gives an empty line.
    EXPECT_EQ(CdrPoll::line("3", columns({{"src", "1"}})), "");
    // A null date-time gives empty text.
    EXPECT_EQ(CdrPoll::valueText(QVariant(QMetaType(QMetaType::QDateTime))), "");
    EXPECT_EQ(CdrPoll::valueText(12.5), "12.5");
    // Dates read as day/month/year with 24-hour time.
    EXPECT_EQ(CdrPoll::valueText(QDateTime(QDate(2017, 3, 2), QTime(9, 5, 7))), "02/03/2017 09:05:07");
}

} // namespace
