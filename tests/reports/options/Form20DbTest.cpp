#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "reports/options/AccessLogReader.h"
#include "reports/options/AccessLogService.h"
#include "reports/options/Form20.h"
#include "shared/AccessLog.h"
#include "shared/Recordset.h"
#include "platform/gui/Job.h"
#include "support/FileSizeLimit.h"
#include "support/JobWait.h"
#include "support/ReportsWindows.h"
#include "support/RolledBackTransaction.h"
#include "support/Screenshot.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QHash>
#include <QTest>
#include <QTreeWidget>

using namespace Reports;

// The access-log window on the real servers: listing, export and clearing.
// Other tests write tbllogging too, so these rows carry a user of their own,
// and the clearing runs inside a transaction that is rolled back.
namespace {

const QString Marker = QStringLiteral("H13 access-log marker");

class AccessLogWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        removeMarkerRows();
        for (const AccessLogRow& row : Rows)
            insertRow(row);
        CloseDatabase();
    }

    void TearDown() override
    {
        if (!HasFatalFailure() && OpenDatabase())
            removeMarkerRows();
        Clock::reset();
        ReportsWindowTest::TearDown();
    }

    static QString userColumn() { return GetParam() == "3" ? "\"User\"" : "`User`"; }

    static void insertRow(const AccessLogRow& row)
    {
        Clock::setFixed(QDateTime(Ansi::parseShortDate(row.date), Ansi::parseTimeText(row.time + ":00")));
        QString error;
        EXPECT_TRUE(WriteAccessLog(row.user, row.data, &error)) << error.toStdString();
    }

    static void removeMarkerRows()
    {
        Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE " + userColumn() + " = ?", {Marker});
    }

    // The rows of one user as the list shows them, in list order.
    static QList<AccessLogRow> listed(QTreeWidget* list, const QString& user)
    {
        QList<AccessLogRow> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            if (item->text(2) == user)
                rows.append({item->text(0), item->text(1), item->text(2), item->text(3)});
        }
        return rows;
    }

    static QByteArray line(const AccessLogRow& row) { return AccessLogService::exportLine(row); }

    // Every row of tbllogging, read on the shared connection.
    static bool readAll(QList<AccessLogRow>* rows, QString* error)
    {
        rows->clear();
        return AccessLogService::forEachRow(
            DbConnection, [rows](const AccessLogRow& row) {
                rows->append(row);
                return true;
            },
            error);
    }

    inline static const QList<AccessLogRow> Rows = {
        {"02/01/2025", "08:05", Marker, "Logged In"},
        {"02/01/2025", "08:06", Marker, "Report Run - Calls, by extension, with costs"},
        {"02/01/2025", "08:09", Marker, "Backup Created - /srv/backups/it's \"ours\".ovb"},
    };
    TempRegistry m_registry;
};

TEST_P(AccessLogWindowDb, ListsEveryRowInItsColumns)
{
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitForJobEnd(log));
    auto* list = log->findChild<QTreeWidget*>("ListView1");
    EXPECT_EQ(listed(list, Marker), Rows);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        EXPECT_EQ(list->topLevelItem(i)->textAlignment(1), Qt::AlignCenter);
        EXPECT_EQ(list->topLevelItem(i)->textAlignment(2), Qt::AlignCenter);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    saveScreenshot(log, "form20-access-log");
}

TEST_P(AccessLogWindowDb, EachExportAppendsEveryRow)
{
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitForJobEnd(log));
    QTest::mouseClick(log->findChild<QWidget*>("Command2"), Qt::LeftButton);
    ASSERT_TRUE(waitForJobEnd(log));
    QTest::mouseClick(log->findChild<QWidget*>("Command2"), Qt::LeftButton);
    ASSERT_TRUE(waitForJobEnd(log));
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    QFile file(QDir(folder()).filePath("AccessLog.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_FALSE(QByteArray(text).replace("\r\n", "").contains('\n')); // every line ends in CR LF
    QByteArrayList ours;
    for (const QByteArray& l : text.split('\n')) {
        if (l.contains(Marker.toLatin1()))
            ours.append(l + '\n');
    }
    QByteArrayList expected;
    for (int block = 0; block < 2; ++block)
        for (const AccessLogRow& row : Rows)
            expected.append(line(row));
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(expected[1], "02/01/2025,08:06," + Marker.toLatin1() + ",Report Run - Calls, by extension, with costs\r\n");
}

TEST_P(AccessLogWindowDb, ExportToAPlaceThatCannotBeWrittenSaysSo)
{
    ASSERT_TRUE(QDir(folder()).mkdir("AccessLog.txt")); // a folder where the file should be
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitForJobEnd(log));
    QTest::mouseClick(log->findChild<QWidget*>("Command2"), Qt::LeftButton);
    ASSERT_TRUE(waitForJobEnd(log));
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown()[0].text.startsWith("The access log could not be written to"));
}

