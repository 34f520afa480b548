/*
 * Runs backup-and-restore round trips against each server type listed in
 * TestDatabase::ServerTypes. Each test puts rows in the shared test database, writes a file with
 * Backup::writeBackup, and reads it back with Backup::restore, comparing backedUpRows per table
 * before and after. SetUp opens the database and sets the backup tables aside with
 * KeptBackupTables; TearDown puts them back while a connection is still open. Hand-written files
 * check refusals within a group, line-length and unclosed-value limits, peak memory in a child
 * process, and a user key at the top of its type. Other tests check a full disk, a short write, an
 * unreadable path and characters the file's encoding cannot hold.
 */
#include "reports/backup/BackupWriter.h"
#include "reports/backup/Restore.h"
#include "reports/backup/RestoreParser.h"
#include "reports/backup/BackupTables.h"
#include "platform/Ansi.h"
#include "shared/SiteTable.h"
#include "support/CollectorRig.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/FileMode.h"
#include "support/FileSizeLimit.h"
#include "support/TempRegistry.h"
#include "support/TinyDisk.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace Reports;

// A backup and its restore on the real servers: every row comes back as it
// was, and lines that are not the writer's statements change nothing.
namespace {

// The start of a site line as the writer emits it; tests append the quoted values and the closing
// parenthesis.
const QString Site = QStringLiteral(
    "INSERT INTO tblsite(ID,Name,Email,Addy1,Addy2,Addy3,Addy4,Postcode,Area,VM,SwitchIP,SwitchPort,SwitchMapping,"
    "SystemCode) VALUES (");
const QString Ext = QStringLiteral("INSERT INTO tblextensions(ExtensionNo,Name) VALUES (");

class RestoreDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        // The server check comes first, before the directory, the database and the kept tables are
        // touched.
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        // The tables are set aside, then required to be empty, so every test starts with none of
        // the backed-up tables holding rows.
        ASSERT_TRUE(m_kept.keep());
        ASSERT_TRUE(KeptBackupTables::empty());
    }

    void TearDown() override
    {
        // If the database never opened there is nothing to put back.
        if (!DbConnection.isEmpty()) {
            EXPECT_TRUE(m_kept.putBack());
        }
        CloseDatabase();
    }

    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        // An ASSERT in a void helper returns only from the helper, so a failed statement marks the
        // test failed but does not stop it.
        ASSERT_TRUE(rs.execute(sql, binds)) << rs.lastError().toStdString() << " in " << sql.toStdString();
    }

    static int count(const QString& table)
    {
        Recordset rs(DbConnection);
        // A failed query gives −1, which no expected count matches.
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
        run(calls, {"05/03/2024", "09:15", "00:01:02", "2001", "003", "O'Neill's", "0113 ''496''", 1, 0, 1, 0, 0, "T01", "acc,\\1", "001"});
        // Trunk and Account are null text here; after the restore, the test for every row expects
        // Account to come back empty rather than null.
        run(calls, {"05/03/2024", "09:16", "00:00:00", "2002", "001", "\\\\server\\x", "£1.50, then ')'", 0, 1, 0, 1, 1, QVariant(), QVariant(), "002"});
        // Internal is a typed null integer, which is expected to stay null after the restore.
        run(calls, {"06/03/2024", "10:00", "01:00:00", "T01", "", "", "", QVariant(QMetaType::fromType<int>()), 0, 0, 0, 0, "", "", "001"});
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
        // Explicit UserIDs 4 and 42 make 42 the highest key restored, which the fresh-key check
        // later depends on.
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

    // The umask is permissive, yet the file must still come out with mode 0600, so the writer sets
    // the mode itself.
    ScopedUmask permissive(0022);
    const QString path = m_dir.filePath("all.ovb");
    const Backup::Outcome backup = Backup::writeBackup(path, Backup::Groups::all(), DbConnection);
    ASSERT_TRUE(backup.written) << backup.error.toStdString();
    EXPECT_TRUE(backup.lossy.isEmpty());
    EXPECT_EQ(fileMode(path), 0600);

    ASSERT_TRUE(KeptBackupTables::empty());
    const Backup::RestoreSummary summary = Backup::restore(path, Backup::Groups::all(), DbConnection);
    EXPECT_TRUE(summary.clean()) << summary.reasons.join("\n").toStdString() << summary.error.toStdString();
    // 13 rows are inserted but 14 lines are read, because the CR LF inside the site's address
    // splits its line into two.
    EXPECT_EQ(summary.inserted, 3 + 3 + 4 + 1 + 2);
    EXPECT_EQ(summary.lines, 3 + 3 + 4 + 2 + 2); // the site's address runs over two lines
    for (const Backup::Table& table : Backup::tables())
        EXPECT_EQ(backedUpRows(table), before.value(table.name)) << table.name.toStdString();

    // A NULL text comes back empty; a NULL number stays NULL.
    Recordset rs(DbConnection);
    // Ordering by Time puts the 09:16 row first (its Account was null) and the 10:00 row second
    // (its Internal was null).
    ASSERT_TRUE(rs.open("SELECT Account, Internal FROM tblphonedata WHERE Time = '09:16' OR Time = '10:00' "
                        "ORDER BY Time"));
    EXPECT_FALSE(rs.isNull("Account"));
    rs.moveNext();
    EXPECT_TRUE(rs.isNull("Internal"));

    // A user created afterwards gets a fresh key.
    run("INSERT INTO tblusers(Username, Password, Email, AccessType, GroupID) VALUES('N', 'N', 'N', 'N', 0)");
    ASSERT_TRUE(rs.open("SELECT UserID FROM tblusers WHERE Username = 'N'"));
    EXPECT_GT(rs.field("UserID").toInt(), 42);
}

