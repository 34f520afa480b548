#include "loaders/importer/ImportEvidence.h"
#include "loaders/importer/ImporterFolders.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/ServerSessions.h"
#include "support/CuttingRelay.h"
#include "support/FileTraceLog.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// What the importer relies on to know what it stored is on disk before the
// server's side of it can count: the take into Importing and the note of an
// import before its COMMIT; the stored mark, the archive move (or the append
// onto the archive's file of that name) and the imported mark before the
// import's evidence row is deleted. The program runs with the file-trace
// library preloaded; the relay records its statements in the same log.
namespace {

// The program's connections go through a relay at the server's port on
// another loopback address, which the registry's DBIP names.
constexpr const char* RelayAddress = "127.0.0.2";
const QString Site = QStringLiteral("9H9");
const QString Name = QStringLiteral("17-05-2024.csv");
const QByteArray Map = "[Values]\r\nDate=1\r\nTime=2\r\nDuration=3\r\nExtension=4\r\nNumRings=0\r\nOrigNum=0\r\n"
                       "DestNum=0\r\nInternal=5\r\nError=0\r\nSupervision=0\r\nSpeedcall=0\r\nForward=0\r\n"
                       "Trunk=0\r\nAccount=0\r\nSite=6\r\n";
const QByteArray Calls = "17/05/2024 09:30 00:02:10 2001 0 9H9\r\n17/05/2024 09:31 00:01:00 2002 0 9H9\r\n";

enum class Setup {
    InboxFile,        // a file in the inbox, archived once imported
    ArchiveHasName,   // the archive holds a file of that name: appended to it
    ArchiveCannotBe,  // Archive is no folder: the file is marked imported instead
    WriterHoldsFile,  // another program still writes the file: it waits, its stored bytes marked
    EarlierRunStored, // an earlier run's note, whose import the server holds: settled
};

// The steps that must come in this order (see FileTraceLog::inOrder): "@"
// stands for the importer's folder, "F" for the file's name.
struct SyncCase {
    const char* what;
    Setup setup;
    QList<QStringList> orders;
    int status;             // the program's exit status
    QStringList extensions; // of the calls stored
};

void PrintTo(const SyncCase& row, std::ostream* out)
{
    *out << row.what;
}

const QString Commit = QStringLiteral("statement COMMIT");
const QString Forget = QStringLiteral("statement DELETE FROM tblimportstores*");

const SyncCase Cases[] = {
    {"a file taken, imported and archived",
     Setup::InboxFile,
     {{"rename @/Inbox/F @/Importing/F", "fsync @/Importing", Commit},
      {"rename @/Inbox/F @/Importing/F", "fsync @/Inbox", Commit},
      {"fsync @/Importing/F.import.new", "rename @/Importing/F.import.new @/Importing/F.import", "fsync @/Importing",
       Commit},
      {"rename @/Importing/F @/Archive/F", "fsync @/Archive", Forget},
      {"rename @/Importing/F @/Archive/F", "fsync @/Importing", Forget}},
     0,
     {"2001", "2002"}},
    {"a file appended to the archive's file of its name",
     Setup::ArchiveHasName,
     {{"fsync @/Archive/F", "unlink @/Importing/F", "fsync @/Importing", Forget}},
     0,
     {"2001", "2002"}},
    {"a file marked imported where the archive cannot be made",
     Setup::ArchiveCannotBe,
     {{"rename @/Importing/F @/Importing/F.imported", "fsync @/Importing", Forget}},
     1,
     {"2001", "2002"}},
    {"a file a writer holds, its stored bytes marked",
     Setup::WriterHoldsFile,
     {{"fsync @/Importing/F.stored.new", "rename @/Importing/F.stored.new @/Importing/F.stored", "fsync @/Importing",
       Forget}},
     0,
     {"2001", "2002"}},
    {"an earlier run's import settled as stored",
     Setup::EarlierRunStored,
     {{"fsync @/Importing/F.stored.new", "rename @/Importing/F.stored.new @/Importing/F.stored", "fsync @/Importing",
       Forget}},
     0,
     {}},
};

class ImporterSyncOrderDb : public ::testing::TestWithParam<std::tuple<QString, SyncCase>> {
protected:
    QString dbType() const { return std::get<0>(GetParam()); }
    const SyncCase& row() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(dbType());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, dbType()));
        m_reg.setProductValue("Set", "A");
        m_reg.setProductValue("DBIP", RelayAddress);
        clean();
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        for (const char* sub : {"Importer/Inbox", "Importer/Importing"})
            ASSERT_TRUE(QDir(m_root).mkpath(sub));
        write("CSV.ini", Map);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/loaders/orvane_importer"), folder() + "/orvane_importer"));
    }

    void TearDown() override
    {
        if (DbConnection.isEmpty())
            return;
        clean();
        CloseDatabase();
    }

    void clean()
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.execute("DELETE FROM tblphonedata WHERE Site = ?", {Site})) << rs.lastError().toStdString();
    }

    QString folder() const { return m_root + "/Importer"; }

    void write(const QString& path, const QByteArray& text) const
    {
        QFile file(folder() + "/" + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(file.write(text), text.size());
    }

    // An import an earlier run noted beside the file in Importing, whose
    // evidence is on the server and whose session has ended.
    void noteStoredImport()
    {
        QString error;
        const QString ended = QStringLiteral("EndedSession");
        QString session;
        {
            DatabaseSettings settings = programDatabaseSettings();
            settings.host = QStringLiteral("127.0.0.1");
            ASSERT_TRUE(Database::openConnection(settings, ended, &error)) << error.toStdString();
            session = ServerSessions::sessionOf(ended).value_or(QString());
            Database::closeConnection(ended);
        }
        ASSERT_FALSE(session.isEmpty());
        const Importer::PendingImport import{Importer::ImportEvidence::newToken(), session, 0, Calls.size()};
        ASSERT_TRUE(Importer::ImportEvidence::write(DbConnection, import, Name, &error)) << error.toStdString();
        write("Importing/" + Name, Calls);
        ASSERT_TRUE(Importer::ImporterFolders::setPendingImport(folder() + "/Importing/" + Name, import, &error))
            << error.toStdString();
    }

    QStringList extensions() const
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT Extension FROM tblphonedata WHERE Site = ? ORDER BY ID", {Site}));
        QStringList values;
        for (; !rs.eof(); rs.moveNext())
            values << rs.field("Extension");
        return values;
    }

    TempRegistry m_reg;
    QTemporaryDir m_dir;
    QString m_root;
};

