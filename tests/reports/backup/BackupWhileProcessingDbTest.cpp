#include "reports/backup/Form4.h"

#include "platform/gui/Job.h"
#include "reports/backup/BackupWriter.h"
#include "shared/Recordset.h"
#include "support/InstalledBuild.h"
#include "support/Mitel3300Record.h"
#include "support/ReportsWindows.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Reports;

// Backups taken while the processor moves a backlog of raw rows into calls
// (each batch's calls stored and its raw rows deleted in one transaction):
// every call is in each file exactly once, as a call or as its raw line.
namespace {

const QString Site = QStringLiteral("497");

// Rows of one Mitel 3300 site, each an outgoing call of its own: the number
// dialled carries the row's number, and so does the call stored from it.
// Enough that the processor is still storing them while a backup is taken.
constexpr int RawRows = 150000;

QString rawLine(int key)
{
    const QString dialled = QStringLiteral("012%1").arg(key, 8, 10, QLatin1Char('0'));
    return Mitel3300Record().duration("00:05:01").answer("002").digits(dialled).sent();
}

// The number of the call a line of the site carries, '012' and eight digits:
// a call's DestNum or a raw line's dialled digits.
const QRegularExpression CallKey(QStringLiteral("012(\\d{8})"));

class BackupWhileProcessingDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ReportsWindowTest::SetUp();
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        m_reg.setProductValue("Set", "A");
        m_reg.setProductValue("LostCalls", "0");
        removeOwnRows();
        ASSERT_TRUE(Recordset(DbConnection).execute("INSERT INTO tblsite (ID, Name, SystemCode) VALUES (?, ?, ?)", {Site.toInt(), "Backup while processing", "1"}));
        addRawRows();
        CloseDatabase();
        ASSERT_TRUE(m_processorFolder.isValid());
        m_processor = QDir(m_processorFolder.path()).filePath("orvane_processor");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/loaders/orvane_processor"), m_processor));
    }

    void TearDown() override
    {
        if (m_run.state() != QProcess::NotRunning) {
            m_run.kill();
            m_run.waitForFinished(60000);
        }
        if (OpenDatabase())
            removeOwnRows();
        ReportsWindowTest::TearDown();
    }

    void removeOwnRows()
    {
        Recordset rs(DbConnection);
        rs.execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site});
        rs.execute("DELETE FROM tblphonedata WHERE Site = ?", {Site});
        rs.execute("DELETE FROM tblsite WHERE ID = ?", {Site.toInt()});
        rs.execute("DELETE FROM tbllogging WHERE Data LIKE ?", {"%" + folder() + "%"});
    }

    void addRawRows()
    {
        const int perStatement = 500;
        for (int first = 0; first < RawRows; first += perStatement) {
            const int part = std::min(perStatement, RawRows - first);
            QVariantList binds;
            for (int key = first; key < first + part; ++key)
                binds << rawLine(key) << Site;
            const QString values = QStringList(part, "(?, ?)").join(',');
            ASSERT_TRUE(Recordset(DbConnection).execute("INSERT INTO tblrawdata (Data, SiteID) VALUES " + values, binds));
        }
    }

    int calls()
    {
        EXPECT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        const int n = rs.open("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {Site}) ? rs.field(0).toInt() : -1;
        CloseDatabase();
        return n;
    }

    // Starts the processor and returns once it has stored its first batch,
    // so that what follows runs while it stores the others.
    void startProcessor()
    {
        m_run.start(m_processor, {});
        ASSERT_TRUE(m_run.waitForStarted(60000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return calls() > 0 || m_run.state() == QProcess::NotRunning; }, 120000));
        ASSERT_EQ(m_run.state(), QProcess::Running) << "the processor ended before a backup could begin";
    }

    // Whether the processor is still at work (its end noticed without an event loop).
    bool processorRunning()
    {
        if (m_run.state() == QProcess::Running)
            m_run.waitForFinished(0);
        return m_run.state() == QProcess::Running;
    }

    void waitForProcessor()
    {
        if (processorRunning())
            ASSERT_TRUE(m_run.waitForFinished(240000));
        EXPECT_EQ(m_run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_run.exitCode(), 0) << m_run.readAllStandardError().toStdString();
        EXPECT_EQ(calls(), RawRows);
    }

    // Every call of the site is in the file in exactly one line. *midRun:
    // whether the file holds calls and raw lines both, so that it was read
    // while the processor ran.
    static void expectEveryCallOnce(const QString& path, bool* midRun)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray callHead = Backup::table("tblphonedata")->head().toLatin1();
        const QByteArray rawHead = Backup::table("tblrawdata")->head().toLatin1();
        const QByteArray siteEnd = ",'" + Site.toLatin1() + "')";
        QList<int> lines(RawRows, 0);
        int asCalls = 0;
        int asRaw = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QByteArray text = line.chopped(line.endsWith('\r') ? 1 : 0);
            const bool call = text.startsWith(callHead);
            if (!(call || text.startsWith(rawHead)) || !text.endsWith(siteEnd))
                continue;
            const QRegularExpressionMatch key = CallKey.match(QString::fromLatin1(text));
            ASSERT_TRUE(key.hasMatch()) << text.toStdString();
            ++lines[key.captured(1).toInt()];
            ++(call ? asCalls : asRaw);
        }
        const qsizetype missing = lines.count(0);
        const qsizetype doubled = RawRows - missing - lines.count(1);
        EXPECT_EQ(missing, 0) << "calls missing from " << path.toStdString() << " (" << asCalls << " calls and "
                              << asRaw << " raw lines in it)";
        EXPECT_EQ(doubled, 0) << "calls in more than one line";
        *midRun = asCalls > 0 && asRaw > 0;
    }

    TempRegistry m_reg;
    QTemporaryDir m_processorFolder;
    QString m_processor;
    QProcess m_run;
};

