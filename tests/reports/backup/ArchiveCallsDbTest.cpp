/*
 * Runs ArchiveCalls against each configured test server. Calls stored in tblphonedata are archived
 * by year or by a range of months, into tblarchive or into a zipped .ovf file, and the tables,
 * files and collector are compared with what was stored. The fixture holds the shared DbConnection
 * for its own queries and a second connection, ArchiveRun, for the run, so a test can end the
 * run's server session from outside. Step hooks and replaceable zippers inject failures at named
 * steps. An exception thrown from a hook abandons a run part way, leaving a .pending marker that
 * the next run must finish or refuse.
 */
#include "reports/backup/ArchiveCalls.h"
#include "reports/backup/ArchiveMarker.h"

#include "shared/CallFieldNames.h"
#include "shared/CollectorService.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Settings.h"
#include "support/FileMode.h"
#include "support/PythonZip.h"
#include "support/ScopedEnv.h"
#include "support/ServerSession.h"
#include "support/StandInDaemon.h"
#include "support/TempRegistry.h"
#include "support/TinyDisk.h"
#include "support/TestDatabase.h"
#include "zip/modVBZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <unistd.h>

using namespace Reports;

// The archive run on both real servers: calls moved with their values to
// tblarchive or into an .ovf file, and failures injected at each step
// (the target, the zip, the connection) never deleting a call that is not in
// the archive. The collector is a stand-in program under the pid-file
// service backend.
namespace {

// The run uses its own connection. That way the fixture's checks, and the statement that ends the
// run's session, go through DbConnection, which the run does not touch.
const QString RunConnection = QStringLiteral("ArchiveRun");

// One call: its fifteen values in the order of callColumns().
QVariantList call(const QString& date, int n)
{
    // Every field is derived from n so that rows differ. For n = 75: time 01:15 (75 / 60 % 24 = 1,
    // 75 % 60 = 15), duration 00:01:15, extension 2075, number 01132000075. Every fifth call (n %
    // 5 == 0) has a null account.
    return {date,
            QStringLiteral("%1:%2").arg(n / 60 % 24, 2, 10, QLatin1Char('0')).arg(n % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("00:01:%1").arg(n % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("2%1").arg(n % 1000, 3, 10, QLatin1Char('0')),
            QStringLiteral("003"),
            QStringLiteral("01132%1").arg(n, 6, 10, QLatin1Char('0')),
            QStringLiteral("0207 %1").arg(n), // a blank inside a value
            n % 2,
            0,
            1,
            0,
            n % 3 == 0 ? 1 : 0,
            QStringLiteral("T%1").arg(n % 7),
            n % 5 == 0 ? QString() : QStringLiteral("acc%1").arg(n),
            QStringLiteral("001")};
}

// Parameterized by server type. Each test starts with both tables empty and the run's connection
// open.
class ArchiveCallsDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(m_root.isValid() && m_work.isValid() && m_target.isValid());
        // DbConnection is opened on the shared test database first. Then a second connection is
        // opened under RunConnection with the settings DatabaseSettings::read() returns.
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        QString error;
        ASSERT_TRUE(Database::openConnection(DatabaseSettings::read(), RunConnection, &error)) << error.toStdString();
        // Both tables are emptied, so every count in a test starts from zero.
        clearTables();
        // The dialect of DbConnection gives the column names used in every hand-written statement
        // below.
        m_dialect = *Database::dialect(DbConnection);
    }

    void TearDown() override
    {
        StandInDaemon::killAll(collectorProgram());
        Database::closeConnection(RunConnection);
        // Tables are only cleared when DbConnection is open, since SetUp may have stopped before
        // opening it.
        if (!DbConnection.isEmpty() && Database::connection(DbConnection).isOpen())
            clearTables();
        CloseDatabase();
    }

    static void clearTables()
    {
        for (const char* table : {"tblphonedata", "tblarchive"})
            EXPECT_TRUE(PreparedStatement(DbConnection).run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
    }

    QString collectorProgram() const { return QDir(m_root.path()).filePath("Collector/orvane_collector"); }
    Services::Service collector() const { return collectorService(m_root.path()); }

    // Starts the stand-in collector; its pid.
    qint64 startCollector()
    {
        EXPECT_TRUE(StandInDaemon::copyTo(collectorProgram()));
        EXPECT_TRUE(Services::start(collector(), 5000));
        const auto started = StandInDaemon::waitStarted(collectorProgram());
        EXPECT_TRUE(started);
        StandInDaemon::forgetStart(collectorProgram());
        return started ? started->pid : 0;
    }
    bool collectorRuns() const { return !StandInDaemon::processesOf(collectorProgram()).isEmpty(); }

    QString columnList() const
    {
        // The fifteen callColumns() names in order, each mapped through the dialect. Inserts and
        // selects share this order, and call() follows it.
        QStringList names;
        for (const QString& name : callColumns())
            names.append(m_dialect.name(name));
        return names.join(", ");
    }

    // Stores calls of these dates (n numbering them from first), in one statement per hundred.
    void store(const QStringList& dates, int first = 1)
    {
        // Dates go in chunks of 100. For example, 250 dates make inserts of 100, 100 and 50 rows,
        // and n continues across chunks as first + from + i, so the second chunk starts at first +
        // 100.
        for (qsizetype from = 0; from < dates.size(); from += 100) {
            const QStringList part = dates.mid(from, 100);
            QStringList rows;
            QVariantList values;
            for (qsizetype i = 0; i < part.size(); ++i) {
                // One group of 15 placeholders per row, matching the fifteen values call()
                // returns.
                rows.append("(" + QStringList(15, "?").join(", ") + ")");
                values.append(call(part.at(i), first + int(from + i)));
            }
            PreparedStatement insert(DbConnection);
            ASSERT_TRUE(insert.run(QStringLiteral("INSERT INTO tblphonedata (%1) VALUES %2").arg(columnList(), rows.join(", ")),
                                   values))
                << insert.lastError().toStdString();
        }
    }

    // The rows of a table as texts of their fifteen values, in ID (or insertion) order.
    QStringList rows(const QString& table, const QString& order) const
    {
        PreparedStatement select(DbConnection);
        EXPECT_TRUE(select.run(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columnList(), table, order)))
            << select.lastError().toStdString();
        QStringList found;
        while (select.query().next()) {
            QStringList values;
            // A null becomes the text <null>, so it stays distinct from an empty string. Values
            // are joined with '|', and tests read the date as section 0.
            for (int i = 0; i < 15; ++i)
                values.append(select.query().value(i).isNull() ? "<null>" : select.query().value(i).toString());
            found.append(values.join("|"));
        }
        return found;
    }
    // calls() keeps ID order. archived() orders by Time, so tests that compare archived rows sort
    // both sides first.
    QStringList calls() const { return rows("tblphonedata", m_dialect.name("ID")); }
    QStringList archived() const { return rows("tblarchive", m_dialect.name("Time")); }
    qint64 count(const QString& table) const
    {
        PreparedStatement select(DbConnection);
        EXPECT_TRUE(select.run("SELECT COUNT(*) FROM " + table));
        // -1 when the query gives no row, a value no real count can take.
        return select.query().next() ? select.query().value(0).toLongLong() : -1;
    }
    QList<qint64> ids() const
    {
        PreparedStatement select(DbConnection);
        EXPECT_TRUE(select.run(QStringLiteral("SELECT %1 FROM tblphonedata ORDER BY %1").arg(m_dialect.name("ID"))));
        QList<qint64> found;
        while (select.query().next())
            found.append(select.query().value(0).toLongLong());
        return found;
    }

    // Uses the ArchiveCalls a test configured with hooks or a zipper; otherwise it makes one from
    // the choices, which are then used only for that one. m_progress is cleared, then records each
    // (row, total) report of this run.
    ArchiveOutcome run(const ArchiveChoices& choices, ArchiveCalls* configured = nullptr)
    {
        ArchiveCalls own(choices, collector());
        ArchiveCalls& archive = configured ? *configured : own;
        m_progress.clear();
        return archive.run(RunConnection, [this](qint64 row, qint64 total) { m_progress.append({row, total}); });
    }

    static ArchiveChoices toDatabase(const ArchivePeriod& period)
    {
        // Archiving into the database needs neither a file name nor a location.
        return {period, ArchiveDestination::ToDatabase, {}, {}};
    }
    ArchiveChoices toFile(const ArchivePeriod& period, const QString& location) const
    {
        // The archive is named calls and written to the given path.
        return {period, ArchiveDestination::ToFile, QStringLiteral("calls"), location};
    }
    // A whole year given as text. The month bounds stay empty.
    static ArchivePeriod year(const QString& text) { return {ArchivePeriod::Kind::EntireYear, text, {}, {}}; }

    // The server process of the run's connection ends it, as a lost link would.
    void dropRunConnection()
    {
        // The session recorded by noteRunSession is ended through DbConnection, so the run's next
        // statement fails as it would on a lost link.
        QString error;
        ASSERT_TRUE(endServerSession(DbConnection, m_runSession, &error)) << error.toStdString();
    }
    void noteRunSession()
    {
        // The session is noted before the run, so a hook can later end it without using
        // RunConnection, which the run is busy with.
        m_runSession = serverSession(RunConnection);
        ASSERT_FALSE(m_runSession.isEmpty());
    }

    // archive.tmp nowhere in the private work folders.
    bool workFilesLeft() const
    {
        // XDG_RUNTIME_DIR points into m_work, so the run's private files are created there. An
        // archive.tmp at any depth, hidden or not, counts as left over.
        QDirIterator it(m_work.path(), {"archive.tmp"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        return it.hasNext();
    }

    // Declared before the ScopedEnv members, since members are built in declaration order and
    // m_runtime reads m_work's path.
    QTemporaryDir m_root;   // the installation, with its Collector folder
    QTemporaryDir m_work;   // the user's private work folders
    QTemporaryDir m_target; // where archive files go
    // The pid-file backend runs the collector as a plain process under a pid file, which the tests
    // can start and kill.
    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_work.path().toUtf8()};
    TempRegistry m_registry;
    // Replaced in SetUp by the dialect of the server actually opened.
    SqlDialect m_dialect{SqlDialect::Server::MySql};
    // Each (row, total) progress report of the latest run, in order.
    QList<QPair<qint64, qint64>> m_progress;
    // The server session of RunConnection, set only by noteRunSession.
    QString m_runSession;
};

// Nine dates: five of 2006, two of 2005, one of 2007 and one empty date that no period selects.
const QStringList Dates = {"14/03/2006", "31/12/2005", "01/01/2006", "", "05/11/2005",
                           "28/02/2006", "01/03/2006", "31/12/2006", "15/06/2007"};

TEST_P(ArchiveCallsDb, ToDatabaseMovesEachCallWithItsValuesWhileTheCollectorIsStopped)
{
    store(Dates);
    const QStringList before = calls();
    const qint64 pid = startCollector();
    bool stoppedBeforeReading = false;
    ArchiveCalls archive(toDatabase(year("2006")), collector());
    archive.setStepHook([&](ArchiveCalls::Step step) {
        if (step == ArchiveCalls::Step::CollectorStopped)
            stoppedBeforeReading = !collectorRuns();
    });

    const ArchiveOutcome outcome = run(toDatabase(year("2006")), &archive);

    EXPECT_FALSE(outcome.failed()) << outcome.failure.toStdString();
    // rowsRead counts all nine rows, the empty date included, while only the five of 2006 are
    // archived.
    EXPECT_EQ(outcome.rowsRead, Dates.size());
    EXPECT_EQ(outcome.archived, 5);
    // The stored rows are split by the year of their date. The kept side stays in ID order, which
    // calls() must match exactly.
    QStringList moved;
    QStringList kept;
    for (const QString& row : before)
        (row.section('|', 0, 0).endsWith("2006") ? moved : kept).append(row);
    EXPECT_EQ(calls(), kept);
    QStringList inArchive = archived();
    inArchive.sort();
    moved.sort();
    EXPECT_EQ(inArchive, moved);
    // Every row read is counted, selected or not.
    ASSERT_FALSE(m_progress.isEmpty());
    // Progress is reported once per row read: (1, 9) first, (9, 9) last, nine reports in all.
    EXPECT_EQ(m_progress.first(), qMakePair(qint64(1), qint64(Dates.size())));
    EXPECT_EQ(m_progress.last(), qMakePair(qint64(Dates.size()), qint64(Dates.size())));
    EXPECT_EQ(m_progress.size(), Dates.size());

    EXPECT_TRUE(stoppedBeforeReading);
    EXPECT_TRUE(outcome.collectorFailure.isEmpty()) << outcome.collectorFailure.toStdString();
    const auto restarted = StandInDaemon::waitStarted(collectorProgram());
    ASSERT_TRUE(restarted);
    // A new pid shows the collector was started again after the run stopped it, rather than left
    // running.
    EXPECT_NE(restarted->pid, pid);
}

// what labels failures. archivedDates lists the dates expected in tblarchive, which are compared
// sorted.
struct PeriodRun {
    const char* what;
    ArchivePeriod period;
    QStringList archivedDates;
};

// A class of its own, so the period test is instantiated as its own suite over the same server
// types.
class ArchivePeriodsDb : public ArchiveCallsDb { };

// Each period of a table moves exactly its calls, in both destinations.
TEST_P(ArchivePeriodsDb, MovesExactlyTheCallsOfThePeriod)
{
    // From 11/2005 to 02/2006 takes the four calls of those months, but not 01/03/2006. From
    // 03/2006 to 01/2006 runs backwards and selects nothing.
    const PeriodRun runs[] = {
        {"year 2006", year("2006"), {"14/03/2006", "01/01/2006", "28/02/2006", "01/03/2006", "31/12/2006"}},
        {"across the year", {ArchivePeriod::Kind::SelectedMonths, {}, "11/2005", "02/2006"}, {"31/12/2005", "01/01/2006", "05/11/2005", "28/02/2006"}},
        {"reversed months", {ArchivePeriod::Kind::SelectedMonths, {}, "03/2006", "01/2006"}, {}},
        {"one month", {ArchivePeriod::Kind::SelectedMonths, {}, "03/2006", "03/2006"}, {"14/03/2006", "01/03/2006"}},
    };
    // Every round starts again from the same nine rows, so IDs differ between rounds but dates do
    // not.
    for (const PeriodRun& periodRun : runs) {
        clearTables();
        store(Dates);
        const ArchiveOutcome outcome = run(toDatabase(periodRun.period));
        EXPECT_FALSE(outcome.failed()) << periodRun.what << ": " << outcome.failure.toStdString();
        EXPECT_EQ(outcome.archived, periodRun.archivedDates.size()) << periodRun.what;
        QStringList dates;
        for (const QString& row : archived())
            dates.append(row.section('|', 0, 0));
        // The rows left equal nine minus the dates expected, e.g. 9 - 4 = 5 for November 2005 to
        // February 2006.
        QStringList expected = periodRun.archivedDates;
        dates.sort();
        expected.sort();
        EXPECT_EQ(dates, expected) << periodRun.what;
        // The empty date always stays.
        EXPECT_EQ(count("tblphonedata"), Dates.size() - expected.size()) << periodRun.what;
        QStringList keptDates;
        for (const QString& row : calls())
            keptDates.append(row.section('|', 0, 0));
        EXPECT_TRUE(keptDates.contains(QString(""))) << periodRun.what;
    }
}

TEST_P(ArchiveCallsDb, ToFileWritesAZipOfArchiveTmpAndThenDeletesTheCalls)
{
    // The archive is read back by readWithPython, so the case is skipped when python3 is missing.
    if (!pythonAvailable())
        GTEST_SKIP() << "python3 is not installed";
    store(Dates);
    const QStringList before = calls();
    const QList<qint64> idsBefore = ids();
    const QString location = QDir(m_target.path()).filePath("Jan06.ovf");
    startCollector();

    const ArchiveOutcome outcome = run(toFile(year("2006"), location));

    EXPECT_FALSE(outcome.failed()) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.archived, 5);
    QString why;
    const auto zip = readWithPython(location, &why);
    ASSERT_TRUE(zip) << why.toStdString();
    ASSERT_EQ(zip->members.size(), 1);
    EXPECT_EQ(zip->members[0].name, "archive.tmp");
    EXPECT_EQ(zip->members[0].compressType, 8);
    const QList<QByteArray> lines = zip->members[0].data.split('\n');
    ASSERT_EQ(lines.size(), 2 + 5 + 1); // the header, five calls, nothing after the last CR LF
    EXPECT_EQ(lines[0], "Orvane Archive File\r");
    // The date is only matched as dd/dd/dddd, so the check does not depend on the day it runs.
    EXPECT_TRUE(QRegularExpression("^Generated on: \\d\\d/\\d\\d/\\d{4}\r$").match(QString::fromLatin1(lines[1])).hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(lines.last().isEmpty());
    // Each line: ID and the fourteen values before Site, joined by single blanks.
    QStringList expected;
    // Each expected line is built from the stored row: the ID, then the first fourteen values,
    // nulls as empty text. A call with no account therefore ends in a blank just before the CR.
    for (qsizetype i = 0; i < before.size(); ++i) {
        QStringList values = before[i].split('|');
        if (!values[0].endsWith("2006"))
            continue;
        values.removeLast(); // Site
        values.replaceInStrings("<null>", "");
        expected.append(QString::number(idsBefore[i]) + " " + values.join(" ") + "\r");
    }
    QStringList written;
    // Index 0 and 1 are the header, and the last element is the empty text after the final
    // newline; the calls lie between.
    for (int i = 2; i < lines.size() - 1; ++i)
        written.append(QString::fromLatin1(lines[i]));
    EXPECT_EQ(written, expected);

    QStringList kept;
    for (const QString& row : before)
        if (!row.section('|', 0, 0).endsWith("2006"))
            kept.append(row);
    EXPECT_EQ(calls(), kept);
    EXPECT_EQ(count("tblarchive"), 0);
    EXPECT_FALSE(workFilesLeft());
    // Nothing else beside the archive file (no temporary name left).
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Jan06.ovf"});
    EXPECT_TRUE(StandInDaemon::waitStarted(collectorProgram()));
}

// No matching call still gives an archive file holding only the header.
TEST_P(ArchiveCallsDb, ToFileWithoutMatchingCallsWritesTheHeaderOnly)
{
    if (!pythonAvailable())
        GTEST_SKIP() << "python3 is not installed";
    store(Dates);
    const QString location = QDir(m_target.path()).filePath("none.ovf");
    const ArchiveOutcome outcome = run(toFile(year("1999"), location));
    EXPECT_FALSE(outcome.failed()) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.archived, 0);
    QString why;
    const auto zip = readWithPython(location, &why);
    ASSERT_TRUE(zip) << why.toStdString();
    ASSERT_EQ(zip->members.size(), 1);
    // Exactly two CR LF pairs: the two header lines and no call.
    EXPECT_EQ(zip->members[0].data.count("\r\n"), 2);
    // No call matched 1999, so all nine stay in tblphonedata.
    EXPECT_EQ(count("tblphonedata"), Dates.size());
}

// Under a umask that lets others read new files, the archive file is still
// its owner's alone, and so from before the first byte of calls is packed.
TEST_P(ArchiveCallsDb, TheArchiveFileIsItsOwnersAloneWhateverTheUmask)
{
    store(Dates);
    const ScopedUmask permissive(0022);
    const QString location = QDir(m_target.path()).filePath("Jan06.ovf");
    ArchiveCalls archive(toFile(year("2006"), location), collector());
    int modeWhenPacked = -1;
    // The wrapper records the target file's mode at the moment packing starts, then passes
    // everything to ZipFiles unchanged.
    archive.setZipper([&](const QString& path, const QStringList& names, const QString& root, int mode) {
        modeWhenPacked = fileMode(path);
        return ZipFiles(path, names, root, mode);
    });
    const ArchiveOutcome outcome = run(toFile(year("2006"), location), &archive);
    ASSERT_FALSE(outcome.failed()) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.archived, 5);
    // Mode 0600 at that moment shows the file was created owner-only, not narrowed after the calls
    // were packed.
    EXPECT_EQ(modeWhenPacked, 0600);
    EXPECT_EQ(fileMode(location), 0600);
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Jan06.ovf"});
}

