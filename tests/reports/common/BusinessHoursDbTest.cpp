/*
 * Swaps the site and call tables on each test server for one site and three calls, then runs the
 * shipped report from two entry points. SetUp saves the existing sites so TearDown can put them
 * back, closes the database, and copies the shipped report template into the test folder. Each
 * test reads the report's text and maps it back to call times through the calls' destination
 * numbers. Because TearDown resets Clock, the fixed clock set by the scheduled test does not
 * outlive it.
 */
#include "platform/Clock.h"
#include "reports/reports/Form7.h"
#include "reports/reports/Form8.h"
#include "reports/scheduled/ScheduledRun.h"
#include "reports/scheduled/ScheduledTask.h"
#include "reports/shell/Form1.h"
#include "shared/Modini.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "support/EventWait.h"
#include "support/ReportsWindows.h"
#include "support/ScopedEnv.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace Reports;

// The shipped "Out Of Hours Calls" on the real servers with business hours
// never set, as the installation leaves them (no TimeOpen, no TimeClosed):
// the options window's 08:30 to 17:30 apply, so a midday call is left out of
// the report run from the active preset reports window and of the scheduled
// report alike.
namespace {

const QString OutOfHours = QStringLiteral("Out Of Hours Calls");

// Time and number of three calls at site 001 on 5 March 2024.
const QList<QPair<QString, QString>> Calls = {
    {"07:10", "01130000710"}, {"12:00", "01130001200"}, {"18:20", "01130001820"}};

// Parameterised by server type, one instance per entry of TestDatabase::ServerTypes.
class BusinessHoursNeverSetDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        // XDG_RUNTIME_DIR points into m_runtime, so the folder must exist before anything runs.
        ASSERT_TRUE(m_runtime.isValid());
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // Precondition: the server's settings really are unset, or the default would not be what
        // is tested.
        ASSERT_EQ(m_registry.productValue("TimeOpen"), "");
        ASSERT_EQ(m_registry.productValue("TimeClosed"), "");
        SiteTable sites(DbConnection);
        const auto rows = sites.readAll();
        ASSERT_TRUE(rows) << sites.lastError().toStdString();
        // The sites are saved and m_ready is set before the first DELETE. If an assertion stops
        // SetUp earlier, TearDown leaves the tables untouched.
        m_savedSites = *rows;
        m_ready = true;
        run("DELETE FROM tblphonedata");
        run("DELETE FROM tblsite");
        SiteRow first;
        first.ID = 1;
        first.Name = "Head";
        first.Area = "0113";
        ASSERT_TRUE(sites.insert(first)) << sites.lastError().toStdString();
        // The three calls share date, extension and site and differ only in Time and DestNum, so
        // the destination number alone tells which call a report lists.
        for (const auto& [time, number] : Calls)
            run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, "
                "Error, Supervision, Speedcall, Forward, Trunk, Account, Site) VALUES ('05/03/2024', ?, '00:01:00', "
                "'2001', '001', '2001', ?, 0, 0, 0, 0, 0, 'T1', '', '001')",
                {time, number});
        // The fixture's connection is closed once the rows are in; TearDown reopens it with
        // OpenDatabase.
        CloseDatabase();
        for (const char* sub : {"Reports/Scheduled", "out"})
            ASSERT_TRUE(QDir(folder()).mkpath(QLatin1String(sub)));
        const QString shipped = "STD_" + OutOfHours + ".ovt";
        // The copy under Reports/Standard is what puts the report in the window's list and lets
        // the scheduled run find it by name.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_SOURCE_DIR "/reports/reports/Standard/") + shipped,
                                folder() + "/Reports/Standard/" + shipped));
    }

    void TearDown() override
    {
        // Restores only when SetUp got as far as saving the sites and the database opens again.
        if (m_ready && OpenDatabase()) {
            run("DELETE FROM tblphonedata");
            run("DELETE FROM tblsite");
            SiteTable sites(DbConnection);
            for (const SiteRow& row : m_savedSites)
                sites.insert(row);
            CloseDatabase();
        }
        Clock::reset();
        ReportsWindowTest::TearDown();
    }

    // A failed ASSERT here returns from this helper only; gtest records the failure and the caller
    // carries on.
    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute(sql, binds)) << sql.toStdString() << ": " << rs.lastError().toStdString();
    }

    // Which of the three calls the text lists, as their times.
    static QStringList listedCalls(const QString& text)
    {
        // The result follows the order of Calls, not of the text. For example, text naming
        // 01130001820 and then 01130000710 gives {"07:10", "18:20"}.
        QStringList times;
        for (const auto& [time, number] : Calls) {
            if (text.contains(number))
                times << time;
        }
        return times;
    }

    TempRegistry m_registry;
    QTemporaryDir m_runtime;
    ScopedEnv m_runtimeEnv{"XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())};
    QList<SiteRow> m_savedSites;
    bool m_ready = false;
};

