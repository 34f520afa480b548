#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "reports/options/AccessLogService.h"
#include "reports/options/Form20.h"
#include "shared/AccessLog.h"
#include "shared/Recordset.h"
#include "support/ReportsWindows.h"
#include "support/RolledBackTransaction.h"
#include "support/Screenshot.h"
#include "support/TestDatabase.h"

#include <QFile>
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
    QTest::mouseClick(log->findChild<QWidget*>("Command2"), Qt::LeftButton);
    QTest::mouseClick(log->findChild<QWidget*>("Command2"), Qt::LeftButton);
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    QFile file(QDir(folder()).filePath("AccessLog.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_FALSE(QByteArray(text).replace("\r\n", "").contains('\n'));   // every line ends in CR LF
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
    ASSERT_TRUE(QDir(folder()).mkdir("AccessLog.txt"));   // a folder where the file should be
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    QTest::mouseClick(log->findChild<QWidget*>("Command2"), Qt::LeftButton);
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
        ASSERT_TRUE(AccessLogService::readRows(&rows, &error)) << error.toStdString();
        EXPECT_EQ(rows, (QList<AccessLogRow>{{"04/03/2025", "17:45", Marker, "Access Log Cleared!"}}));
    }
    // Rolled back: the rows written before are there again, the clearing row is not.
    QList<AccessLogRow> rows;
    ASSERT_TRUE(AccessLogService::readRows(&rows, nullptr));
    QList<AccessLogRow> ours;
    for (const AccessLogRow& row : rows)
        if (row.user == Marker)
            ours.append(row);
    EXPECT_EQ(ours, Rows);
}

INSTANTIATE_TEST_SUITE_P(Servers, AccessLogWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