TEST_P(ArchiveCallsDb, AnEmptyTableArchivesNothingAndStartsTheCollectorAgain)
{
    // Both destinations run on empty tables. Progress stays empty since no row is read, and
    // forgetStart lets the second round wait for its own restart.
    startCollector();
    for (const ArchiveChoices& choices :
         {toDatabase(year("2006")), toFile(year("2006"), QDir(m_target.path()).filePath("empty.ovf"))}) {
        const ArchiveOutcome outcome = run(choices);
        EXPECT_TRUE(outcome.noCalls());
        EXPECT_EQ(outcome.archived, 0);
        EXPECT_TRUE(m_progress.isEmpty());
        EXPECT_TRUE(StandInDaemon::waitStarted(collectorProgram()));
        StandInDaemon::forgetStart(collectorProgram());
    }
    // With no calls at all, no archive file is made. With calls that do not match, the file holds
    // its header, as the test above shows.
    EXPECT_TRUE(QDir(m_target.path()).isEmpty());
    EXPECT_EQ(count("tblarchive"), 0);
}

// More calls than one transaction holds: every one moved, each exactly once.
TEST_P(ArchiveCallsDb, ManyCallsMoveInSeveralTransactions)
{
    QStringList dates;
    // 2 * BatchSize + 321 dates, every fourth one (i % 4 == 3) in 2010. The rest spread over days
    // 01 to 28 of May 2009, so more than two batches match.
    for (int i = 0; i < 2 * ArchiveCalls::BatchSize + 321; ++i)
        dates.append(i % 4 == 3 ? QStringLiteral("01/01/2010") : QStringLiteral("%1/05/2009").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
    store(dates);
    const qint64 matching = dates.count() - dates.count("01/01/2010");
    const ArchiveOutcome outcome = run(toDatabase(year("2009")));
    EXPECT_FALSE(outcome.failed()) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.archived, matching);
    EXPECT_EQ(count("tblarchive"), matching);
    EXPECT_EQ(count("tblphonedata"), dates.size() - matching);

    clearTables();
    store(dates);
    const ArchiveOutcome toZip = run(toFile(year("2009"), QDir(m_target.path()).filePath("2009.ovf")));
    EXPECT_FALSE(toZip.failed()) << toZip.failure.toStdString();
    EXPECT_EQ(toZip.archived, matching);
    EXPECT_EQ(count("tblphonedata"), dates.size() - matching);
}

