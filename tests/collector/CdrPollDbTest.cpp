#include "collector/CdrPoll.h"
#include "collector/Collector.h"
#include "collector/SiteLinks.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/CollectorRig.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

// The PBXs' own databases live on the test MariaDB server, under names of
// this file only; the product database keeps rows of sites 914 and 916.
const QString AsteriskDb = QStringLiteral("asteriskcdrdb_h14");
const QString FreePbxDb = QStringLiteral("freepbxcdr_h14");
const QString Mine = QStringLiteral("SiteID IN ('914', '916')");
const QString Admin = QStringLiteral("CdrAdmin");

const char* const AsteriskTable =
    "CREATE TABLE cdr (calldate DATETIME NOT NULL, clid VARCHAR(80) NOT NULL DEFAULT '', src VARCHAR(80),"
    " dst VARCHAR(80), dcontext VARCHAR(80), channel VARCHAR(80), duration INT, billsec INT,"
    " disposition VARCHAR(45), accountcode VARCHAR(20) NULL, uniqueid VARCHAR(32))";
const char* const FreePbxTable =
    "CREATE TABLE cdr (start DATETIME, duration INT, src VARCHAR(80), dst VARCHAR(80), disposition VARCHAR(45))";

QString pad(const QString& text, int width)
{
    return text.leftJustified(width, ' ') + ' ';
}

class CdrPollDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER("1");
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        m_rig.configure(m_reg);
        QString error;
        ASSERT_TRUE(Database::openConnection(ConnectionString::build("1", "127.0.0.1", "mysql", adminUser(),
                                                                     adminPassword(), ConnectionString::StandardOption),
                                             Admin, &error))
            << error.toStdString();
        for (const auto& [db, table] : {std::pair{AsteriskDb, AsteriskTable}, std::pair{FreePbxDb, FreePbxTable}}) {
            ASSERT_TRUE(admin("DROP DATABASE IF EXISTS " + db));
            ASSERT_TRUE(admin("CREATE DATABASE " + db));
            ASSERT_TRUE(admin(QString(table).replace("TABLE cdr", "TABLE " + db + ".cdr")));
        }
        clean();
    }

    void TearDown() override
    {
        m_rig.stop();
        if (Database::connection(Admin).isOpen()) {
            admin("DROP DATABASE IF EXISTS " + AsteriskDb);
            admin("DROP DATABASE IF EXISTS " + FreePbxDb);
        }
        Database::closeConnection(Admin);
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
        ASSERT_TRUE(admin("INSERT INTO " + AsteriskDb + ".cdr (calldate, duration, src, dst, accountcode, dcontext, clid,"
                          " billsec, channel, disposition, uniqueid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          values));
    }
    void addFreePbx(const QVariantList& values)
    {
        ASSERT_TRUE(admin("INSERT INTO " + FreePbxDb + ".cdr (start, duration, src, dst, disposition) VALUES (?, ?, ?, ?, ?)",
                          values));
    }
    int cdrRows(const QString& db)
    {
        Recordset rs(Admin);
        EXPECT_TRUE(rs.open("SELECT COUNT(*) AS n FROM " + db + ".cdr")) << rs.lastError().toStdString();
        return rs.field("n").toInt();
    }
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
        return {id, "127.0.0.1", "3306", layout, adminUser(), adminPassword(), db};
    }
    QByteArray debugLog() const
    {
        QFile log(m_rig.folder() + "/DebugLogging.log");
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    TempRegistry m_reg;
    CollectorRig m_rig{""};
};

TEST_P(CdrPollDb, EveryCdrRowBecomesOneRawLineAndLeavesTheTable)
{
    const QDateTime call(QDate(2017, 3, 12), QTime(10, 22, 33));
    addAsterisk({call, 45, "201", "01234567890", QVariant(QMetaType(QMetaType::QString)), "from-internal",
                 "\"Bob\" <201>", 40, "SIP/201-1", "ANSWERED", "1489314153.1"});
    addAsterisk({call.addSecs(60), 7, "202", "100", "ACC1", "ext-local", "Sue", 5, "SIP/202-1", "ANSWERED", "2"});
    addAsterisk({call.addSecs(120), 120, "203", "0800", "", "from-trunk", "", 118, "SIP/203-1", "ANSWERED", "3"});
    // Two identical records are two calls: each is copied and deleted once.
    addFreePbx({call, 7, "201", "0123", "ANSWERED"});
    addFreePbx({call, 45, "202", "0456", "NO ANSWER"});
    addFreePbx({call, 45, "202", "0456", "NO ANSWER"});

    SiteLinks& form = m_rig.start({site("914", "1", AsteriskDb), site("916", "2", FreePbxDb)}).form().siteLinks();
    form.tmrSockCheck->stop();
    form.Timer2->stop();
    form.tmrSockCheck_Timer();

    const QStringList asterisk = rows("914");
    ASSERT_EQ(asterisk.size(), 3);
    EXPECT_EQ(asterisk[0], " " + pad("12/03/2017 10:22:33", 22) + pad("45", 8) + pad("201", 30) + pad("01234567890", 30)
                               + pad("", 20) + pad("from-internal", 30) + pad("\"Bob\" <201>", 80) + pad("40", 22));
    EXPECT_EQ(asterisk[0].size(), 251);
    EXPECT_EQ(asterisk[0].mid(33, 4), "201 ");
    EXPECT_EQ(asterisk[0].mid(228, 3), "40 ");
    EXPECT_EQ(asterisk[1].mid(1, 19), "12/03/2017 10:23:33");
    EXPECT_EQ(asterisk[1].mid(95, 5), "ACC1 ");
    EXPECT_EQ(asterisk[2].mid(24, 4), "120 ");
    EXPECT_EQ(rows("916"), (QStringList{" 12/03/2017 10:22:3300:00:72012010123", " 12/03/2017 10:22:3300:00:452022020456",
                                        " 12/03/2017 10:22:3300:00:452022020456"}));
    EXPECT_EQ(cdrRows(AsteriskDb), 0);
    EXPECT_EQ(cdrRows(FreePbxDb), 0);

    // The full pass copies what came since.
    addFreePbx({call.addDays(1), 300, "205", "999", "ANSWERED"});
    while (form.fullPassCounter() < SiteLinks::kFullPassTicks - 1)
        form.Timer2_Timer();
    form.Timer2_Timer();
    EXPECT_EQ(rows("916").last(), " 13/03/2017 10:22:33300205205999");
    EXPECT_EQ(cdrRows(FreePbxDb), 0);
    EXPECT_EQ(rows("914").size(), 3);

    m_rig.stop();
    EXPECT_FALSE(debugLog().contains(adminPassword().toUtf8()));
}

TEST_P(CdrPollDb, UnreachableDatabasesLeaveCdrUntouched)
{
    const QString externalPassword = adminPassword();
    m_reg.setProductValue("SQLPass", "not-the-password");
    addAsterisk({QDateTime(QDate(2017, 3, 12), QTime(10, 0)), 45, "201", "100", "", "c", "", 40, "", "", "1"});
    addAsterisk({QDateTime(QDate(2017, 3, 12), QTime(10, 1)), 45, "201", "101", "", "c", "", 40, "", "", "2"});
    SiteLink missing = site("916", "1", "nosuchdb_h14");
    SiteLinks& form = m_rig.start({site("914", "1", AsteriskDb), missing}).form().siteLinks();
    form.tmrSockCheck->stop();
    form.tmrSockCheck_Timer();

    EXPECT_EQ(cdrRows(AsteriskDb), 2);
    EXPECT_TRUE(rows("914").isEmpty());
    m_rig.stop();
    const QByteArray log = debugLog();
    EXPECT_TRUE(log.contains("Call records of site 914 not copied: a call record cannot be stored")) << log.toStdString();
    EXPECT_TRUE(log.contains("Call records of site 916 not copied: the call-record database does not open"));
    EXPECT_FALSE(log.contains("Data Added!"));
    EXPECT_FALSE(log.contains(externalPassword.toUtf8()));
    EXPECT_FALSE(log.contains("not-the-password"));
}

INSTANTIATE_TEST_SUITE_P(Servers, CdrPollDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

TEST(CdrPoll, LinesOfTheLayouts)
{
    const auto columns = [](QMap<QString, QString> values) {
        return [values](const QString& name) -> std::optional<QString> {
            if (!values.contains(name))
                return std::nullopt;
            return values.value(name);
        };
    };
    // FreePBX: the duration led by "00:00:" under three characters; a "000" column where the row has one.
    EXPECT_EQ(CdrPoll::line("2", columns({{"start", "S"}, {"duration", "45"}, {"src", "1"}, {"dst", "2"}})), " S00:00:45112");
    EXPECT_EQ(CdrPoll::line("2", columns({{"start", "S"}, {"duration", "120"}, {"src", "1"}, {"dst", "2"}, {"000", "003"}})),
              " S12010031" "2");
    // Asterisk: a value longer than its width is kept whole.
    const QString longSrc(35, 'x');
    const QString line = CdrPoll::line("1", columns({{"src", longSrc}}));
    EXPECT_EQ(line.mid(33, 36), longSrc + ' ');
    EXPECT_EQ(line.size(), 256);
    EXPECT_EQ(CdrPoll::line("3", columns({{"src", "1"}})), "");
    EXPECT_EQ(CdrPoll::valueText(QVariant(QMetaType(QMetaType::QDateTime))), "");
    EXPECT_EQ(CdrPoll::valueText(12.5), "12.5");
    EXPECT_EQ(CdrPoll::valueText(QDateTime(QDate(2017, 3, 2), QTime(9, 5, 7))), "02/03/2017 09:05:07");
}

} // namespace
