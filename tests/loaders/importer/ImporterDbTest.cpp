#include "loaders/CallStore.h"
#include "loaders/ServiceStartup.h"
#include "loaders/importer/CsvImporter.h"
#include "shared/ConnectionString.h"
#include "shared/Recordset.h"
#include "shared/RunLock.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/OpeningStatements.h"
#include "support/ServerStatistics.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Importer;
using namespace Loaders;

namespace {

// Every line of these tests carries the site "9H9", so the test touches only
// its own rows of the shared tables.
const QString Site = QStringLiteral("9H9");
const QByteArray Map = "[Values]\r\nDate=1\r\nTime=2\r\nDuration=3\r\nExtension=4\r\nNumRings=0\r\nOrigNum=0\r\n"
                       "DestNum=0\r\nInternal=5\r\nError=0\r\nSupervision=0\r\nSpeedcall=0\r\nForward=0\r\n"
                       "Trunk=0\r\nAccount=0\r\nSite=6\r\n";

QByteArray call(const char* extension, const char* internal = "0")
{
    return QByteArray("17/05/2024 09:30 00:02:10 ") + extension + ' ' + internal + " 9H9\r\n";
}

class ImporterDbTest : public testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clean();
        ASSERT_TRUE(QDir(m_root.path()).mkpath("Importer/Inbox"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("Importer/Archive"));
        writeMap(Map);
    }
    void TearDown() override
    {
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }
    void clean()
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.execute("DELETE FROM tblphonedata WHERE Site = ?", {Site})) << rs.lastError().toStdString();
        EXPECT_TRUE(rs.execute("DELETE FROM tblbaddata WHERE Data LIKE ?", {"%" + Site + "%"}));
    }

    QString folder() const { return m_root.filePath("Importer"); }
    void write(const QString& path, const QByteArray& text)
    {
        QFile file(QDir(folder()).filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(text);
    }
    void writeMap(const QByteArray& text)
    {
        QFile::remove(QDir(folder()).filePath("CSV.ini"));
        write("CSV.ini", text);
    }
    QByteArray read(const QString& path) const
    {
        QFile file(QDir(folder()).filePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList files(const QString& sub) const { return QDir(QDir(folder()).filePath(sub)).entryList(QDir::Files); }

    // The built program in the importer's folder, which is then its own folder.
    QString program()
    {
        const QString copy = QDir(folder()).filePath("orvane_importer");
        if (!QFile::exists(copy)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/loaders/orvane_importer"), copy));
        }
        return copy;
    }

    ImportOutcome run()
    {
        return CsvImporter(folder(), ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass)).run();
    }
    // The extensions of this test's call records in the order they were stored.
    QStringList extensions()
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT * FROM tblphonedata WHERE Site = ? ORDER BY ID", {Site}));
        QStringList values;
        for (; !rs.eof(); rs.moveNext())
            values.append(rs.field("Extension"));
        return values;
    }
    QStringList rejected()
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT * FROM tblbaddata WHERE Data LIKE ?", {"%" + Site + "%"}));
        QStringList values;
        for (; !rs.eof(); rs.moveNext())
            values.append(rs.field("Data"));
        values.sort();
        return values;
    }

    TempRegistry m_reg;
    QTemporaryDir m_root;
};

// Stands for a database that refuses one call record (extension 666). Every
// line is written as it comes, so the rows before the refused one are in the
// database, inside the file's transaction, when it is refused.
class RefusingImporter : public CsvImporter {
public:
    RefusingImporter(const QString& folder, const QString& connectionString)
        : CsvImporter(folder, connectionString)
    {
        setRowsPerWrite(1);
    }

protected:
    bool storeCall(CallStore& store, const CallRecord& record, QString* error) override
    {
        if (record.Extension == QLatin1String("666")) {
            *error = QStringLiteral("refused");
            return false;
        }
        return CsvImporter::storeCall(store, record, error);
    }
};

