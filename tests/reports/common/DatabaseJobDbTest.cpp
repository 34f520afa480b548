/*
 * Checks startDatabaseJob on each test server. The work function receives a named connection it
 * can query, and a connection that fails to open ends the job with a failed result without calling
 * the work. Each result is taken from the first argument of the first Job::finished emission.
 */
#include "reports/common/DatabaseJob.h"

#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>

using namespace Reports;

namespace {

class DatabaseJobDb : public ::testing::TestWithParam<QString> { };

// The work runs on its own named connection, opened on the worker.
TEST_P(DatabaseJobDb, WorkGetsItsOwnConnection)
{
    ORVANE_REQUIRE_TEST_SERVER(GetParam());
    TempRegistry reg;
    TestDatabase::useFixtureRegistry(reg, GetParam());
    QWidget w;
    Job* job = startDatabaseJob(&w, DatabaseSettings::read(), [](JobContext&, const QString& connection) {
        QSqlQuery query(QSqlDatabase::database(connection));
        // A failed query or an empty result becomes a failed JobResult carrying the server's error
        // text.
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM tblsite")) || !query.next())
            return JobResult::failed(query.lastError().text());
        return JobResult::done(query.value(0));
    });
    QSignalSpy finished(job, &Job::finished);
    // wait runs the event loop until finished arrives or 20 s pass.
    ASSERT_TRUE(finished.wait(20000));
    const auto result = finished.first().first().value<JobResult>();
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.value.isValid());
}

TEST_P(DatabaseJobDb, ConnectionThatCannotOpenEndsTheJobUnrun)
{
    TempRegistry reg;
    TestDatabase::useFixtureRegistry(reg, GetParam());
    DatabaseSettings settings = DatabaseSettings::read();
    // A wrong password is enough to stop the connection opening.
    settings.password = QStringLiteral("not the password");
    // Atomic because the work would run on the worker thread while the test reads the flag on this
    // one.
    std::atomic_bool ran{false};
    QWidget w;
    Job* job = startDatabaseJob(&w, settings, [&](JobContext&, const QString&) {
        ran = true;
        return JobResult::done();
    });
    QSignalSpy finished(job, &Job::finished);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(finished.first().first().value<JobResult>().ok);
    EXPECT_FALSE(ran);
}

INSTANTIATE_TEST_SUITE_P(Servers, DatabaseJobDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
