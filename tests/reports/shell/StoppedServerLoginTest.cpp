#include "platform/gui/Job.h"
#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/shell/Form6.h"
#include "shared/Database.h"
#include "support/PrivateServer.h"
#include "support/ReportsWindows.h"
#include "support/ScopedEnv.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <optional>

using namespace Reports;

namespace {

// The login window against a PostgreSQL server of the test's own whose
// processes are stopped, over TCP (the server's kernel takes the connection,
// the server never answers) or over its Unix socket. The settings name a
// host only: the login takes the server's port from PGPORT.
class StoppedServerLogin : public ReportsWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        QString why;
        m_server = PrivateServer::start(SqlDialect::Server::PostgreSql, &why);
        if (!m_server)
            GTEST_SKIP() << why.toStdString();
        m_port.emplace("PGPORT", QByteArray::number(m_server->port()));
        DBType = SqlDialect(SqlDialect::Server::PostgreSql).dbType();
        DBIP = GetParam() ? m_server->socketFolder() : "127.0.0.1";
        SQLUser = "postgres";
        SQLPass = "";
        m_server->pause();
        m_login = show<Form6>();
        // The shortest connect time-out the PostgreSQL driver takes.
        m_login->setTimeouts({2, 3});
    }

    void TearDown() override
    {
        if (m_server)
            m_server->resume();
        ReportsWindowTest::TearDown();
    }

    QString outcome() const
    {
        const QLabel* label4 = m_login->findChild<QLabel*>("Label4");
        return label4->isVisible() ? label4->text() : QString();
    }

    std::unique_ptr<PrivateServer> m_server;
    std::optional<ScopedEnv> m_port;
    QPointer<Form6> m_login;
};

// Each attempt ends within its time-outs (30 seconds at most) with the
// database message and is not counted: three of them leave the window open,
// with no message box.
TEST_P(StoppedServerLogin, EndsWithinItsTimeoutsUncounted)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_FALSE(m_login.isNull());
        QTest::keyClicks(m_login->findChild<QLineEdit*>("Text1"), "Administrator");
        QTest::keyClicks(m_login->findChild<QLineEdit*>("Text2"), "secret");
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(m_login->findChild<QLineEdit*>("Text2"), Qt::Key_Return);
        // Waits past the bound, so that an attempt that hangs still ends the test.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_login.isNull() || !Job::isRunning(m_login); }, 90000));
        EXPECT_LT(clock.elapsed(), 30000) << "the login waits for the stopped server";
        settle();
        ASSERT_FALSE(m_login.isNull());
        EXPECT_EQ(outcome(), Form6::NoDatabase);
        m_login->findChild<QLineEdit*>("Text1")->clear();
    }
    EXPECT_TRUE(Forms::isLoaded("Form6"));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, StoppedServerLogin, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("PostgreSQLUnixSocket") : std::string("PostgreSQL");
});

} // namespace