TEST_P(AccessLogWindowDb, ClearLeavesOnlyItsOwnRow)
{
    ASSERT_TRUE(OpenDatabase());
    Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(17, 45, 59)));
    m_session.LoggedInUser = Marker;
    {
        RolledBackTransaction scope(DbConnection, {"tbllogging"});
        ASSERT_TRUE(scope.started()) << scope.error().toStdString();

        // An empty log: nothing to export, so no file either.
        ASSERT_TRUE(Recordset(DbConnection).execute("DELETE FROM tbllogging"));
        QString error;
        EXPECT_TRUE(AccessLogService::exportRows(AccessLogService::exportPath(), &error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(AccessLogService::exportPath()));

        for (const AccessLogRow& row : Rows)
            insertRow(row);
        Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(17, 45, 59)));
        ASSERT_TRUE(AccessLogService::clearRows(m_session.LoggedInUser, &error)) << error.toStdString();
        QList<AccessLogRow> rows;
        ASSERT_TRUE(readAll(&rows, &error)) << error.toStdString();
        EXPECT_EQ(rows, (QList<AccessLogRow>{{"04/03/2025", "17:45", Marker, "Access Log Cleared!"}}));
    }
    // Rolled back: the rows written before are there again, the clearing row is not.
    QList<AccessLogRow> rows;
    ASSERT_TRUE(readAll(&rows, nullptr));
    QList<AccessLogRow> ours;
    for (const AccessLogRow& row : rows)
        if (row.user == Marker)
            ours.append(row);
    EXPECT_EQ(ours, Rows);
}

INSTANTIATE_TEST_SUITE_P(Servers, AccessLogWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

// The log is read on a worker: the window's thread runs its events while the
// job runs (an event posted before the window opens comes ahead of the job's
// end), the buttons waiting and the list still empty, and the list shows the
// rows once the job's end has been delivered.
TEST_P(AccessLogWindowDb, ReadsTheLogWhileTheWindowRuns)
{
    m_session.LoggedInUser = "Administrator";
    bool sawTheReadRun = false;
    QMetaObject::invokeMethod(
        qApp, [&] {
            auto* log = Forms::loadedForm<Form20>();
            sawTheReadRun = log && log->isVisible() && Job::isRunning(log);
            if (!sawTheReadRun)
                return;
            EXPECT_EQ(log->findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0);
            for (const char* button : {"Command1", "Command2", "Command3"})
                EXPECT_FALSE(log->findChild<QWidget*>(button)->isEnabled()) << button;
            EXPECT_TRUE(log->findChild<QWidget*>("ListView1")->isEnabled());
            saveScreenshot(log, "form20-reading");
        },
        Qt::QueuedConnection);
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitForJobEnd(log));
    EXPECT_TRUE(sawTheReadRun);
    EXPECT_FALSE(Job::isRunning(log));
    EXPECT_EQ(listed(log->findChild<QTreeWidget*>("ListView1"), Marker), Rows);
    for (const char* button : {"Command1", "Command2", "Command3"})
        EXPECT_TRUE(log->findChild<QWidget*>(button)->isEnabled()) << button;
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    saveScreenshot(log, "form20-read");
}

// The export of a log the test controls whole: tbllogging is emptied for it
// and its rows are put back afterwards.
class AccessLogExportDb : public AccessLogWindowDb {
protected:
    void SetUp() override
    {
        AccessLogWindowDb::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(OpenDatabase());
        Recordset saved(DbConnection);
        ASSERT_TRUE(saved.open("SELECT * FROM tbllogging")) << saved.lastError().toStdString();
        for (; !saved.eof(); saved.moveNext())
            m_saved.append({saved.value("Date"), saved.value("Time"), saved.value("User"), saved.value("Data")});
        ASSERT_TRUE(Recordset(DbConnection).execute("DELETE FROM tbllogging"));
        for (const AccessLogRow& row : Fixture)
            insertRow(row);
        ASSERT_TRUE(insertAsItIs({"09/01/2025", "23:59", Marker, QVariant()}));
        for (int i = 0; i < 80; ++i)
            insertRow({"10/01/2025", "00:00", Marker, longData(i)});
        CloseDatabase();
    }