TEST_P(ImporterDbTest, TheExampleCallWithDefaultsForEveryOtherField)
{
    writeMap("[Values]\r\nDate=1\r\nTime=2\r\nDuration=3\r\nExtension=0\r\nNumRings=0\r\nOrigNum=0\r\n"
             "DestNum=0\r\nInternal=0\r\nError=0\r\nSupervision=0\r\nSpeedcall=0\r\nForward=0\r\n"
             "Trunk=0\r\nAccount=0\r\nSite=0\r\n");
    write("Inbox/17-05-2024.csv", "17/05/2024 09:30 00:02:10\r\n");
    const QString where = "FROM tblphonedata WHERE Site = ? AND Duration = ? AND Extension = ? AND OrigNum = ? "
                          "AND DestNum = ? AND Account = ?";
    const QVariantList marker = {"001", "00:02:10", "0000", "00000000000", "00000000000", "0000"};
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.execute("DELETE " + where, marker));

    const ImportOutcome outcome = run();
    EXPECT_TRUE(outcome.ok) << outcome.errors.join("\n").toStdString();
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(rs.open("SELECT * " + where, marker));
    ASSERT_EQ(rs.recordCount(), 1);
    const std::pair<const char*, const char*> expected[] = {
        {"Date", "17/05/2024"}, {"Time", "09:30"}, {"Duration", "00:02:10"}, {"Extension", "0000"}, {"NumRings", "000"}, {"OrigNum", "00000000000"}, {"DestNum", "00000000000"}, {"Internal", "0"}, {"Error", "0"}, {"Supervision", "0"}, {"Speedcall", "0"}, {"Forward", "0"}, {"Trunk", "0"}, {"Account", "0000"}, {"Site", "001"}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(rs.field(column).toStdString(), value) << column;
    EXPECT_TRUE(rs.execute("DELETE " + where, marker));

    EXPECT_EQ(files("Inbox"), QStringList());
    EXPECT_EQ(read("Archive/17-05-2024.csv"), "17/05/2024 09:30 00:02:10\r\n");
    EXPECT_EQ(files("Importing"), QStringList());
}

// A run that adds more than a tenth of the calls leaves the server's
// statistics counting them, analysed as the programs' login.
TEST_P(ImporterDbTest, AnalysesTheCallsItAddedToAMuchLargerTable)
{
    Recordset count(DbConnection);
    ASSERT_TRUE(count.open("SELECT COUNT(*) FROM tblphonedata"));
    const qint64 before = count.field(0).toLongLong();
    QString error;
    ASSERT_TRUE(ServerStatistics::analyse(GetParam(), "tblphonedata", &error)) << error.toStdString();
    const int lines = int(qMax<qint64>(300, before / 5));
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += call("2001");
    write("Inbox/calls.csv", text);

    const ImportOutcome outcome = run();
    ASSERT_TRUE(outcome.ok) << outcome.errors.join("; ").toStdString();
    ASSERT_EQ(outcome.calls, lines);
    EXPECT_EQ(ServerStatistics::rows(GetParam(), "tblphonedata", &error), before + lines) << error.toStdString();
}

TEST_P(ImporterDbTest, FilesLoadInNameOrderSkippingBlankLinesAndRejectingBadOnes)
{
    write("Inbox/31-05-2024.csv", call("311"));
    write("Inbox/01-06-2024.csv", call("011") + "\r\n   \r\n"
                                                "17/05/2024 09:30 00:02:10 012 x 9H9\r\n" // a flag that is no number
                                                "17/05/2024 9H9\r\n"                      // fields missing
                                                "01/01/2000 00:00 00:00:00 013 0 9H9\r\n" // no call in it
              + call("014") + "17/05/2024 09:30 00:02:10 015 1 9H9");
    write("Inbox/notes.txt", call("999"));

    const ImportOutcome outcome = run();
    EXPECT_TRUE(outcome.ok) << outcome.errors.join("\n").toStdString();
    EXPECT_TRUE(outcome.reachedEnd);
    EXPECT_EQ(outcome.files, 2);
    EXPECT_EQ(outcome.calls, 4);
    EXPECT_EQ(outcome.rejected, 3);
    EXPECT_EQ(extensions(), QStringList({"011", "014", "015", "311"}));
    EXPECT_EQ(rejected(), QStringList({"01/01/2000,00:00,00:00:00,013,0,9H9", "17/05/2024,09:30,00:02:10,012,x,9H9", "17/05/2024,9H9"}));
    EXPECT_EQ(files("Inbox"), QStringList({"notes.txt"}));
    EXPECT_EQ(files("Archive"), QStringList({"01-06-2024.csv", "31-05-2024.csv"}));
}

