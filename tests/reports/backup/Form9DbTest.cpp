#include "reports/backup/Form9.h"

#include "platform/PidFile.h"
#include "platform/Services.h"
#include "platform/gui/Job.h"
#include "shared/CallFieldNames.h"
#include "shared/CollectorService.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "support/AccessLogRows.h"
#include "support/BuiltCollector.h"
#include "support/EventWait.h"
#include "support/ReportsWindows.h"
#include "support/ScopedEnv.h"
#include "support/Screenshot.h"
#include "support/StandInDaemon.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Reports;

// The archive window on both real servers: a run to the database and to a
// file from the window, with the collector (a stand-in under the pid-file
// backend) stopped and started again, the window's running state with its
// close box refused, its reset, the closing boxes and the log row.
namespace {

using TestDatabase::onSharedConnection;

const QString Marker = QStringLiteral("I27 archive marker");

class ArchiveWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        // The reports tool's folder is Reports below the installation root.
        setProgramFolder(QDir(folder()).filePath("Reports"));
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(m_work.isValid() && m_target.isValid());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        clean();
        CloseDatabase();
        m_session.LoggedInUser = Marker;
        m_session.AccessRights = Rights("001");
        Form9::setFileChooser([this](QWidget*) { return m_browsed; });
    }

    void TearDown() override
    {
        Form9::setFileChooser({});
        ArchiveCalls::setCollectorStopLimit(0);
        StandInDaemon::killAll(collector());
        if (OpenDatabase())
            clean();
        ReportsWindowTest::TearDown();
    }

    static void clean()
    {
        for (const char* table : {"tblphonedata", "tblarchive"})
            EXPECT_TRUE(PreparedStatement(DbConnection).run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
        AccessLogRows::remove(Marker);
    }

    static void store(const QStringList& dates)
    {
        onSharedConnection([&] {
            const SqlDialect dialect = *Database::dialect(DbConnection);
            QStringList columns;
            for (const QString& name : callColumns())
                columns.append(dialect.name(name));
            for (const QString& date : dates) {
                PreparedStatement insert(DbConnection);
                EXPECT_TRUE(insert.run(QStringLiteral("INSERT INTO tblphonedata (%1) VALUES (%2)")
                                           .arg(columns.join(", "), QStringList(15, "?").join(", ")),
                                       {date, "09:15", "00:01:05", "2001", "003", "2001", "01132 496000", 0, 0, 1, 0, 0,
                                        "T1", QString(), "001"}))
                    << insert.lastError().toStdString();
            }
            return true;
        });
    }
    static qint64 count(const QString& table)
    {
        return onSharedConnection([&] {
            PreparedStatement select(DbConnection);
            EXPECT_TRUE(select.run("SELECT COUNT(*) FROM " + table));
            return select.query().next() ? select.query().value(0).toLongLong() : qint64(-1);
        });
    }
    static QStringList auditRows()
    {
        return onSharedConnection([] { return AccessLogRows::of(Marker); });
    }

    QString collector() const { return QDir(folder()).filePath("Collector/orvane_collector"); }
    qint64 startCollector()
    {
        EXPECT_TRUE(StandInDaemon::copyTo(collector()));
        EXPECT_TRUE(Services::start(collectorService(folder()), 5000));
        const auto started = StandInDaemon::waitStarted(collector());
        EXPECT_TRUE(started);
        StandInDaemon::forgetStart(collector());
        return started ? started->pid : 0;
    }

    static void click(QWidget* window, const char* name)
    {
        QTest::mouseClick(child(window, name), Qt::LeftButton, {}, QPoint(6, 6));
    }
    static QString enabled(QWidget* window, const QStringList& names)
    {
        QString flags;
        for (const QString& name : names)
            flags += child(window, name)->isEnabled() ? '1' : '0';
        return flags;
    }
    static QStringList titles()
    {
        QStringList texts;
        for (const MessageBox::Shown& box : MessageBox::shown())
            texts << box.title;
        return texts;
    }
    static bool checked(QWidget* window, const char* name) { return child<QRadioButton>(window, name)->isChecked(); }
    static QString text(QWidget* window, const char* name) { return child<QLineEdit>(window, name)->text(); }

    // Starts the run (answering Yes) and checks the running state at once,
    // before the job can end: the inputs off, the progress frame shown, the
    // close box and the Close button refused. Then waits for its end.
    void runAndCheckRunningState(Form9* form)
    {
        MessageBox::clearScript();
        MessageBox::scriptAnswer(MessageBox::Result::Yes);
        click(form, "Command3");
        ASSERT_TRUE(form->isArchiving());
        auto* job = form->findChild<Job*>();
        ASSERT_NE(job, nullptr);
        m_progressTexts.clear();
        QObject::connect(job, &Job::progressed, form,
                         [this](qint64, qint64, const QString& text) { m_progressTexts.append(text); });
        EXPECT_TRUE(child(form, "Frame2")->isVisible());
        EXPECT_EQ(enabled(form, {"Command3", "Command1", "Text1", "Text2", "Text3", "Combo1", "Combo2", "Command2"}),
                  "00000000");
        EXPECT_EQ(enabled(form, {"Option1", "Option2", "Option3", "Option4"}), "1111");
        saveScreenshot(form, "Form9-running");
        EXPECT_FALSE(form->close());
        EXPECT_FALSE(Forms::Unload(form));
        EXPECT_TRUE(form->isVisible());
        ASSERT_TRUE(waitUntil([form] { return !form->isArchiving(); }, 60000));
        settle();
    }

    QTemporaryDir m_work;
    QTemporaryDir m_target;
    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_work.path().toUtf8()};
    TempRegistry m_registry;
    QString m_browsed;
    QStringList m_progressTexts; // the texts the run sent to Label8
};