// A backup restored onto the database it came from, twice: each group
// replaces what its tables hold, so every row is there once, as it was.
TEST_P(RestoreDb, RestoreOntoItsOwnSourceKeepsTheRows)
{
    seed();
    QMap<QString, QStringList> before;
    for (const Backup::Table& table : Backup::tables())
        before[table.name] = backedUpRows(table);
    const QString path = m_dir.filePath("own.ovb");
    ASSERT_TRUE(Backup::writeBackup(path, Backup::Groups::all(), DbConnection).written);
    // Restoring the same file twice must leave the rows exactly as before, with no duplicates,
    // because each group replaces what its tables hold.
    for (int round = 1; round <= 2; ++round) {
        const Backup::RestoreSummary summary = Backup::restore(path, Backup::Groups::all(), DbConnection);
        EXPECT_TRUE(summary.clean()) << summary.reasons.join("\n").toStdString();
        for (const Backup::Table& table : Backup::tables())
            EXPECT_EQ(backedUpRows(table), before.value(table.name)) << table.name.toStdString() << " round " << round;
    }
    // Only the call data ticked: the calls are replaced, the rest stays.
    run("DELETE FROM tblrawdata");
    // Only the first group is ticked: the 3 calls come back, while the deleted raw data stays
    // gone, so raw data belongs to another group.
    const Backup::RestoreSummary calls = Backup::restore(path, {true, false, false}, DbConnection);
    EXPECT_TRUE(calls.clean());
    EXPECT_EQ(calls.inserted, 3);
    EXPECT_EQ(count("tblphonedata"), 3);
    EXPECT_EQ(count("tblrawdata"), 0);
}