// A target that cannot be written: the run fails, no call is deleted, the
// collector runs again.
TEST_P(ArchiveCallsDb, ATargetThatCannotBeWrittenDeletesNothing)
{
    store(Dates);
    const QStringList before = calls();
    // An ordinary file named plain makes plain/Jan06.ovf a path under a file. missing/ is a folder
    // that does not exist.
    QFile plain(QDir(m_target.path()).filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    startCollector();
    for (const QString& location : {QDir(m_target.path()).filePath("missing/Jan06.ovf"),
                                    QDir(m_target.path()).filePath("plain/Jan06.ovf")}) {
        const ArchiveOutcome outcome = run(toFile(year("2006"), location));
        EXPECT_TRUE(outcome.failed()) << location.toStdString();
        EXPECT_TRUE(outcome.failure.startsWith("The archive file could not be written")) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.archived, 0);
        EXPECT_EQ(calls(), before);
        EXPECT_FALSE(workFilesLeft());
        EXPECT_TRUE(StandInDaemon::waitStarted(collectorProgram()));
        StandInDaemon::forgetStart(collectorProgram());
    }
}

// A zip step that fails, or writes something else than archive.tmp: nothing
// is deleted and no archive file is left at the location.
TEST_P(ArchiveCallsDb, AZipThatFailsDeletesNothing)
{
    store(Dates);
    const QStringList before = calls();
    const QString location = QDir(m_target.path()).filePath("Jan06.ovf");
    // Three zippers, each run against a fresh ArchiveCalls. Every one must leave the target folder
    // empty and all calls in place.
    const ArchiveCalls::Zipper zippers[] = {
        [](const QString&, const QStringList&, const QString&, int) {
            return ZipResult::failure("the disk is full");
        },
        // Reports success but packs a shortened file.
        [](const QString& path, const QStringList& names, const QString& root, int mode) {
            // Cuts five bytes off archive.tmp before packing, so the packed member no longer holds
            // what the run wrote.
            QFile file(QDir(root).filePath("archive.tmp"));
            file.open(QIODevice::ReadWrite);
            file.resize(file.size() - 5);
            file.close();
            return ZipFiles(path, names, root, mode);
        },
        // Packs a second member beside it.
        [](const QString& path, const QStringList&, const QString& root, int mode) {
            QFile other(QDir(root).filePath("other.tmp"));
            other.open(QIODevice::WriteOnly);
            other.write("x");
            other.close();
            // Packs archive.tmp, other.tmp and an empty entry, ignoring the names the run passed
            // in.
            return ZipFiles(path, {"archive.tmp", "other.tmp", QString()}, root, mode);
        },
    };
    for (const ArchiveCalls::Zipper& zipper : zippers) {
        ArchiveCalls archive(toFile(year("2006"), location), collector());
        archive.setZipper(zipper);
        const ArchiveOutcome outcome = run(toFile(year("2006"), location), &archive);
        EXPECT_TRUE(outcome.failed());
        EXPECT_TRUE(outcome.failure.startsWith("The archive file could not be written")) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.archived, 0);
        EXPECT_EQ(calls(), before);
        // An empty target folder means neither a temporary nor a final archive file survived any
        // of the three failures.
        EXPECT_TRUE(QDir(m_target.path()).isEmpty());
        EXPECT_FALSE(workFilesLeft());
    }
}