const QStringList Dates = {"14/03/2006", "31/12/2005", "01/01/2006", "", "15/06/2007"};

TEST_P(ArchiveWindowDb, ToDatabaseRunsWithTheCollectorStoppedAndResetsTheWindow)
{
    store(Dates);
    const qint64 pid = startCollector();
    Form9* form = show<Form9>();
    click(form, "Option1");
    QTest::keyClicks(child(form, "Text3"), "2006");
    click(form, "Option4");

    runAndCheckRunningState(form);

    EXPECT_EQ(titles(), QStringList({"Archive", "Archive Complete!"}));
    ASSERT_FALSE(m_progressTexts.isEmpty());
    EXPECT_EQ(m_progressTexts.last(), "Processing Record 5 of 5");
    EXPECT_EQ(MessageBox::shown().last().text, "Orvane archive complete!");
    EXPECT_EQ(MessageBox::shown().last().icon, MessageBox::Icon::Information);
    EXPECT_EQ(count("tblarchive"), 2);
    EXPECT_EQ(count("tblphonedata"), 3);
    EXPECT_EQ(auditRows(), QStringList{"Data Archived"});
    // The reset: no period, the destination kept, the boxes empty and off.
    EXPECT_FALSE(checked(form, "Option1"));
    EXPECT_FALSE(checked(form, "Option2"));
    EXPECT_TRUE(checked(form, "Option4"));
    EXPECT_EQ(enabled(form, {"Command3", "Command1", "Option1", "Option2", "Text3", "Combo1", "Combo2", "Text1", "Text2", "Command2"}),
              "1111000000");
    EXPECT_EQ(text(form, "Text3"), "");
    EXPECT_FALSE(child(form, "Frame2")->isVisible());
    EXPECT_EQ(child<QLabel>(form, "Label8")->text(), "");
    EXPECT_EQ(child<QProgressBar>(form, "ProgressBar1")->value(), 0);

    const auto restarted = StandInDaemon::waitStarted(collector());
    ASSERT_TRUE(restarted);
    EXPECT_NE(restarted->pid, pid);
    EXPECT_FALSE(StandInDaemon::running(pid, collector()));
}

TEST_P(ArchiveWindowDb, ToFileWritesTheArchiveAndLeavesTheFileInputsOnAndEmpty)
{
    store(Dates);
    startCollector();
    m_browsed = QDir(m_target.path()).filePath("Jan06");
    Form9* form = show<Form9>();
    click(form, "Option2");
    child<QComboBox>(form, "Combo1")->setCurrentText("12/2005");
    child<QComboBox>(form, "Combo2")->setCurrentText("01/2006");
    click(form, "Option3");
    click(form, "Command2");
    ASSERT_EQ(text(form, "Text2"), m_browsed + ".ovf");
    saveScreenshot(form, "Form9-to-file");

    runAndCheckRunningState(form);

    EXPECT_EQ(titles(), QStringList({"Archive", "Archive Complete!"}));
    EXPECT_TRUE(QFileInfo(m_browsed + ".ovf").isFile());
    EXPECT_EQ(count("tblphonedata"), 3);
    EXPECT_EQ(count("tblarchive"), 0);
    EXPECT_EQ(auditRows(), QStringList{"Data Archived"});
    EXPECT_TRUE(checked(form, "Option3"));
    EXPECT_FALSE(checked(form, "Option1") || checked(form, "Option2"));
    EXPECT_EQ(enabled(form, {"Text1", "Text2", "Command2", "Combo1", "Combo2"}), "11100");
    EXPECT_EQ(text(form, "Text1"), "");
    EXPECT_EQ(text(form, "Text2"), "");
    // The month lists keep their items chosen.
    EXPECT_EQ(child<QComboBox>(form, "Combo2")->currentText(), "01/2006");
    EXPECT_TRUE(StandInDaemon::waitStarted(collector()));
}