// Enough rows for several statements, with the values the format must carry
// in each: they come back as they were.
TEST_P(RestoreDb, ManyRowsComeBackAsTheyWere)
{
    // Two full batches plus 17 rows, so the restore has to send at least three statements.
    const int calls = Backup::RestoreBatchSize * 2 + 17;
    QStringList rows;
    QVariantList binds;
    const QString insert = "INSERT INTO tblphonedata(Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, "
                           "Internal, Error, Supervision, Speedcall, Forward, Trunk, Account, Site) VALUES ";
    for (int i = 0; i < calls; ++i) {
        rows << "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // Days cycle 1 to 28. Every third row has a null Internal and the others alternate 0 and
        // 1. Each row carries quotes, backslashes, "£", commas and braces.
        binds << QString("%1/03/2024").arg(1 + i % 28, 2, 10, QChar('0')) << "09:15"
              << "00:01:02"
              << QString::number(2000 + i) << "" << QString("O'Neill \\\\ \"%1\"").arg(i)
              << QString::fromUtf8("£%1,{x}").arg(i)
              << (i % 3 == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(i % 2)) << 0 << 1 << 0 << 0
              << "T01" << QVariant() << "001";
        // Rows go in 100 to a statement, with a final flush for the remainder.
        if (rows.size() == 100 || i == calls - 1) {
            run(insert + rows.join(", "), binds);
            rows.clear();
            binds.clear();
        }
    }
    for (int i = 0; i < 30; ++i)
        run("INSERT INTO tblrawdata(Data, SiteID) VALUES(?, ?)", {QString("row %1 it's \\\\ \"q\"\r\n").arg(i), "001"});
    const QStringList before = backedUpRows(*Backup::table("tblphonedata"));
    const QStringList rawBefore = backedUpRows(*Backup::table("tblrawdata"));
    const QString path = m_dir.filePath("many.ovb");
    ASSERT_TRUE(Backup::writeBackup(path, Backup::Groups::all(), DbConnection).written);
    ASSERT_TRUE(KeptBackupTables::empty());
    const Backup::RestoreSummary summary = Backup::restore(path, Backup::Groups::all(), DbConnection);
    EXPECT_TRUE(summary.clean()) << summary.reasons.join("\n").toStdString();
    EXPECT_EQ(summary.inserted, calls + 30);
    EXPECT_EQ(backedUpRows(*Backup::table("tblphonedata")), before);
    EXPECT_EQ(backedUpRows(*Backup::table("tblrawdata")), rawBefore);
}

// A line of a group that is refused, by the reader or by the server, leaves
// that group's tables as they were and is named; the other groups are
// restored.
TEST_P(RestoreDb, ARefusedLineKeepsItsGroupAsItWas)
{
    struct Case {
        const char* name;
        QStringList lines; // system options lines after the raw data line
        QString reason;    // the first reason, from its start
    };
    QStringList duplicateSites;
    for (int id = 1; id <= Backup::RestoreBatchSize + 20; ++id)
        duplicateSites << Site + QString("'%1','Site %1','','','','','','','','','','','','1')").arg(id == 100 ? 99 : id);
    const QList<Case> cases = {
        {"reader", {Ext + "'1','x'); DROP TABLE tblusers; --", Ext + "'2','Reception')"}, "line 2: text after"},
        {"number",
         {Ext + "'2','Reception')",
          "INSERT INTO tblusers(UserID,Username,Password,Email,AccessType,GroupID) VALUES ('x','a','b','c','d','0')"},
         "line 3: UserID is not a whole number"},
        {"server", duplicateSites, "line 101: the database refused the row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KeptBackupTables::empty());
        // The rows already present: after the refusal the user and the "Kept" extension must
        // remain, while the raw data group is still replaced by "new".
        run("INSERT INTO tblusers(UserID, Username, Password, Email, AccessType, GroupID) VALUES(5, 'a', 'b', 'c', 'd', 0)");
        run("INSERT INTO tblextensions(ExtensionNo, Name) VALUES('9', 'Kept')");
        run("INSERT INTO tblrawdata(Data, SiteID) VALUES('old', '001')");
        const QString path =
            writeFile("crafted.ovb", QStringList{"INSERT INTO tblrawdata(Data,SiteID) VALUES ('new','002')"} + c.lines);

        const Backup::RestoreSummary summary = Backup::restore(path, Backup::Groups::all(), DbConnection);
        EXPECT_FALSE(summary.clean());
        EXPECT_EQ(summary.keptGroups, QStringList{"System Options"});
        ASSERT_FALSE(summary.reasons.isEmpty());
        EXPECT_TRUE(summary.reasons.first().startsWith(c.reason)) << summary.reasons.first().toStdString();
        EXPECT_EQ(summary.refused, 1);
        // Only the raw data line is inserted. Although the rows before the refused line are valid,
        // no site is left, so the whole group is rolled back.
        EXPECT_EQ(summary.inserted, 1);
        EXPECT_EQ(count("tblusers"), 1);
        EXPECT_EQ(count("tblsite"), 0);
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open("SELECT Name FROM tblextensions"));
        EXPECT_EQ(rs.recordCount(), 1);
        EXPECT_EQ(rs.field("Name"), "Kept");
        ASSERT_TRUE(rs.open("SELECT Data, SiteID FROM tblrawdata"));
        EXPECT_EQ(rs.recordCount(), 1);
        EXPECT_EQ(rs.field("Data"), "new");
    }
}