// A file put at the location meanwhile is never replaced.
TEST_P(ArchiveCallsDb, AnArchiveFileMadeMeanwhileIsKept)
{
    store(Dates);
    const QStringList before = calls();
    const QString location = QDir(m_target.path()).filePath("Jan06.ovf");
    ArchiveCalls archive(toFile(year("2006"), location), collector());
    // At FileWritten the archive is written but not yet at its location. Another file taking the
    // location then must make the run fail rather than replace it.
    archive.setStepHook([&](ArchiveCalls::Step step) {
        if (step != ArchiveCalls::Step::FileWritten)
            return;
        QFile other(location);
        other.open(QIODevice::WriteOnly);
        other.write("someone else's");
    });
    const ArchiveOutcome outcome = run(toFile(year("2006"), location), &archive);
    EXPECT_TRUE(outcome.failed());
    EXPECT_TRUE(outcome.failure.contains("could not be put in place")) << outcome.failure.toStdString();
    EXPECT_EQ(calls(), before);
    QFile other(location);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "someone else's");
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Jan06.ovf"});
}

// The connection lost after the first transaction: the calls moved so far are
// in tblarchive, all others in tblphonedata, none in both or neither.
TEST_P(ArchiveCallsDb, AConnectionLostToDatabaseLeavesEachCallInExactlyOneTable)
{
    QStringList dates;
    // BatchSize + 500 calls of July 2008, so the move needs a second transaction after the first
    // commits.
    for (int i = 0; i < ArchiveCalls::BatchSize + 500; ++i)
        dates.append(QStringLiteral("%1/07/2008").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
    store(dates);
    QStringList before = calls();
    noteRunSession();
    startCollector();
    ArchiveCalls archive(toDatabase(year("2008")), collector());
    // The session ends after the first batch commits, so the second batch fails.
    archive.setStepHook([&](ArchiveCalls::Step step) {
        if (step == ArchiveCalls::Step::BatchMoved)
            dropRunConnection();
    });
    const ArchiveOutcome outcome = run(toDatabase(year("2008")), &archive);
    EXPECT_TRUE(outcome.failed());
    // Exactly one batch was archived and committed before the connection was lost.
    EXPECT_EQ(outcome.archived, ArchiveCalls::BatchSize);
    EXPECT_EQ(count("tblarchive"), ArchiveCalls::BatchSize);
    // Both tables together, sorted, must equal the stored rows: no call lost and none in both
    // tables.
    QStringList both = calls() + archived();
    both.sort();
    before.sort();
    EXPECT_EQ(both, before);
    EXPECT_TRUE(StandInDaemon::waitStarted(collectorProgram()));
}

// The connection lost once the archive file is in place: the file holds the
// calls and every call is still in tblphonedata.
TEST_P(ArchiveCallsDb, AConnectionLostBeforeTheDeletionKeepsEveryCall)
{
    if (!pythonAvailable())
        GTEST_SKIP() << "python3 is not installed";
    store(Dates);
    const QStringList before = calls();
    const QString location = QDir(m_target.path()).filePath("Jan06.ovf");
    noteRunSession();
    startCollector();
    ArchiveCalls archive(toFile(year("2006"), location), collector());
    // At ArchiveInPlace the file is at its location, but no call has been deleted.
    archive.setStepHook([&](ArchiveCalls::Step step) {
        if (step == ArchiveCalls::Step::ArchiveInPlace)
            dropRunConnection();
    });
    const ArchiveOutcome outcome = run(toFile(year("2006"), location), &archive);
    EXPECT_TRUE(outcome.failed());
    EXPECT_TRUE(outcome.failure.contains("holds the calls, but they could not be removed")) << outcome.failure.toStdString();
    // archived counts deleted calls only, so it stays 0 though the file holds five.
    EXPECT_EQ(outcome.archived, 0);
    EXPECT_EQ(calls(), before);
    QString why;
    const auto zip = readWithPython(location, &why);
    ASSERT_TRUE(zip) << why.toStdString();
    // 2 + 5: the two header lines and the five calls of 2006.
    EXPECT_EQ(zip->members[0].data.count("\r\n"), 2 + 5);
    EXPECT_FALSE(workFilesLeft());
    EXPECT_TRUE(StandInDaemon::waitStarted(collectorProgram()));
}

// A run killed once its archive file is in place, before or after the
// deletion commits (here the hook ends it there, leaving what a kill leaves):
// the marker beside the file names its calls, and the next run removes them
// before it selects anything, so none is archived twice and none is lost.
TEST_P(ArchiveCallsDb, ARunKilledBetweenFileAndDeleteIsCompletedByTheNext)
{
    // A local type the hook throws to abandon a run at a step. EXPECT_THROW checks that it escapes
    // run().
    struct Killed { };
    // The first round stops before the deletion and the second after it commits. In both, the
    // marker location + .pending is left beside the file.
    for (const ArchiveCalls::Step at : {ArchiveCalls::Step::ArchiveInPlace, ArchiveCalls::Step::CallsDeleted}) {
        SCOPED_TRACE(int(at));
        clearTables();
        store(Dates);
        QStringList kept;
        for (const QString& call : calls()) {
            if (!call.section('|', 0, 0).endsWith("2006"))
                kept.append(call);
        }
        // Each round writes its own file, named killed plus the step's number.
        const QString location = QDir(m_target.path()).filePath(QStringLiteral("killed%1.ovf").arg(int(at)));
        ArchiveCalls first(toFile(year("2006"), location), collector());
        first.setStepHook([&](ArchiveCalls::Step step) {
            if (step == at)
                throw Killed{};
        });
        EXPECT_THROW(run(toFile(year("2006"), location), &first), Killed);
        EXPECT_TRUE(QFileInfo::exists(location + ".pending"));

        // The next run, of the same year into the archive table.
        const ArchiveOutcome next = run(toDatabase(year("2006")));
        EXPECT_FALSE(next.failed()) << next.failure.toStdString();
        // The next run targets the database, yet first completes the earlier run, with
        // earlierCompleted 5. It archives nothing new, because the five calls of 2006 are gone
        // before it selects.
        EXPECT_EQ(next.earlierCompleted, 5);
        EXPECT_EQ(next.archived, 0);
        EXPECT_EQ(count("tblarchive"), 0);
        EXPECT_EQ(calls(), kept);
        EXPECT_FALSE(QFileInfo::exists(location + ".pending"));
        if (pythonAvailable()) {
            QString why;
            const auto zip = readWithPython(location, &why);
            ASSERT_TRUE(zip) << why.toStdString();
            EXPECT_EQ(zip->members[0].data.count("\r\n"), 2 + 5);
        }
    }
}

// The call data changed once the archive file is in place (as a restore
// or another writer beside the run would change it): the deletion removes
// fewer or other calls than the file holds, so it is rolled back, the file and
// its marker go, and the run says nothing was archived.
TEST_P(ArchiveCallsDb, CallsChangedBeforeTheDeletionUndoTheArchive)
{
    // Dialect names of the two columns the cases change or select by.
    const QString origNum = m_dialect.name("OrigNum");
    const QString id = m_dialect.name("ID");
    // what names the case. change alters the call data at ArchiveInPlace. how is the text that
    // must fill ChangedText.
    const struct {
        const char* what;
        std::function<void()> change;
        const char* how;
    } cases[] = {
        {"a call removed",
         [&] {
             EXPECT_TRUE(PreparedStatement(DbConnection)
                             .run(QStringLiteral("DELETE FROM tblphonedata WHERE %1 = ?").arg(id), {ids().first()}));
         },
         "1 of the 5 calls written were no longer there"},
        {"a call changed",
         [&] {
             EXPECT_TRUE(PreparedStatement(DbConnection)
                             .run(QStringLiteral("UPDATE tblphonedata SET %1 = 'changed' WHERE %2 = ?").arg(origNum, id),
                                  {ids().first()}));
         },
         "calls were changed after they were written"},
        {"the calls replaced by the same calls",
         [&] {
             // Deletes and stores the same dates again. The values repeat, since n restarts at 1,
             // but the rows get new IDs, so none of the five IDs written remain.
             const QStringList again = calls();
             clearTables();
             QStringList dates;
             for (const QString& row : again)
                 dates.append(row.section('|', 0, 0));
             store(dates);
         },
         "5 of the 5 calls written were no longer there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearTables();
        store(Dates);
        // Blanks become hyphens in the file name, e.g. a-call-removed.ovf.
        const QString location = QDir(m_target.path()).filePath(QString(c.what).replace(' ', '-') + ".ovf");
        QStringList afterChange;
        ArchiveCalls archive(toFile(year("2006"), location), collector());
        archive.setStepHook([&](ArchiveCalls::Step step) {
            if (step != ArchiveCalls::Step::ArchiveInPlace)
                return;
            c.change();
            // The rows right after the change are what must remain, since the deletion is rolled
            // back.
            afterChange = calls();
        });
        const ArchiveOutcome outcome = run(toFile(year("2006"), location), &archive);
        // The failure must be ChangedText with this case's reason filled in, word for word.
        EXPECT_EQ(outcome.failure, ArchiveCalls::ChangedText.arg(c.how));
        EXPECT_EQ(outcome.archived, 0);
        EXPECT_EQ(calls(), afterChange);
        EXPECT_FALSE(QFileInfo::exists(location));
        EXPECT_FALSE(QFileInfo::exists(location + ".pending"));
        // PendingArchives holds locations separated by '|'. An undone archive must no longer be
        // listed there.
        EXPECT_FALSE(Settings::text(Setting::PendingArchives).split('|').contains(location));
        EXPECT_FALSE(workFilesLeft());
    }
}

// Calls stored while a run walks the table (the processor's) are neither
// read nor archived, though they are of the period: the run takes the calls
// up to the highest ID there when it starts. Enough calls for the walk to
// read several pages after they came.
TEST_P(ArchiveCallsDb, CallsStoredDuringARunStayInTheTable)
{
    const QStringList before(12000, QStringLiteral("14/03/2006"));
    const QStringList during(7, QStringLiteral("15/03/2006"));
    for (const ArchiveDestination destination : {ArchiveDestination::ToDatabase, ArchiveDestination::ToFile}) {
        SCOPED_TRACE(int(destination));
        clearTables();
        store(before);
        const ArchiveChoices choices{year("2006"), destination, QStringLiteral("calls"),
                                     QDir(m_target.path()).filePath(QStringLiteral("during%1.ovf").arg(int(destination)))};
        ArchiveCalls archive(choices, collector());
        m_progress.clear();
        // The seven calls of 15/03/2006 are stored when row 1 is reported, numbered from 50000 so
        // their values differ from the first 12000.
        const ArchiveOutcome outcome = archive.run(RunConnection, [&](qint64 row, qint64 total) {
            m_progress.append({row, total});
            if (row == 1)
                store(during, 50000);
        });
        EXPECT_FALSE(outcome.failed()) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.rowsRead, before.size());
        EXPECT_EQ(outcome.archived, before.size());
        EXPECT_EQ(m_progress.last(), qMakePair(qint64(before.size()), qint64(before.size())));
        QStringList dates;
        for (const QString& row : calls())
            dates.append(row.section('|', 0, 0));
        // Only the seven calls that arrived during the walk remain, each still of 2006.
        EXPECT_EQ(dates, during);
    }
}

// Markers that do not match their archive file, or cannot be trusted: the
// next run stops with a message naming the marker and the file, removes no
// call, and the marker stays registered until it is removed by hand.
TEST_P(ArchiveCallsDb, AMarkerThatDoesNotMatchItsFileStopsTheRunAndRemovesNothing)
{
    struct Killed { };
    // The IDs of the calls of another year than the file holds.
    const auto others = [this] {
        // Pairs rows and IDs by position. Both are in ID order, so index i names the same call in
        // each.
        QList<qint64> found;
        const QStringList rows = calls();
        const QList<qint64> all = ids();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!rows[i].section('|', 0, 0).endsWith("2006"))
                found.append(all[i]);
        }
        return found;
    };
    // A marker body: a heading line, the archive location, then one ID per line.
    const auto markerText = [](const QString& location, const QList<qint64>& list) {
        QByteArray text = "Orvane archive marker\n" + location.toUtf8() + "\n";
        for (qint64 id : list)
            text += QByteArray::number(id) + "\n";
        return text;
    };
    // Owner read and write only, so the marker passes the ownership and mode checks and only the
    // case's own change differs.
    const auto writeFile = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    };
    const struct {
        const char* what;
        const char* why;
        std::function<void(const QString& location, const QList<qint64>& archivedIds)> tamper;
    } cases[] = {
        {"an edited marker", "the file holds call",
         [&](const QString& location, const QList<qint64>&) {
             // The marker now names the four calls outside 2006, which the file does not hold.
             writeFile(location + ".pending", markerText(location, others()));
         }},
        {"a linked marker", "it is a symbolic link",
         [&](const QString& location, const QList<qint64>&) {
             const QString elsewhere = QDir(m_target.path()).filePath("elsewhere");
             writeFile(elsewhere, markerText(location, others()));
             ASSERT_TRUE(QFile::remove(location + ".pending"));
             ASSERT_TRUE(QFile::link(elsewhere, location + ".pending"));
         }},
        {"a marker naming calls the file lacks", "the marker names 4 calls that the file does not hold",
         [&](const QString& location, const QList<qint64>& archivedIds) {
             // The five archived IDs plus the four others. The four extra ones give the count in
             // the expected reason.
             writeFile(location + ".pending", markerText(location, archivedIds + others()));
         }},
        {"calls in the file with other values", "differs from the call in the call data",
         [&](const QString&, const QList<qint64>& archivedIds) {
             // Changes DestNum of the last archived call, so the file's copy differs from the
             // table row.
             PreparedStatement update(DbConnection);
             ASSERT_TRUE(update.run(QStringLiteral("UPDATE tblphonedata SET %1 = '0113 000000' WHERE %2 = ?")
                                        .arg(m_dialect.name("DestNum"), m_dialect.name("ID")),
                                    {archivedIds.last()}))
                 << update.lastError().toStdString();
         }},
        {"a marker others may write", "others than its owner may write it",
         [&](const QString& location, const QList<qint64>&) {
             // Adds group write to the marker's mode.
             ASSERT_TRUE(QFile::setPermissions(location + ".pending",
                                               QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup));
         }},
        {"a marker of another user", "it belongs to another user",
         [&](const QString& location, const QList<qint64>&) {
             // Gives the marker to another owner and group.
             ASSERT_EQ(::chown(QFile::encodeName(location + ".pending").constData(), 65534, 65534), 0);
         }},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // number grows before a case is skipped, so each case keeps the same file name whether or
        // not the one before it ran.
        ++number;
        if (QLatin1String(c.what) == QLatin1String("a marker of another user") && ::geteuid() != 0)
            continue; // only root can give a file away
        clearTables();
        store(Dates);
        const QString location = QDir(m_target.path()).filePath(QStringLiteral("marked%1.ovf").arg(number));
        const QList<qint64> before = ids();
        ArchiveCalls first(toFile(year("2006"), location), collector());
        first.setStepHook([&](ArchiveCalls::Step step) {
            if (step == ArchiveCalls::Step::ArchiveInPlace)
                throw Killed{};
        });
        ASSERT_THROW(run(toFile(year("2006"), location), &first), Killed);
        // All IDs minus the four others leaves the five calls of 2006.
        QList<qint64> archivedIds = before;
        for (qint64 id : others())
            archivedIds.removeAll(id);
        ASSERT_EQ(archivedIds.size(), 5);
        c.tamper(location, archivedIds);
        // Taken after tampering, since one case changes a row before the next run.
        const QStringList tampered = calls();

        // Two attempts: the marker stays and still stops the second run, with nothing removed.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const ArchiveOutcome next = run(toDatabase(year("2006")));
            EXPECT_TRUE(next.failed());
            EXPECT_TRUE(next.failure.startsWith("The archive marker " + location + ".pending of the archive file "
                                                + location + " is not trusted: "))
                << next.failure.toStdString();
            EXPECT_TRUE(next.failure.contains(c.why)) << next.failure.toStdString();
            EXPECT_EQ(next.earlierCompleted, 0);
            EXPECT_EQ(next.archived, 0);
            EXPECT_EQ(calls(), tampered);
            EXPECT_EQ(count("tblarchive"), 0);
            EXPECT_TRUE(QFileInfo(location + ".pending").exists() || QFileInfo(location + ".pending").isSymLink());
            EXPECT_TRUE(Settings::text(Setting::PendingArchives).split('|').contains(location));
        }

        // Removed by the user, the marker no longer stops a run.
        QFile::remove(location + ".pending");
        // With the marker gone, the five calls of 2006, still in tblphonedata, are archived
        // normally.
        const ArchiveOutcome after = run(toDatabase(year("2006")));
        EXPECT_FALSE(after.failed()) << after.failure.toStdString();
        EXPECT_EQ(after.archived, 5);
        EXPECT_FALSE(Settings::text(Setting::PendingArchives).split('|').contains(location));
    }
}