TEST_P(ImporterDbTest, AFileThatFailsIsSetAsideWholeAndTheNextStillLoads)
{
    write("Inbox/01-06-2024.csv", call("101") + call("666"));
    write("Inbox/02-06-2024.csv", call("201"));
    const ImportOutcome outcome =
        RefusingImporter(folder(), ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass)).run();
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.reachedEnd);
    EXPECT_TRUE(outcome.errors.join("\n").contains("01-06-2024.csv")) << outcome.errors.join("\n").toStdString();
    EXPECT_EQ(extensions(), QStringList({"201"}));
    EXPECT_EQ(read("Failed/01-06-2024.csv"), call("101") + call("666"));
    EXPECT_EQ(files("Archive"), QStringList({"02-06-2024.csv"}));

    // The next run does not read the failed file again.
    EXPECT_TRUE(run().ok);
    EXPECT_EQ(extensions(), QStringList({"201"}));
}

TEST_P(ImporterDbTest, ARerunStoresNothingTwice)
{
    write("Inbox/01-06-2024.csv", call("101"));
    ASSERT_TRUE(run().ok);
    // An interrupted run left a taken file; the collector has started the
    // day's file again after it was taken.
    write("Importing/02-06-2024.csv", call("201"));
    write("Inbox/01-06-2024.csv", call("102"));

    for (int pass = 0; pass < 2; ++pass) {
        const ImportOutcome outcome = run();
        EXPECT_TRUE(outcome.ok) << outcome.errors.join("\n").toStdString();
        EXPECT_EQ(extensions(), QStringList({"101", "201", "102"})) << "pass " << pass;
    }
    EXPECT_EQ(read("Archive/01-06-2024.csv"), call("101") + call("102"));
    EXPECT_EQ(read("Archive/02-06-2024.csv"), call("201"));
    EXPECT_EQ(files("Importing"), QStringList());
}

TEST_P(ImporterDbTest, WithoutAMapOrADatabaseNothingIsTaken)
{
    struct Row {
        const char* what;
        QByteArray map;
        QString password;
        const char* inError;
    };
    const Row rows[] = {
        {"map", QByteArray(Map).replace("Internal=5", "Internal=x"), SQLPass, "CSV.ini"},
        {"login", Map, "not-the-password", "connect"},
    };
    write("Inbox/01-06-2024.csv", call("101"));
    for (const Row& row : rows) {
        writeMap(row.map);
        const ImportOutcome outcome =
            CsvImporter(folder(), ConnectionString::forProduct(DBType, DBIP, SQLUser, row.password)).run();
        EXPECT_FALSE(outcome.ok) << row.what;
        EXPECT_TRUE(outcome.errors.join("\n").contains(row.inError)) << outcome.errors.join("\n").toStdString();
        EXPECT_EQ(files("Inbox"), QStringList({"01-06-2024.csv"})) << row.what;
        EXPECT_EQ(extensions(), QStringList()) << row.what;
    }
}