TEST_P(ArchiveWindowDb, AnEmptyTableGivesTheErrorBoxThenTheCompletionAndOneLogRow)
{
    startCollector();
    Form9* form = show<Form9>();
    click(form, "Option1");
    QTest::keyClicks(child(form, "Text3"), "2006");
    click(form, "Option4");

    runAndCheckRunningState(form);

    ASSERT_EQ(titles(), QStringList({"Archive", "Error", "Archive Complete!"}));
    EXPECT_EQ(MessageBox::shown()[1].text, "An error has occured. This may be due to missing or corrupt call data.");
    EXPECT_EQ(MessageBox::shown()[1].icon, MessageBox::Icon::Critical);
    EXPECT_EQ(auditRows(), QStringList{"Data Archived"});
    EXPECT_TRUE(StandInDaemon::waitStarted(collector()));
}

// Without a collector to start again the closing box says so.
TEST_P(ArchiveWindowDb, ACollectorThatCannotStartIsNamedInTheClosingBox)
{
    store(Dates);
    Form9* form = show<Form9>();
    click(form, "Option1");
    QTest::keyClicks(child(form, "Text3"), "2007");
    click(form, "Option4");
    runAndCheckRunningState(form);
    ASSERT_EQ(titles(), QStringList({"Archive", "Archive Complete!"}));
    EXPECT_EQ(MessageBox::shown().last().text,
              "Orvane archive complete!\r\n\r\nThe collector could not be started again: The service OrvaneCollect is "
              "not installed.\r\nNo calls are captured until it runs.");
    EXPECT_EQ(count("tblarchive"), 1);
}

// The archive stops a collector started by hand (it holds its pid file) and
// starts the service again: one collector runs after it, not two.
TEST_P(ArchiveWindowDb, ACollectorStartedByHandIsStoppedAndOneRunsAfterTheArchive)
{
    store(Dates);
    ASSERT_TRUE(BuiltCollector::copyTo(collector()));
    const auto byHand = BuiltCollector::runByHand(collector());
    ASSERT_TRUE(waitUntil([this] { return m_registry.productValue("Version", "Collector") == "1.16.0"; }));
    Form9* form = show<Form9>();
    click(form, "Option1");
    QTest::keyClicks(child(form, "Text3"), "2006");
    click(form, "Option4");

    runAndCheckRunningState(form);

    EXPECT_EQ(titles(), QStringList({"Archive", "Archive Complete!"}));
    EXPECT_EQ(count("tblarchive"), 2);
    EXPECT_TRUE(BuiltCollector::ended(*byHand)) << "the collector started by hand was not stopped";
    const QList<qint64> running = StandInDaemon::processesOf(collector());
    ASSERT_EQ(running.size(), 1);
    EXPECT_NE(running.first(), byHand->processId());
    EXPECT_EQ(Services::status(collectorService(folder())), Services::State::Running);
}

// A collector that cannot be stopped (its pid file held by a process that is
// not this installation's collector run by this user, as a collector run by
// another account is) does not keep the archive from running: the calls are
// archived, the closing box says the collector could not be stopped nor
// started again, and no collector is started beside the holder.
TEST_P(ArchiveWindowDb, ACollectorThatCannotBeStoppedLeavesTheArchiveRunningAndIsNamed)
{
    store(Dates);
    ASSERT_TRUE(BuiltCollector::copyTo(collector()));
    const QString pidFile = Services::pidFilePath(collectorService(folder()));
    const PidFile::Claim held = PidFile::hold(pidFile);
    ASSERT_TRUE(held.file) << held.error.toStdString();
    Form9* form = show<Form9>();
    click(form, "Option1");
    QTest::keyClicks(child(form, "Text3"), "2006");
    click(form, "Option4");

    runAndCheckRunningState(form);

    ASSERT_EQ(titles(), QStringList({"Archive", "Archive Complete!"}));
    const QString heldBy =
        QString("its pid file %1 is held by process %2, which is not %3 run by this user.").arg(pidFile).arg(::getpid()).arg(collector());
    EXPECT_EQ(MessageBox::shown().last().text,
              "Orvane archive complete!\r\n\r\nThe collector could not be stopped before the archive: The service "
              "OrvaneCollect could not be stopped: "
                  + heldBy
                  + "\r\n\r\nThe collector could not be started again: The service OrvaneCollect was not started: "
                  + heldBy + "\r\nNo calls are captured until it runs.");
    EXPECT_EQ(MessageBox::shown().last().icon, MessageBox::Icon::Information);
    EXPECT_EQ(count("tblarchive"), 2);
    EXPECT_EQ(count("tblphonedata"), Dates.size() - 2);
    EXPECT_EQ(auditRows(), QStringList{"Data Archived"});
    // No second collector was started beside the one holding the pid file.
    EXPECT_TRUE(StandInDaemon::processesOf(collector()).isEmpty());
    const PidFile::Holder holder = PidFile::holder(pidFile);
    EXPECT_TRUE(holder.held);
    EXPECT_EQ(holder.pid, ::getpid());
}