// A marker whose archive file never came into place names calls that were
// never archived: the next run drops it and archives them.
TEST_P(ArchiveCallsDb, AMarkerWithoutItsFileIsDropped)
{
    store(Dates);
    const QString location = QDir(m_target.path()).filePath("never.ovf");
    QString error;
    // A marker naming every stored ID, with no archive file ever written at its location.
    ASSERT_TRUE(ArchiveMarker::write(location, ids(), &error)) << error.toStdString();
    const ArchiveOutcome next = run(toDatabase(year("2006")));
    EXPECT_FALSE(next.failed()) << next.failure.toStdString();
    EXPECT_EQ(next.earlierCompleted, 0);
    // Only the five calls of 2006 are archived, not all nine the marker named.
    EXPECT_EQ(next.archived, 5);
    EXPECT_EQ(count("tblphonedata"), Dates.size() - 5);
    EXPECT_FALSE(QFileInfo::exists(location + ".pending"));
}

// A full disk under the work file: the run says the system's reason and
// every call stays.
TEST_P(ArchiveCallsDb, AFullDiskIsNamedInTheArchivesMessage)
{
    // A small disk with size 16 mounted on the work folder, too small for the work file of 500
    // calls. The case is skipped where it cannot be mounted.
    TinyDisk disk(m_work.path(), 16);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    store(QStringList(500, QStringLiteral("14/03/2006")));
    const QStringList before = calls();
    const QString location = QDir(m_target.path()).filePath("full.ovf");
    const ArchiveOutcome outcome = run(toFile(year("2006"), location));
    EXPECT_TRUE(outcome.failed());
    // The failure must end with the system's own reason for the failed write.
    EXPECT_TRUE(outcome.failure.endsWith("cannot be written: No space left on device")) << outcome.failure.toStdString();
    EXPECT_EQ(calls(), before);
    EXPECT_FALSE(QFileInfo::exists(location));
}