    void TearDown() override
    {
        if (OpenDatabase()) {
            Recordset(DbConnection).execute("DELETE FROM tbllogging");
            for (const QVariantList& row : std::as_const(m_saved))
                insertAsItIs(row);
        }
        AccessLogWindowDb::TearDown();
    }

    // A row of date, time, user and data as the values stand (NULL too).
    static bool insertAsItIs(const QVariantList& values)
    {
        Recordset insert(DbConnection);
        const bool done =
            insert.execute("INSERT INTO tbllogging(Date, Time, " + userColumn() + ", Data) VALUES(?, ?, ?, ?)", values);
        EXPECT_TRUE(done) << insert.lastError().toStdString();
        return done;
    }

    static QString exportFile() { return AccessLogService::exportPath(); }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }

    // The line of each row of the test's log as the export has always
    // written it: the fields joined by commas as they stand, in Windows-1252
    // ('?' for a character it lacks), ended by CR LF; a NULL is empty.
    static QHash<QString, QByteArray> lines()
    {
        const QByteArray user = Marker.toLatin1();
        QHash<QString, QByteArray> lines{
            {"02/01/2025 Logged In", "02/01/2025,08:05," + user + ",Logged In\r\n"},
            {"02/01/2025 Report Run - Calls, by \"extension\", it's \u00a3 \u20ac \u03a9 \u00e9",
             "02/01/2025,08:06," + user + ",Report Run - Calls, by \"extension\", it's \xa3 \x80 ? \xe9\r\n"},
            {"03/01/2025 ", "03/01/2025,17:45," + user + ",\r\n"},
            {"09/01/2025 ", "09/01/2025,23:59," + user + ",\r\n"},
        };
        for (int i = 0; i < 80; ++i)
            lines.insert("10/01/2025 " + longData(i), "10/01/2025,00:00," + user + ",Report Run - " + QByteArray::number(i) + " " + QByteArray(3000, '\xe9') + "\r\n");
        return lines;
    }
    static QString longData(int i) { return QString("Report Run - %1 ").arg(i) + QString(3000, QChar(0x00e9)); }

    // The file after earlier bytes and one export: the lines of the rows in
    // the order the database returns them.
    static QByteArray expectedAfter(const QByteArray& earlier)
    {
        const QHash<QString, QByteArray> byRow = lines();
        QByteArray bytes = earlier;
        EXPECT_TRUE(OpenDatabase());
        Recordset rows(DbConnection);
        EXPECT_TRUE(rows.open("select * from tbllogging")) << rows.lastError().toStdString();
        EXPECT_EQ(rows.recordCount(), byRow.size());
        for (; !rows.eof(); rows.moveNext())
            bytes += byRow.value(rows.field("Date") + ' ' + rows.field("Data"), "(a row not in the test's log)");
        CloseDatabase();
        return bytes;
    }

    static void clickExport()
    {
        auto* log = Forms::loadedForm<Form20>();
        ASSERT_NE(log, nullptr);
        QTest::mouseClick(log->findChild<QWidget*>("Command2"), Qt::LeftButton);
        ASSERT_TRUE(waitForJobEnd(log));
    }

    inline static const QList<AccessLogRow> Fixture = {
        {"02/01/2025", "08:05", Marker, "Logged In"},
        {"02/01/2025", "08:06", Marker,
         QString("Report Run - Calls, by \"extension\", it's \u00a3 \u20ac \u03a9 \u00e9")},
        {"03/01/2025", "17:45", Marker, ""},
    };
    QList<QVariantList> m_saved;
};

// The rows written as they are read give the file it always had, byte for
// byte: appended to what it held, or made by the first export.
TEST_P(AccessLogExportDb, ExportWritesTheFileItAlwaysHad)
{
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitForJobEnd(log));
    EXPECT_EQ(listed(Forms::loadedForm<Form20>()->findChild<QTreeWidget*>("ListView1"), Marker).size(), 84);

    clickExport();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    const QByteArray first = expectedAfter({});
    EXPECT_TRUE(contents(exportFile()) == first);
    EXPECT_GT(first.size(), 3 * 64 * 1024); // written in several blocks

    clickExport();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(contents(exportFile()) == expectedAfter(first));
}

