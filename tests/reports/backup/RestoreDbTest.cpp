#include "reports/backup/BackupWriter.h"
#include "reports/backup/Restore.h"
#include "reports/backup/BackupTables.h"
#include "platform/Ansi.h"
#include "support/FileMode.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A backup and its restore on the real servers: every row comes back as it
// was, and lines that are not the writer's statements change nothing.
namespace {

const QString Site = QStringLiteral(
    "INSERT INTO tblsite(ID,Name,Email,Addy1,Addy2,Addy3,Addy4,Postcode,Area,VM,SwitchIP,SwitchPort,SwitchMapping,"
    "SystemCode) VALUES (");
const QString Ext = QStringLiteral("INSERT INTO tblextensions(ExtensionNo,Name) VALUES (");

class RestoreDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        ASSERT_TRUE(m_kept.keep());
        ASSERT_TRUE(KeptBackupTables::empty());
    }

    void TearDown() override
    {
        if (!DbConnection.isEmpty()) {
            EXPECT_TRUE(m_kept.putBack());
        }
        CloseDatabase();
    }

    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute(sql, binds)) << rs.lastError().toStdString() << " in " << sql.toStdString();
    }

    static int count(const QString& table)
    {
        Recordset rs(DbConnection);
        return rs.open("SELECT COUNT(*) FROM " + table) ? rs.field(0).toInt() : -1;
    }

    QString writeFile(const QString& name, const QStringList& lines)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString& line : lines)
            file.write(Ansi::fromUnicode(line) + "\r\n");
        return path;
    }

    // Rows with what the format must carry: apostrophes, '', backslashes,
    // commas, "£", a CR LF inside a site address, NULLs; tblphonesystem empty.
    static void seed()
    {
        const QString calls = "INSERT INTO tblphonedata(Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, "
                              "Internal, Error, Supervision, Speedcall, Forward, Trunk, Account, Site) "
                              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        run(calls, {"05/03/2024", "09:15", "00:01:02", "2001", "003", "O'Neill's", "0113 ''496''", 1, 0, 1, 0, 0,
                    "T01", "acc,\\1", "001"});
        run(calls, {"05/03/2024", "09:16", "00:00:00", "2002", "001", "\\\\server\\x", "£1.50, then ')'", 0, 1, 0,
                    1, 1, QVariant(), QVariant(), "002"});
        run(calls, {"06/03/2024", "10:00", "01:00:00", "T01", "", "", "", QVariant(QMetaType::fromType<int>()),
                    0, 0, 0, 0, "", "", "001"});
        const QString raw = "INSERT INTO tblrawdata(Data, SiteID) VALUES(?, ?)";
        run(raw, {"05/03 09:15 it's 2001 \\ 0113,496\r\n", "001"});
        run(raw, {"A\rB\r\n\r\n", "002"});
        run(raw, {"no line end '' £", "001"});
        const QString ext = "INSERT INTO tblextensions(ExtensionNo, Name) VALUES(?, ?)";
        run(ext, {"2001", "O'Neill"});
        run(ext, {"2002", "''quoted''"});
        run(ext, {"2003", "C:\\Desk\\"});
        run(ext, {"2004", QVariant()});
        run("INSERT INTO tblsite(ID, Name, Email, Addy1, Addy2, Addy3, Addy4, Postcode, Area, VM, SwitchIP, "
            "SwitchPort, SwitchMapping, SystemCode) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {7, "St Mary's", "it@example.com", "1 King's Road\r\nLeeds", "Floor 2, East", QVariant(), "", "LS1 1AA",
             "0113", "8000", "10.0.0.9", "1752", "Mitel 3300", "1"});
        const QString user = "INSERT INTO tblusers(UserID, Username, Password, Email, AccessType, GroupID) "
                             "VALUES(?, ?, ?, ?, ?, ?)";
        run(user, {4, "A1B2C3", "D4E5", "", "F6", 0});
        run(user, {42, "0F0F", "1E1E", "2D2D", "3C3C", 3});
    }

    QTemporaryDir m_dir;
    TempRegistry m_reg;
    KeptBackupTables m_kept;
};