TEST_P(ImporterSyncOrderDb, WhatTheImporterReliesOnIsOnDiskBeforeTheServerCountsIt)
{
    QFile writer(folder() + "/Inbox/" + Name);
    switch (row().setup) {
    case Setup::InboxFile:
        write("Inbox/" + Name, Calls);
        break;
    case Setup::ArchiveHasName:
        write("Inbox/" + Name, Calls);
        ASSERT_TRUE(QDir(folder()).mkpath("Archive"));
        write("Archive/" + Name, "17/05/2024 08:00 00:00:10 1999 0 9H8\r\n");
        break;
    case Setup::ArchiveCannotBe:
        write("Inbox/" + Name, Calls);
        write("Archive", "not a folder");
        break;
    case Setup::WriterHoldsFile:
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        ASSERT_EQ(writer.write(Calls), Calls.size());
        break;
    case Setup::EarlierRunStored:
        noteStoredImport();
        break;
    }
    FileTraceLog log(m_root + "/trace.log", folder());
    CuttingRelay relay(dbType(), RelayAddress);
    ASSERT_NE(relay.port(), 0);
    relay.recordStatements(log.path());

    QProcess importer;
    importer.setProcessEnvironment(log.environment());
    importer.start(folder() + "/orvane_importer", {});
    ASSERT_TRUE(importer.waitForFinished(120000));
    EXPECT_EQ(importer.exitCode(), row().status) << importer.readAllStandardError().toStdString();

    for (const QStringList& order : row().orders) {
        QStringList steps;
        for (const QString& step : order)
            steps << QString(step).replace("/F", "/" + Name).replace("@", folder());
        EXPECT_TRUE(log.inOrder(steps));
    }
    EXPECT_EQ(extensions(), row().extensions);
}

INSTANTIATE_TEST_SUITE_P(Servers, ImporterSyncOrderDb,
                         ::testing::Combine(::testing::ValuesIn(TestDatabase::ServerTypes), ::testing::ValuesIn(Cases)));

} // namespace