// The file carries a site's first fourteen columns, not its external
// call-record database. A restored site keeps those four columns from the
// row with its ID, a site only the file has gets what the setup writes, and
// the collector, started afresh, still captures from the sites' PBXs.
TEST_P(RestoreDb, RestoredSitesKeepTheirExternalDatabaseAndAreCaptured)
{
    // The password a site gets when the file has none for it.
    m_reg.setProductValue("Default3PTPass", "plover");
    FakePbx pbxKept, pbxNew;
    ASSERT_TRUE(pbxKept.listen());
    ASSERT_TRUE(pbxNew.listen());
    const auto site = [](int id, quint16 port, const QString& ptDatabase, const QString& ptUser,
                         const QString& ptPass, const QString& ptName) {
        SiteRow row;
        row.ID = id;
        row.Name = QString("Site %1").arg(id);
        row.SwitchIP = "127.0.0.1";
        row.SwitchPort = QString::number(port);
        row.SwitchMapping = "Mitel 3300";
        row.SystemCode = "1";
        row.PTDatabase = ptDatabase;
        row.PTUser = ptUser;
        row.PTPass = ptPass;
        row.PTName = ptName;
        return row;
    };
    // Site 7 and site 9 have listening fake PBXs. Site 8 gets a free port with nothing on it, so
    // the collector cannot capture from it.
    const SiteRow connected = site(7, pbxKept.port(), "0", "root", "brindlow", "default");
    const SiteRow external = site(8, FakePbx::freePort(), "2", "cdr", "s3cret", "asteriskcdrdb");
    const SiteRow added = site(9, pbxNew.port(), "1", "other", "other", "other");
    SiteTable sites(DbConnection);
    for (const SiteRow& row : {connected, external, added})
        ASSERT_TRUE(sites.insert(row)) << sites.lastError().toStdString();
    const QString path = m_dir.filePath("sites.ovb");
    // Only the group holding the sites is written; site 9 is then deleted so that, at restore
    // time, only the file has it.
    ASSERT_TRUE(Backup::writeBackup(path, {false, false, true}, DbConnection).written);
    ASSERT_TRUE(sites.remove(9));

    const Backup::RestoreSummary summary = Backup::restore(path, {false, false, true}, DbConnection);
    ASSERT_TRUE(summary.clean()) << summary.reasons.join("\n").toStdString();
    QStringList restored;
    for (const SiteRow& row : sites.readAll().value_or(QList<SiteRow>{})) {
        restored << QStringList{QString::number(row.ID), row.Name, row.SwitchPort, row.PTDatabase, row.PTUser,
                                row.PTPass, row.PTName}
                        .join(" ");
    }
    // Sites 7 and 8 keep their four external-database columns from the existing rows; site 9 gets
    // "0 root plover default", with the password taken from the registry value set above.
    EXPECT_EQ(restored, (QStringList{"7 Site 7 " + connected.SwitchPort + " 0 root brindlow default", "8 Site 8 " + external.SwitchPort + " 2 cdr s3cret asteriskcdrdb", "9 Site 9 " + added.SwitchPort + " 0 root plover default"}));

    // The collector program reads the restored sites and connects to the two
    // without an external table.
    CollectorRig rig("");
    rig.configure(m_reg);
    QProcess collector;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANE_COLLECTOR_DIR", rig.folder());
    collector.setProcessEnvironment(env);
    collector.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    collector.start(ORVANE_BINARY_DIR "/collector/orvane_collector", {});
    ASSERT_TRUE(collector.waitForStarted());
    // If either PBX never connects, nothing is sent and stored stays false; the collector is still
    // terminated before the checks, so it does not outlive the test.
    const bool bothConnected = pbxKept.waitForConnection() && pbxNew.waitForConnection();
    if (bothConnected) {
        pbxKept.send({"K1 0800 ext201 00:01:05\n"});
        pbxNew.send({"N1 0801 ext202 00:00:09\n"});
    }
    const auto captured = [] {
        Recordset rs(DbConnection);
        QStringList rows;
        if (rs.open("SELECT SiteID, Data FROM tblrawdata ORDER BY SiteID")) {
            for (; !rs.eof(); rs.moveNext())
                rows << rs.field("SiteID") + " " + rs.field("Data");
        }
        return rows;
    };
    // Captured rows come back with the site ID zero-padded to three digits and with CR LF added to
    // the sent text.
    const QStringList expected{"007 K1 0800 ext201 00:01:05\r\n", "009 N1 0801 ext202 00:00:09\r\n"};
    const bool stored = bothConnected && waitUntil([&] { return captured() == expected; });
    collector.terminate();
    EXPECT_TRUE(collector.waitForFinished(10000));
    EXPECT_TRUE(bothConnected) << "the collector did not connect to every restored site's PBX";
    EXPECT_TRUE(stored);
    EXPECT_EQ(captured(), expected);
}