// The whole run as the program makes it: start-up, then the import.
TEST_P(ImporterDbTest, TheRunEndsAtOnceWhenSwitchedOffAndFailsVisibly)
{
    struct Row {
        const char* importer;
        QByteArray map;
        int status;
        QStringList stored;
    };
    const Row rows[] = {
        {"0", Map, 0, {}},
        {"1", QByteArray(Map).replace("Site=6", "Site=-6"), 1, {}},
        {"", Map, 0, {"101"}},
    };
    m_reg.setProductValue("Set", "A");
    m_reg.setProductValue("DebugLogging", "1");
    for (const Row& row : rows) {
        QFile::remove(QDir(folder()).filePath(DebugLog::FileName));
        QFile::remove(QDir(folder()).filePath("Inbox/01-06-2024.csv"));
        writeMap(row.map);
        write("Inbox/01-06-2024.csv", call("101"));
        m_reg.setProductValue("Importer", row.importer);

        EXPECT_EQ(runLoader(importerProgram(), folder(), ImportCsvFiles), row.status) << row.importer;
        EXPECT_EQ(extensions(), row.stored) << row.importer;
        EXPECT_EQ(QFile::exists(QDir(folder()).filePath(DebugLog::FileName)), QByteArray(row.importer) != "0");
        if (QByteArray(row.importer) != "0") {
            EXPECT_TRUE(read(DebugLog::FileName).contains("Using Importer\r\n"));
        }
        clean();
    }
    EXPECT_EQ(m_reg.productValue("Version", "Importer"), LoaderVersion);
}

// The program itself, run from an installation folder: its exit status tells
// whether the run failed.
TEST_P(ImporterDbTest, TheProgramExitsNonZeroWhenTheRunFailed)
{
    const QString imported = program();
    m_reg.setProductValue("Set", "A");

    struct Row {
        QByteArray map;
        int status;
        QStringList stored;
    };
    const Row rows[] = {
        {QByteArray(Map).replace("Date=1", "Date=one"), 1, {}},
        {Map, 0, {"101"}},
    };
    write("Inbox/01-06-2024.csv", call("101"));
    for (const Row& row : rows) {
        writeMap(row.map);
        QProcess process;
        process.start(imported, {});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), row.status) << process.readAllStandardError().toStdString();
        EXPECT_EQ(extensions(), row.stored);
    }
}

// A run that finds another one holding the run lock leaves every file where
// it is and says why.
TEST_P(ImporterDbTest, ASecondRunTouchesNothingWhileTheFirstHoldsTheLock)
{
    m_reg.setProductValue("Set", "A");
    m_reg.setProductValue("DebugLogging", "1");
    write("Inbox/01-06-2024.csv", call("101"));
    ASSERT_TRUE(QDir(folder()).mkpath("Importing"));
    write("Importing/31-05-2024.csv", call("311"));
    RunLock first;
    ASSERT_EQ(first.take(importerProgram().taskName, ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass)),
              RunLock::Result::Taken)
        << first.error().toStdString();

    QProcess second;
    second.start(program(), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), int(RunResult::AlreadyRunning));
    EXPECT_TRUE(second.readAllStandardError().contains("in progress"));
    EXPECT_TRUE(read(DebugLog::FileName).contains("in progress"));
    EXPECT_EQ(extensions(), QStringList());
    EXPECT_EQ(files("Inbox"), QStringList({"01-06-2024.csv"}));
    EXPECT_EQ(files("Importing"), QStringList({"31-05-2024.csv"}));
    EXPECT_EQ(files("Archive"), QStringList());

    first.release();
    QProcess next;
    next.start(program(), {});
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), int(RunResult::Done)) << next.readAllStandardError().toStdString();
    EXPECT_EQ(extensions(), QStringList({"311", "101"}));
}