TEST_P(RestoreDb, EveryRowComesBackAsItWas)
{
    seed();
    QMap<QString, QStringList> before;
    for (const Backup::Table& table : Backup::tables())
        before[table.name] = backedUpRows(table);
    EXPECT_TRUE(before.value("tblphonesystem").isEmpty());

    ScopedUmask permissive(0022);
    const QString path = m_dir.filePath("all.ovb");
    const Backup::Outcome backup = Backup::writeBackup(path, Backup::Groups::all(), DbConnection);
    ASSERT_TRUE(backup.written) << backup.error.toStdString();
    EXPECT_TRUE(backup.lossy.isEmpty());
    EXPECT_EQ(fileMode(path), 0600);

    ASSERT_TRUE(KeptBackupTables::empty());
    const Backup::RestoreSummary summary = Backup::restore(path, Backup::Groups::all(), DbConnection);
    EXPECT_TRUE(summary.clean()) << summary.reasons.join("\n").toStdString() << summary.error.toStdString();
    EXPECT_EQ(summary.inserted, 3 + 3 + 4 + 1 + 2);
    EXPECT_EQ(summary.lines, 3 + 3 + 4 + 2 + 2);   // the site's address runs over two lines
    for (const Backup::Table& table : Backup::tables())
        EXPECT_EQ(backedUpRows(table), before.value(table.name)) << table.name.toStdString();

    // A NULL text comes back empty; a NULL number stays NULL.
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT Account, Internal FROM tblphonedata WHERE Time = '09:16' OR Time = '10:00' "
                        "ORDER BY Time"));
    EXPECT_FALSE(rs.isNull("Account"));
    rs.moveNext();
    EXPECT_TRUE(rs.isNull("Internal"));

    // A user created afterwards gets a fresh key.
    run("INSERT INTO tblusers(Username, Password, Email, AccessType, GroupID) VALUES('N', 'N', 'N', 'N', 0)");
    ASSERT_TRUE(rs.open("SELECT UserID FROM tblusers WHERE Username = 'N'"));
    EXPECT_GT(rs.field("UserID").toInt(), 42);

    // Restored again, with only the call data ticked: the calls are there twice.
    const Backup::RestoreSummary again = Backup::restore(path, {true, false, false}, DbConnection);
    EXPECT_TRUE(again.clean());
    EXPECT_EQ(again.inserted, 3);
    EXPECT_EQ(count("tblphonedata"), 6);
    EXPECT_EQ(count("tblrawdata"), 3);
}

TEST_P(RestoreDb, RefusedLinesChangeNothingAndTheRestGoesIn)
{
    run("INSERT INTO tblusers(UserID, Username, Password, Email, AccessType, GroupID) VALUES(5, 'a', 'b', 'c', 'd', 0)");
    QStringList lines;
    lines << Ext + "'1','x'); DROP TABLE tblusers; --"                    // text after ")"
          << "INSERT INTO tblusers(UserID,Username,Password,Email,AccessType,GroupID) VALUES ('6','a','b','c','d','0','x')"
          << Ext + "'2','Reception') DELETE FROM tblusers"
          << Ext + "'3')"
          << "INSERT INTO tblusers(UserID,Username,Password,Email,AccessType,GroupID) VALUES ('x','a','b','c','d','0')";
    // Enough sites for two batches, one of them holding a key twice: only that line is lost.
    for (int id = 1; id <= Backup::RestoreBatchSize + 20; ++id)
        lines << Site + QString("'%1','Site %1','','','','','','','','','','','','1')").arg(id == 100 ? 99 : id);
    lines << Ext + "'4','O'Neill')";
    const QString path = writeFile("crafted.ovb", lines);

    const Backup::RestoreSummary summary = Backup::restore(path, Backup::Groups::all(), DbConnection);
    EXPECT_TRUE(summary.fileRead);
    EXPECT_EQ(summary.refused, 6);
    EXPECT_EQ(summary.inserted, Backup::RestoreBatchSize + 20 - 1 + 1);
    ASSERT_GE(summary.reasons.size(), 5);
    EXPECT_TRUE(summary.reasons.at(0).startsWith("line 1: text after")) << summary.reasons.at(0).toStdString();
    EXPECT_TRUE(summary.reasons.at(4).startsWith("line 5: UserID is not a whole number"))
        << summary.reasons.at(4).toStdString();
    EXPECT_EQ(count("tblusers"), 1);
    EXPECT_EQ(count("tblsite"), Backup::RestoreBatchSize + 19);
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT Name FROM tblextensions"));
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field("Name"), "O'Neill");
}

TEST_P(RestoreDb, AFileThatCannotBeReadRestoresNothing)
{
    const Backup::RestoreSummary missing = Backup::restore(m_dir.filePath("none.ovb"), Backup::Groups::all(), DbConnection);
    EXPECT_FALSE(missing.fileRead);
    EXPECT_TRUE(missing.error.contains("none.ovb")) << missing.error.toStdString();
    const Backup::RestoreSummary folder = Backup::restore(m_dir.path(), Backup::Groups::all(), DbConnection);
    EXPECT_FALSE(folder.fileRead);
    EXPECT_EQ(folder.inserted, 0);
}

TEST_P(RestoreDb, ValuesTheFileCannotHoldAreNamed)
{
    run("INSERT INTO tblextensions(ExtensionNo, Name) VALUES(?, ?)", {"2001", QString::fromUtf8("Łódź office")});
    run("INSERT INTO tblextensions(ExtensionNo, Name) VALUES(?, ?)", {"2002", QString::fromUtf8("£ fine")});
    const QString path = m_dir.filePath("lossy.ovb");
    const Backup::Outcome backup = Backup::writeBackup(path, {false, false, true}, DbConnection);
    ASSERT_TRUE(backup.written);
    ASSERT_EQ(backup.lossy.size(), 1);
    EXPECT_EQ(backup.lossy.first().table, "tblextensions");
    EXPECT_EQ(backup.lossy.first().key, "2001");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "INSERT INTO tblextensions(ExtensionNo,Name) VALUES ('2001','?\xf3" "d? office')\r\n"
                              "INSERT INTO tblextensions(ExtensionNo,Name) VALUES ('2002','\xa3 fine')\r\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, RestoreDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