// A hundred raw lines each just under the longest line a restore reads: the
// restore, in a process of its own, commits them all in bounded memory.
TEST_P(RestoreDb, LongRawLinesAreRestoredInBoundedMemory)
{
    constexpr int Lines = 100;
    // ru_maxrss is reported in kilobytes, so this bound is 300 MB.
    constexpr long PeakBoundKb = 300 * 1024;
    const QByteArray head = "INSERT INTO tblrawdata(Data,SiteID) VALUES ('";
    const QByteArray tail = "','001')\r\n";
    QByteArray data;
    const QByteArray pattern = "0800 ext201 00:01:05 it''s \\ \"x\" ";
    // The pattern is repeated while one more copy still fits under MaxLineBytes less the head and
    // tail, so each whole line ends up just under the limit.
    while (data.size() + pattern.size() < Backup::MaxLineBytes - head.size() - tail.size())
        data += pattern;
    const QString path = m_dir.filePath("long.ovb");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < Lines; ++i)
            ASSERT_EQ(file.write(head + data + tail), head.size() + data.size() + tail.size());
    }
    // Each copy of the pattern holds one "''", which is stored as a single apostrophe, so the
    // stored length is the data length minus the number of "''" pairs.
    const qint64 stored = data.size() - data.count("''"); // '' is one apostrophe

    QProcess restore;
    restore.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The restore runs in a child process so that getrusage(RUSAGE_CHILDREN) can report its peak;
    // that value is the largest peak among the children this process has waited for.
    restore.start(ORVANE_TEST_RESTORE, {path});
    ASSERT_TRUE(restore.waitForStarted());
    ASSERT_TRUE(restore.waitForFinished(240000));
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_EQ(restore.exitCode(), 0);
    EXPECT_EQ(restore.readAllStandardOutput().trimmed(), QByteArray::number(Lines) + " restored, 0 refused");
    EXPECT_LT(usage.ru_maxrss, PeakBoundKb) << "peak resident size " << usage.ru_maxrss / 1024 << " MB";
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT COUNT(*), MIN(LENGTH(Data)), MAX(LENGTH(Data)) FROM tblrawdata"));
    EXPECT_EQ(rs.field(0).toInt(), Lines);
    // Every row has the same stored length, so the minimum and the maximum must both equal it.
    EXPECT_EQ(rs.field(1).toLongLong(), stored);
    EXPECT_EQ(rs.field(2).toLongLong(), stored);
    QFile::remove(path);
}