// Two importers started together (the second one used to take the file the
// first was importing as left over by a crash): every line is stored once.
TEST_P(ImporterDbTest, TwoImportersStartedTogetherStoreEveryLineOnce)
{
    m_reg.setProductValue("Set", "A");
    const int fileCount = 20;
    const int linesPerFile = 100;
    for (int f = 0; f < fileCount; ++f) {
        QByteArray text;
        for (int l = 0; l < linesPerFile; ++l)
            text += call(QByteArray::number(1000 + f).constData());
        write(QStringLiteral("Inbox/%1-05-2024.csv").arg(f + 1, 2, 10, QLatin1Char('0')), text);
    }
    QProcess runs[2];
    for (QProcess& run : runs)
        run.start(program(), {});
    for (QProcess& run : runs) {
        ASSERT_TRUE(run.waitForFinished(120000));
        EXPECT_TRUE(run.exitCode() == int(RunResult::Done) || run.exitCode() == int(RunResult::AlreadyRunning))
            << run.exitCode() << run.readAllStandardError().toStdString();
    }
    const QStringList stored = extensions();
    EXPECT_EQ(stored.size(), fileCount * linesPerFile);
    for (int f = 0; f < fileCount; ++f)
        EXPECT_EQ(stored.count(QString::number(1000 + f)), linesPerFile) << f;
    EXPECT_EQ(files("Archive").size(), fileCount);
    EXPECT_EQ(files("Inbox"), QStringList());
    EXPECT_EQ(files("Importing"), QStringList());
}

// A program that appends to the day's file without the collector's lock and
// keeps it open while the importer runs: its lines after the importer's read
// are not lost in Archive, and none is stored twice.
TEST_P(ImporterDbTest, AFileAWriterStillHoldsWaitsAndItsLinesAreStoredOnce)
{
    QFile writer(QDir(folder()).filePath("Inbox/17-05-2024.csv"));
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    // The last line is still being written when the importer runs.
    writer.write(call("101") + call("102") + "17/05/2024 09:30 00:02:10 10");
    ImportOutcome outcome = run();
    EXPECT_TRUE(outcome.ok) << outcome.errors.join("\n").toStdString();
    EXPECT_TRUE(outcome.notes.join("\n").contains("17-05-2024.csv")) << outcome.notes.join("\n").toStdString();
    EXPECT_EQ(extensions(), QStringList({"101", "102"}));

    writer.write("3 0 9H9\r\n" + call("104"));
    outcome = run();
    EXPECT_EQ(extensions(), QStringList({"101", "102", "103", "104"}));
    writer.write(call("105") + "17/05/2024 09:30 00:02:10 106 0 9H9");
    writer.close();

    outcome = run();
    EXPECT_TRUE(outcome.ok) << outcome.errors.join("\n").toStdString();
    EXPECT_TRUE(outcome.notes.isEmpty()) << outcome.notes.join("\n").toStdString();
    EXPECT_EQ(extensions(), QStringList({"101", "102", "103", "104", "105", "106"}));
    EXPECT_EQ(files("Importing"), QStringList());
    EXPECT_EQ(read("Archive/17-05-2024.csv"), call("101") + call("102") + call("103") + call("104") + call("105") + "17/05/2024 09:30 00:02:10 106 0 9H9");
    EXPECT_TRUE(run().ok);
    EXPECT_EQ(extensions().size(), 6);
}

// Line ends as the collector frames them (CR LF, LF or a lone CR), a NUL
// inside a field dropped, and a file name that is not UTF-8.
TEST_P(ImporterDbTest, LinesEndAtALoneCrNulsAreDroppedAndAnyFileNameIsRead)
{
    const QByteArray withNul = call("1x03").replace('x', '\0');
    write("Inbox/01-06-2024.csv", call("101").replace("\r\n", "\r") + call("102").replace("\r\n", "\n") + withNul + call("104").replace("\r\n", "\r") + call("105").chopped(2));
    const QByteArray name = QFile::encodeName(QDir(folder()).filePath("Inbox")) + "/02-06-caf\xe9.csv";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray text = call("201");
    ASSERT_EQ(::write(fd, text.constData(), text.size()), text.size());
    ::close(fd);

    const ImportOutcome outcome = run();
    EXPECT_TRUE(outcome.ok) << outcome.errors.join("\n").toStdString();
    EXPECT_EQ(extensions(), QStringList({"101", "102", "103", "104", "105", "201"}));
    EXPECT_EQ(rejected(), QStringList());
    EXPECT_EQ(files("Inbox"), QStringList());
    EXPECT_EQ(files("Archive"), QStringList({"01-06-2024.csv", QStringLiteral("02-06-caf\u00e9.csv")}));
}