// The backup and restore window: backups of the call data and the raw data,
// one after the other until the processor has stored every call.
TEST_P(BackupWhileProcessingDb, WindowBackupsHoldEveryCallOnce)
{
    startProcessor();
    int midRunBackups = 0;
    for (int n = 0; processorRunning(); ++n) {
        m_session.AccessRights = Rights(QString("1111111") + "11111111");
        m_session.LoggedInUser = "Administrator";
        Form4* w = show<Form4>();
        const QString path = QDir(folder()).filePath(QStringLiteral("window%1.ovb").arg(n));
        child<QLineEdit>(w, "Text2")->setText(path);
        for (const char* box : {"Check1", "Check2"})
            child<QCheckBox>(w, box)->setChecked(true);
        QTest::mouseClick(child(w, "Command3"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([w] { return !Forms::isLoaded("Form4") || !Job::isRunning(w); }, 120000));
        settle();
        ASSERT_FALSE(MessageBox::shown().isEmpty());
        ASSERT_EQ(MessageBox::shown().last().text, Form4::BackupCompleteMessage);
        MessageBox::clearScript();
        bool midRun = false;
        expectEveryCallOnce(path, &midRun);
        midRunBackups += midRun;
    }
    EXPECT_GE(midRunBackups, 1) << "no backup was read while the processor ran: more raw rows are needed";
    waitForProcessor();
}

// The reports tool's Backup mode, installed, as the daily task starts it.
TEST_P(BackupWhileProcessingDb, BackupModeFilesHoldEveryCallOnce)
{
    const InstalledBuild installed;
    ASSERT_TRUE(installed.ok()) << installed.error().toStdString();
    const QString program = installed.path("Reports/orvane_reports");
    const QString file = installed.path("Reports/" + Backup::AutomatedBackupFile);
    startProcessor();
    int midRunBackups = 0;
    while (processorRunning()) {
        QProcess backup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        backup.setProcessEnvironment(env);
        backup.start(program, {"Backup"});
        ASSERT_TRUE(backup.waitForFinished(120000));
        ASSERT_EQ(backup.exitCode(), 0) << backup.readAllStandardError().toStdString();
        bool midRun = false;
        expectEveryCallOnce(file, &midRun);
        midRunBackups += midRun;
    }
    EXPECT_GE(midRunBackups, 1) << "no backup was read while the processor ran: more raw rows are needed";
    waitForProcessor();
}

INSTANTIATE_TEST_SUITE_P(Servers, BackupWhileProcessingDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