// PostgreSQL: a restored UserID at the top of its type leaves the sequence
// nowhere to go; the restore says so and keeps the accounts as they were.
TEST_P(RestoreDb, AUserKeyTheSequenceCannotPassIsReported)
{
    if (GetParam() != "3")
        GTEST_SKIP() << "a PostgreSQL sequence";
    run("INSERT INTO tblusers(UserID, Username, Password, Email, AccessType, GroupID) VALUES(5, 'a', 'b', 'c', 'd', 0)");
    const QString path = writeFile("top.ovb", {"INSERT INTO tblusers(UserID,Username,Password,Email,AccessType,GroupID) "
                                               "VALUES ('2147483647','top','p','e','a','0')"});
    const Backup::RestoreSummary summary = Backup::restore(path, Backup::Groups::all(), DbConnection);
    EXPECT_FALSE(summary.clean());
    EXPECT_EQ(summary.keptGroups, QStringList{"System Options"});
    ASSERT_EQ(summary.reasons.size(), 1);
    EXPECT_TRUE(summary.reasons.first().startsWith("the key of new accounts cannot be moved"))
        << summary.reasons.first().toStdString();
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT UserID FROM tblusers"));
    ASSERT_EQ(rs.recordCount(), 1);
    // Only the user already present remains: the group is kept as it was.
    EXPECT_EQ(rs.field("UserID").toInt(), 5);
}