INSTANTIATE_TEST_SUITE_P(Servers, ImporterDbTest, testing::ValuesIn(TestDatabase::ServerTypes));

// The program's connections go through a relay at the server's port on
// another loopback address, which the registry's DBIP names.
class ImporterCutDbTest : public ImporterDbTest {
protected:
    static constexpr int kCalls = 50;

    void SetUp() override
    {
        ImporterDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_reg.setProductValue("Set", "A");
        m_reg.setProductValue("DBIP", RelayAddress);
    }

    struct Run {
        int status = -1;
        QString text;
    };
    // The program once, as its daily task starts it.
    Run runProgram()
    {
        QProcess process;
        process.start(program(), {});
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
    }
    // The program started while the relay holds the answer it waits for,
    // ended (SIGKILL) once the answer is held.
    void killWhileHeld(const CuttingRelay& relay)
    {
        QProcess process;
        process.start(program(), {});
        EXPECT_TRUE(waitUntil([&] { return relay.cuts() == 1 || process.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        process.kill();
        EXPECT_TRUE(process.waitForFinished(60000));
    }
    // The daily run after a cut or a held answer: it ends well, each call of
    // the file is stored once and the file is in Archive (then removed).
    void expectTheNextRunStoresEachCallOnce()
    {
        const Run daily = runProgram();
        EXPECT_EQ(daily.status, 0) << daily.text.toStdString();
        EXPECT_EQ(storedSorted(), extensionsOf(kCalls));
        EXPECT_EQ(files("Archive"), QStringList({"17-05-2024.csv"}));
        EXPECT_EQ(files("Importing"), QStringList());
        QFile::remove(QDir(folder()).filePath("Archive/17-05-2024.csv"));
    }
    // The calls 1000 to 1000 + count - 1, one a line.
    static QByteArray calls(int from, int count)
    {
        QByteArray text;
        for (int i = from; i < from + count; ++i)
            text += call(QByteArray::number(1000 + i).constData());
        return text;
    }
    static QStringList extensionsOf(int count)
    {
        QStringList values;
        for (int i = 0; i < count; ++i)
            values.append(QString::number(1000 + i));
        return values;
    }
    QStringList storedSorted()
    {
        QStringList values = extensions();
        values.sort();
        return values;
    }

    static constexpr const char* RelayAddress = "127.0.0.2";
    ImporterFolders m_folders{folder()};
};

// Where the cut comes, and what the first run can know: the COMMIT's answer
// lost or cut off is settled on a new connection by the file's evidence.
struct CutPoint {
    const char* what;
    CuttingRelay::Cut cut;
    QByteArray statement;
    int status; // of the run whose connection is cut
};

const CutPoint CutPoints[] = {
    {"before the COMMIT", CuttingRelay::Cut::BeforeStatement, "COMMIT", 1},
    {"the COMMIT's answer lost", CuttingRelay::Cut::AnswerLost, "COMMIT", 0},
    {"after the COMMIT's answer, before its confirmation", CuttingRelay::Cut::AfterAnswer, "COMMIT", 0},
    {"the confirmation's answer lost", CuttingRelay::Cut::AnswerLost, "SELECT 1", 0},
    {"the evidence's removal's answer lost", CuttingRelay::Cut::AnswerLost, "DELETE FROM tblimportstores", 0},
};

// Wherever the connection is cut around the COMMIT of a file of 50 calls,
// the daily run that follows leaves each call stored once and the file in
// Archive.
TEST_P(ImporterCutDbTest, EachCallOnceWhereverTheCommitsConnectionIsCut)
{
    for (const CutPoint& c : CutPoints) {
        SCOPED_TRACE(c.what);
        clean();
        CuttingRelay relay(GetParam(), RelayAddress);
        relay.arm(c.cut, c.statement, 1);
        write("Inbox/17-05-2024.csv", calls(0, kCalls));
        const Run cut = runProgram();
        EXPECT_EQ(relay.cuts(), 1);
        EXPECT_EQ(cut.status, c.status) << cut.text.toStdString();
        if (c.status == 0) {
            EXPECT_FALSE(cut.text.contains("Cannot store")) << cut.text.toStdString();
        }

        expectTheNextRunStoresEachCallOnce();
    }
}

// The server commits a file's calls but its answer is held back, on a
// connection that stays open (a stuck server, a network dropping packets):
// the run is ended meanwhile, or gives up after its limit on silence and ends
// saying which server did not answer what. The daily run that follows finds
// the calls stored: each once, the file in Archive.
TEST_P(ImporterCutDbTest, EachCallOnceWhenTheCommitsAnswerIsHeld)
{
    m_reg.setProductValue("DebugLogging", "1");
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "the run killed" : "the run gives the answer up");
        clean();
        m_reg.setProductValue("AnswerLimit", killed ? "" : "3");
        CuttingRelay relay(GetParam(), RelayAddress);
        relay.arm(CuttingRelay::Cut::AnswerHeld, "COMMIT", 1);
        write("Inbox/17-05-2024.csv", calls(0, kCalls));
        if (killed) {
            killWhileHeld(relay);
        } else {
            const Run held = runProgram();
            EXPECT_EQ(relay.cuts(), 1);
            EXPECT_EQ(held.status, int(RunResult::Failed)) << held.text.toStdString();
            const QString message = QStringLiteral("The database server %1 did not answer the COMMIT of the import "
                                                   "of 17-05-2024.csv within 3 seconds.")
                                        .arg(RelayAddress);
            EXPECT_TRUE(held.text.contains(message)) << held.text.toStdString();
            EXPECT_TRUE(QString::fromLatin1(read(DebugLog::FileName)).contains(message));
        }
        EXPECT_EQ(ImporterFolders::csvFiles(m_folders.importing()), QStringList({"17-05-2024.csv"}));

        expectTheNextRunStoresEachCallOnce();
    }
}

// The COMMIT's answer lost, and on the new connection the read of the
// import's evidence given up by the limit on silence: whether the lines were
// stored is not known, so the run ends failed saying which read failed and
// why, and the file waits in Importing; the next run stores each call once.
TEST_P(ImporterCutDbTest, AnImportWhoseEvidenceCannotBeReadWaitsUntilItIsKnown)
{
    m_reg.setProductValue("AnswerLimit", "3");
    CuttingRelay relay(GetParam(), RelayAddress);
    relay.arm({{CuttingRelay::Cut::AnswerLost, "COMMIT"}, {CuttingRelay::Cut::AnswerHeld, "AS n FROM tblimportstores"}}, 1);
    write("Inbox/17-05-2024.csv", calls(0, kCalls));

    const Run held = runProgram();
    EXPECT_EQ(relay.cuts(), 2);
    EXPECT_EQ(held.status, int(RunResult::Failed)) << held.text.toStdString();
    EXPECT_TRUE(held.text.contains(QStringLiteral("The database server %1 did not answer the read of the note of an "
                                                  "earlier import of 17-05-2024.csv within 3 seconds.")
                                       .arg(RelayAddress)))
        << held.text.toStdString();
    EXPECT_EQ(ImporterFolders::csvFiles(m_folders.importing()), QStringList({"17-05-2024.csv"}));

    expectTheNextRunStoresEachCallOnce();
}

// A server that takes the run's connection but never answers the last
// statement its opening sends: the run gives the opening up at its limit,
// says which server did not answer, ends with a failed status and frees its
// run lock; the file waits in the inbox, and the next run stores each call
// once.
TEST_P(ImporterCutDbTest, ARunWhoseConnectionsOpeningIsNeverAnsweredEndsAndTheNextStoresEachCallOnce)
{
    m_reg.setProductValue("DebugLogging", "1");
    m_reg.setProductValue("AnswerLimit", "3");
    CuttingRelay relay(GetParam(), RelayAddress);
    // The run lock's connection opens first, then the run's.
    const QByteArray statement = OpeningStatements::holdLast(relay, 2);
    ASSERT_FALSE(statement.isEmpty());
    SCOPED_TRACE(statement.toStdString());
    write("Inbox/17-05-2024.csv", calls(0, kCalls));

    const Run held = runProgram();
    EXPECT_EQ(relay.cuts(), 1);
    EXPECT_EQ(held.status, int(RunResult::Failed)) << held.text.toStdString();
    const QString message =
        QStringLiteral("The database server %1 did not answer within 3 seconds while the connection opened.")
            .arg(RelayAddress);
    EXPECT_TRUE(held.text.contains(message + "; nothing was imported")) << held.text.toStdString();
    EXPECT_TRUE(QString::fromLatin1(read(DebugLog::FileName)).contains(message));
    EXPECT_EQ(files("Inbox"), QStringList({"17-05-2024.csv"}));
    RunLock lock;
    EXPECT_EQ(lock.takeBeside(importerProgram().taskName, DbConnection), RunLock::Result::Taken)
        << lock.error().toStdString();
    lock.release();

    expectTheNextRunStoresEachCallOnce();
}

// A file a writer still holds open: each part of it is stored once, the file
// waits in Importing with its mark at the end of what is stored, and goes to
// Archive once the writer has closed it.
TEST_P(ImporterCutDbTest, EachLineOfAFileStillBeingWrittenOnce)
{
    struct Row {
        const char* what;
        CuttingRelay::Cut cut;
        bool kill;
    };
    const Row rows[] = {
        {"the COMMIT's answer lost", CuttingRelay::Cut::AnswerLost, false},
        {"after the COMMIT's answer", CuttingRelay::Cut::AfterAnswer, false},
        {"the run killed after the server committed", CuttingRelay::Cut::AnswerHeld, true},
    };
    const QString importing = QDir(folder()).filePath("Importing/17-05-2024.csv");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        clean();
        QFile writer(QDir(folder()).filePath("Inbox/17-05-2024.csv"));
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        // The first part ends in a line still being written.
        const QByteArray first = calls(0, 20);
        writer.write(first + "17/05/2024 09:30 00:02:10 10");
        CuttingRelay relay(GetParam(), RelayAddress);
        const auto cutRun = [&] {
            relay.arm(row.cut, "COMMIT", 1);
            if (row.kill)
                killWhileHeld(relay);
            else
                runProgram();
            EXPECT_EQ(relay.cuts(), 1);
        };
        cutRun();
        Run daily = runProgram();
        EXPECT_EQ(daily.status, 0) << daily.text.toStdString();
        EXPECT_EQ(storedSorted(), extensionsOf(20));
        EXPECT_EQ(ImporterFolders::csvFiles(m_folders.importing()), QStringList({"17-05-2024.csv"}));
        EXPECT_EQ(ImporterFolders::storedBytes(importing), first.size());

        // The next part, cut again; then the writer closes the file.
        writer.write("20 0 9H9\r\n" + calls(21, 19));
        cutRun();
        daily = runProgram();
        EXPECT_EQ(daily.status, 0) << daily.text.toStdString();
        EXPECT_EQ(storedSorted(), extensionsOf(40));
        EXPECT_EQ(ImporterFolders::storedBytes(importing), calls(0, 40).size());
        writer.write(calls(40, 10));
        writer.close();

        daily = runProgram();
        EXPECT_EQ(daily.status, 0) << daily.text.toStdString();
        EXPECT_EQ(storedSorted(), extensionsOf(kCalls));
        EXPECT_EQ(files("Importing"), QStringList());
        EXPECT_EQ(read("Archive/17-05-2024.csv"), calls(0, kCalls));
        QFile::remove(QDir(folder()).filePath("Archive/17-05-2024.csv"));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ImporterCutDbTest, testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