TEST_P(BusinessHoursNeverSetDb, ThePresetReportLeavesOutAMiddayCall)
{
    const QString server = DBIP; // the menu is shown as connected elsewhere
    // Forty-two "1" characters grant every right from 1 to 42.
    showMainWindow<Form1>(QString(42, '1'));
    DBIP = server;
    Form7* window = show<Form7>();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* list = child<QListWidget>(window, "List2");
    const auto found = list->findItems(OutOfHours, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Clicking the centre of the item's rectangle selects it, which is what enables Command1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    ASSERT_TRUE(child(window, "Command1")->isEnabled());
    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    // Waits up to 60 s for the viewer to load and the list window to unload. On a timeout, the
    // last message box's text is printed as the reason.
    ASSERT_TRUE(waitUntil([] { return Forms::isLoaded("Form8") && !Forms::isLoaded("Form7"); }, 60000))
        << (MessageBox::shown().isEmpty() ? std::string() : MessageBox::shown().last().text.toStdString());
    settle();
    auto* viewer = qobject_cast<Form8*>(Forms::find("Form8"));
    ASSERT_TRUE(viewer);
    const QString report = child<QTextBrowser>(viewer, "WebBrowser1")->toPlainText();
    // 12:00 falls inside 08:30 to 17:30, so only the early and late calls remain.
    EXPECT_EQ(listedCalls(report), (QStringList{"07:10", "18:20"})) << report.toStdString();
}

TEST_P(BusinessHoursNeverSetDb, TheScheduledReportLeavesOutAMiddayCall)
{
    ScheduledTask task;
    task.name = "Nightly";
    task.report = OutOfHours;
    task.user = "Administrator";
    task.output = "File";
    task.outputLocation = QDir(folder()).filePath("out") + "/";
    task.site = "ALL";
    QString error;
    // The task is written to Reports/Scheduled under the name "Nightly", as the next check
    // expects.
    ASSERT_TRUE(ScheduledTasks::writeFile(task, &error)) << error.toStdString();
    const QString path = QDir(folder()).filePath("Reports/Scheduled/Nightly.ovr");
    ASSERT_TRUE(QFile::exists(path));

    // Fixing the clock just after the calls' day makes the run independent of the real date.
    Clock::setFixed(QDateTime(QDate(2024, 3, 6), QTime(0, 30)));
    // Each argument is read back from the [General] section of the written file, so the run gets
    // what writeFile stored.
    const auto key = [&path](const char* name) { return ReadIni("General", QLatin1String(name), path); };
    const ScheduledRunResult result =
        RunScheduledReport(key("Report"), key("User"), key("Output"), key("OutputLocation"), path);
    ASSERT_EQ(result.outcome, ScheduledRunResult::Outcome::Delivered) << result.error.toStdString();
    // Two rows: the 07:10 and 18:20 calls.
    EXPECT_EQ(result.rows, 2);
    QFile file(result.deliveredTo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromLatin1(file.readAll());
    EXPECT_EQ(listedCalls(report), (QStringList{"07:10", "18:20"})) << report.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, BusinessHoursNeverSetDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