// A write that fails part way is said, and the file is left as it was: cut
// back to what it held, or not there when the export made it. (The size
// limit stands for a disk that fills during the export.)
TEST_P(AccessLogExportDb, AFailedWriteIsSaidAndLeavesTheFileAsItWas)
{
    const struct {
        const char* name;
        const char* earlier; // nullptr: no file before
        rlim_t limit;        // bytes past the earlier ones
    } cases[] = {
        {"full after a few rows", "earlier line\r\n", 200},
        {"full after the first block", "earlier line\r\n", 70 * 1024},
        {"full before the first byte", nullptr, 0},
        {"a new file full part way", nullptr, 200},
    };
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitForJobEnd(log));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(exportFile());
        if (c.earlier) {
            QFile file(exportFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.earlier) == qstrlen(c.earlier));
        }
        MessageBox::clearScript();
        {
            FileSizeLimit full(qstrlen(c.earlier) + c.limit);
            clickExport();
        }
        ASSERT_EQ(MessageBox::shown().size(), 1);
        const QString text = MessageBox::shown()[0].text;
        EXPECT_TRUE(text.startsWith("The access log could not be written to " + exportFile() + ": "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith("File too large")) << text.toStdString();
        if (c.earlier)
            EXPECT_TRUE(contents(exportFile()) == c.earlier) << contents(exportFile()).size() << " bytes";
        else
            EXPECT_FALSE(QFile::exists(exportFile()));
    }

    // A device that takes no byte: said.
    QFile::remove(exportFile());
    ASSERT_TRUE(QFile::link("/dev/full", exportFile()));
    MessageBox::clearScript();
    clickExport();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    const QString text = MessageBox::shown()[0].text;
    EXPECT_TRUE(text.endsWith("No space left on device")) << text.toStdString();
    EXPECT_TRUE(QFileInfo(exportFile()).isSymLink());
}

// Clear Log on the window's own connection: once the job's end is delivered
// the log holds only the row saying who cleared it; the list keeps the rows
// it showed until the window is opened again.
TEST_P(AccessLogExportDb, ClearLogLeavesOnlyTheClearingRow)
{
    Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(17, 45, 59)));
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitForJobEnd(log));
    QTest::mouseClick(log->findChild<QWidget*>("Command3"), Qt::LeftButton);
    EXPECT_TRUE(Job::isRunning(log));
    ASSERT_TRUE(waitForJobEnd(log));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(listed(log->findChild<QTreeWidget*>("ListView1"), Marker).size(), 84);

    ASSERT_TRUE(OpenDatabase());
    QList<AccessLogRow> rows;
    QString error;
    ASSERT_TRUE(readAll(&rows, &error)) << error.toStdString();
    EXPECT_EQ(rows, (QList<AccessLogRow>{{"04/03/2025", "17:45", "Administrator", "Access Log Cleared!"}}));
}

// The reader sends every row, in the order the server returns them, in as
// many batches as it takes; asked to stop, it ends as done with the rows it
// had read.
TEST_P(AccessLogExportDb, ReaderSendsEveryRowAndStopsWhenAsked)
{
    ASSERT_TRUE(OpenDatabase());
    QList<AccessLogRow> expected;
    QString error;
    ASSERT_TRUE(readAll(&expected, &error)) << error.toStdString();
    ASSERT_EQ(expected.size(), 84);

    AccessLogReader reader;
    QList<AccessLogRow> sent;
    QObject::connect(&reader, &AccessLogReader::rowsRead, [&sent](const QList<AccessLogRow>& rows) {
        EXPECT_FALSE(rows.isEmpty());
        sent += rows;
    });
    EXPECT_TRUE(reader.read(DbConnection, {}, &error)) << error.toStdString();
    EXPECT_EQ(sent, expected);

    sent.clear();
    int asked = 0;
    EXPECT_TRUE(reader.read(
        DbConnection, [&asked] { return ++asked == 3; }, &error))
        << error.toStdString();
    EXPECT_EQ(sent, expected.mid(0, 3));
}

INSTANTIATE_TEST_SUITE_P(Servers, AccessLogExportDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