// Files no backup writes: one line of 200 MB, and a value opened and never
// closed with many lines after it. Each ends with its refusal and line number
// (the long line is passed over, the open value read once).
TEST_P(RestoreDb, HostileFilesEndWithTheirRefusal)
{
    const QByteArray good = "INSERT INTO tblextensions(ExtensionNo,Name) VALUES ('1','Reception')\r\n";
    {
        QFile file(m_dir.filePath("long.ovb"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(good);
        file.write("INSERT INTO tblrawdata(Data,SiteID) VALUES ('");
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 200; ++i)
            file.write(block);
        file.write("','001')\r\n");
        file.write("INSERT INTO tblrawdata(Data,SiteID) VALUES ('after','001')\r\n");
    }
    {
        QFile file(m_dir.filePath("open.ovb"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(good);
        file.write("INSERT INTO tblrawdata(Data,SiteID) VALUES ('never closed\r\n");
        const QByteArray line = QByteArray(98, 'y') + "\r\n";
        QByteArray block;
        for (int i = 0; i < 10000; ++i)
            block += line;
        for (int i = 0; i < 50; ++i)
            file.write(block);
    }
    struct Case {
        const char* file;
        QString reason;
        qint64 lines;
    };
    // The long file counts 3 lines, because the reader passes over the long line and still counts
    // the line after it. The open file counts 2 + 500000 lines, read once to the end.
    for (const Case& c : {Case{"long.ovb", "line 2: the line is longer than any row", 3},
                          Case{"open.ovb", "line 2: a quoted value is not closed", 2 + 500000}}) {
        SCOPED_TRACE(c.file);
        const Backup::RestoreSummary summary =
            Backup::restore(m_dir.filePath(c.file), Backup::Groups::all(), DbConnection);
        EXPECT_TRUE(summary.fileRead);
        EXPECT_EQ(summary.lines, c.lines);
        EXPECT_EQ(summary.keptGroups, QStringList{"RAW Call Data"});
        ASSERT_FALSE(summary.reasons.isEmpty());
        EXPECT_TRUE(summary.reasons.first().startsWith(c.reason)) << summary.reasons.first().toStdString();
        // The refusal keeps the raw data group, so even the well-formed "after" line is not
        // inserted, while the extension group is restored.
        EXPECT_EQ(count("tblrawdata"), 0);
        EXPECT_EQ(count("tblextensions"), 1);
        QFile::remove(m_dir.filePath(c.file));
    }
}

// A backup onto a full disk says the system's reason, and leaves no file.
TEST_P(RestoreDb, AFullDiskIsNamedInTheBackupsMessage)
{
    const QString folder = m_dir.filePath("tiny");
    ASSERT_TRUE(QDir().mkpath(folder));
    TinyDisk disk(folder, 16);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    // 100 raw rows of 500 characters each, enough to fill the small mount.
    for (int i = 0; i < 100; ++i)
        run("INSERT INTO tblrawdata(Data, SiteID) VALUES(?, '001')", {QString(500, QChar('r'))});
    const Backup::Outcome backup = Backup::writeBackup(QDir(folder).filePath("full.ovb"), Backup::Groups::all(), DbConnection);
    EXPECT_FALSE(backup.written);
    EXPECT_TRUE(backup.error.endsWith("cannot be written: No space left on device")) << backup.error.toStdString();
    // The partly written file is removed, so the folder is left empty.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_P(RestoreDb, ABackupWhoseLastBytesFailIsNotWritten)
{
    run("INSERT INTO tblextensions(ExtensionNo, Name) VALUES(?, ?)", {"2001", "Reception"});
    const Backup::Groups extensions{false, false, true};
    const QString whole = m_dir.filePath("whole.ovb");
    ASSERT_TRUE(Backup::writeBackup(whole, extensions, DbConnection).written);
    const qint64 size = QFileInfo(whole).size();
    ASSERT_GT(size, 1);
    const QString path = m_dir.filePath("short.ovb");
    Backup::Outcome backup;
    {
        // The limit lets all but the last byte through, then the write fails with EFBIG; the scope
        // lifts the limit again before the checks.
        FileSizeLimit full(size - 1); // every byte but the last fits
        backup = Backup::writeBackup(path, extensions, DbConnection);
    }
    EXPECT_FALSE(backup.written);
    EXPECT_TRUE(backup.error.endsWith("cannot be written: File too large")) << backup.error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(RestoreDb, AFileThatCannotBeReadRestoresNothing)
{
    const Backup::RestoreSummary missing = Backup::restore(m_dir.filePath("none.ovb"), Backup::Groups::all(), DbConnection);
    EXPECT_FALSE(missing.fileRead);
    EXPECT_TRUE(missing.error.contains("none.ovb")) << missing.error.toStdString();
    // A directory path is not readable as a file either, and nothing is inserted.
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
    // Only the row with characters the file's encoding lacks is reported, by table and key; those
    // characters are written as "?", while "£" is written as a single byte.
    ASSERT_EQ(backup.lossy.size(), 1);
    EXPECT_EQ(backup.lossy.first().table, "tblextensions");
    EXPECT_EQ(backup.lossy.first().key, "2001");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "INSERT INTO tblextensions(ExtensionNo,Name) VALUES ('2001','?\xf3"
                              "d? office')\r\n"
                              "INSERT INTO tblextensions(ExtensionNo,Name) VALUES ('2002','\xa3 fine')\r\n");
}

// One instance runs per server type, each named by TestDatabase::serverName.
INSTANTIATE_TEST_SUITE_P(Servers, RestoreDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