// A collector that does not stop within the limit (here stopped by SIGSTOP)
// was asked to stop and may stop at any moment after the archive: the
// closing box says so, never that it captured calls meanwhile; and once it
// does stop, none runs.
TEST_P(ArchiveWindowDb, ACollectorStillStoppingAtTheLimitIsSaidToStopAnyMoment)
{
    store(Dates);
    const qint64 pid = startCollector();
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    ArchiveCalls::setCollectorStopLimit(500);
    Form9* form = show<Form9>();
    click(form, "Option1");
    QTest::keyClicks(child(form, "Text3"), "2006");
    click(form, "Option4");

    runAndCheckRunningState(form);
    ::kill(pid_t(pid), SIGCONT);

    ASSERT_EQ(titles(), QStringList({"Archive", "Archive Complete!"}));
    EXPECT_EQ(MessageBox::shown().last().text,
              "Orvane archive complete!\r\n\r\nThe collector was asked to stop and had not stopped when the archive "
              "began: The service OrvaneCollect did not stop within 1 seconds.\r\nIt may still stop at any moment, and "
              "once it does no calls are captured until it is started again.");
    EXPECT_EQ(count("tblarchive"), 2);
    EXPECT_TRUE(waitUntil([&] { return !StandInDaemon::running(pid, collector()); }, 10000));
    EXPECT_TRUE(StandInDaemon::processesOf(collector()).isEmpty());
}

// A period that cannot be right is refused with a message naming its box,
// before the collector is stopped: no file, no call moved, no log row.
TEST_P(ArchiveWindowDb, APeriodThatCannotBeRightIsRefusedBeforeTheCollectorStops)
{
    store(Dates);
    const qint64 pid = startCollector();
    const struct {
        const char* what;
        const char* year; // null: the months
        const char* message;
    } cases[] = {
        {"a letter in the year", "20x6",
         "The year box of \"Entire Year\" must hold a year of four digits, i.e. 2006: \"20x6\" is not one."},
        {"a short year", "206",
         "The year box of \"Entire Year\" must hold a year of four digits, i.e. 2006: \"206\" is not one."},
        {"months ending before they start", nullptr,
         "The month in the box \"And\" (01/2006) is before the month in the box \"Between:\" (03/2006): choose a "
         "range of months that does not end before it starts."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_browsed = QDir(m_target.path()).filePath("refused");
        Form9* form = show<Form9>();
        if (c.year) {
            click(form, "Option1");
            QTest::keyClicks(child(form, "Text3"), c.year);
        } else {
            click(form, "Option2");
            child<QComboBox>(form, "Combo1")->setCurrentText("03/2006");
            child<QComboBox>(form, "Combo2")->setCurrentText("01/2006");
        }
        click(form, "Option3");
        click(form, "Command2");
        MessageBox::clearScript();
        MessageBox::scriptAnswer(MessageBox::Result::Yes);
        click(form, "Command3");
        ASSERT_TRUE(waitUntil([form] { return !form->isArchiving(); }, 60000));
        settle();

        EXPECT_EQ(titles(), QStringList({"Archive", "Archive"}));
        EXPECT_EQ(MessageBox::shown().last().text, c.message);
        EXPECT_EQ(MessageBox::shown().last().icon, MessageBox::Icon::Exclamation);
        EXPECT_FALSE(QFileInfo::exists(m_browsed + ".ovf"));
        EXPECT_TRUE(StandInDaemon::running(pid, collector()));
        EXPECT_EQ(count("tblphonedata"), Dates.size());
        EXPECT_TRUE(auditRows().isEmpty());
        // The choices stay for the user to put right.
        EXPECT_EQ(text(form, "Text2"), m_browsed + ".ovf");
        EXPECT_EQ(enabled(form, {"Command3", "Command1"}), "11");
        unloadAll();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ArchiveWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