// The connection lost before the calls are read: nothing happens to them and
// the collector runs again.
TEST_P(ArchiveCallsDb, AConnectionLostBeforeReadingStartsTheCollectorAgain)
{
    store(Dates);
    const QStringList before = calls();
    noteRunSession();
    startCollector();
    ArchiveCalls archive(toDatabase(year("2006")), collector());
    archive.setStepHook([&](ArchiveCalls::Step step) {
        if (step == ArchiveCalls::Step::CollectorStopped)
            dropRunConnection();
    });
    const ArchiveOutcome outcome = run(toDatabase(year("2006")), &archive);
    EXPECT_TRUE(outcome.failed());
    // The connection ends at CollectorStopped, so reading fails before any call is touched.
    EXPECT_TRUE(outcome.failure.startsWith("The call data could not be read")) << outcome.failure.toStdString();
    EXPECT_EQ(calls(), before);
    EXPECT_TRUE(StandInDaemon::waitStarted(collectorProgram()));
}

// A collector that is not installed cannot be started again: the run says so
// and archives all the same.
TEST_P(ArchiveCallsDb, ACollectorThatCannotStartIsReported)
{
    store(Dates);
    const ArchiveOutcome outcome = run(toDatabase(year("2006")));
    EXPECT_FALSE(outcome.failed()) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.archived, 5);
    EXPECT_EQ(outcome.collectorFailure, "The service OrvaneCollect is not installed.");
}

// Each suite runs once per entry of TestDatabase::ServerTypes, named by the server's name.
INSTANTIATE_TEST_SUITE_P(Servers, ArchiveCallsDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });
INSTANTIATE_TEST_SUITE_P(Servers, ArchivePeriodsDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
