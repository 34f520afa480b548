#include "support/CuttingRelay.h"
#include "support/OpeningStatements.h"
#include "support/ProcessEnd.h"
#include "support/ScopedEnv.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <gtest/gtest.h>

// A server that takes a connection but does not answer a statement the
// drivers send while it opens: the opening is given up within the
// connection's limits, and fails saying so, even where the driver would
// report the connection open; also on a port the driver takes from the
// environment.
namespace {

// The connection goes through a relay at the server's port on another
// loopback address, which the registry's DBIP names.
constexpr const char* RelayAddress = "127.0.0.2";

class UnansweredOpeningDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        TestDatabase::useFixtureRegistry(m_reg, GetParam());
        m_reg.setProductValue("DBIP", RelayAddress);
    }

    TempRegistry m_reg;
};

// Each statement of the opening, as a control run through the relay finds
// it, held in turn on a connection opened with a limit of 2 seconds on
// connecting and on each answer: each opening ends as a failed one, saying
// so about host.
void eachStatementHeldEndsAsAFailedOpening(CuttingRelay& relay, const QString& host)
{
    const QList<QByteArray> opening = OpeningStatements::find(relay);
    ASSERT_FALSE(opening.isEmpty());
    const QString message =
        QStringLiteral("The database server %1 did not answer within 2 seconds while the connection opened.").arg(host);
    for (qsizetype i = 0; i < opening.size(); ++i) {
        SCOPED_TRACE(opening[i].toStdString());
        relay.holdStatement(int(i) + 1);
        QProcess held;
        held.start(QStringLiteral(ORVANE_TEST_OPEN), {QStringLiteral("2"), QStringLiteral("2")});
        EXPECT_TRUE(endsWithin(held, 60000)) << "the opening is still held";
        EXPECT_EQ(relay.cuts(), 1);
        EXPECT_EQ(held.exitStatus(), QProcess::NormalExit);
        const QString said = QString::fromLocal8Bit(held.readAllStandardError());
        EXPECT_EQ(held.exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(message)) << said.toStdString();
    }
}

TEST_P(UnansweredOpeningDb, EachStatementOfTheOpeningHeldEndsAsAFailedOpening)
{
    CuttingRelay relay(GetParam(), RelayAddress);
    eachStatementHeldEndsAsAFailedOpening(relay, RelayAddress);
}

INSTANTIATE_TEST_SUITE_P(Servers, UnansweredOpeningDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

// The settings name the server's host only, and the environment names
// another port, where a relay to the server listens on 127.0.0.1.
struct EnvironmentPort {
    const char* dbType;
    const char* variable;
    // Whether the product connects to the port the environment names, else
    // to the server type's default port.
    bool taken;
    const char* name;
};

void PrintTo(const EnvironmentPort& row, std::ostream* out)
{
    *out << row.name;
}

class EnvironmentPortOpeningDb : public ::testing::TestWithParam<EnvironmentPort> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam().dbType);
        TestDatabase::useFixtureRegistry(m_reg, GetParam().dbType);
        m_reg.setProductValue("DBIP", "127.0.0.1");
    }

    TempRegistry m_reg;
};

// Where the port is taken, its opening has its limit as on the default
// port; where it is not, the product never reaches it.
TEST_P(EnvironmentPortOpeningDb, TheOpeningHasItsLimitOnThePortItConnectsTo)
{
    CuttingRelay relay(GetParam().dbType);
    ASSERT_NE(relay.port(), 0);
    const ScopedEnv port(GetParam().variable, QByteArray::number(relay.port()));
    if (GetParam().taken) {
        eachStatementHeldEndsAsAFailedOpening(relay, QStringLiteral("127.0.0.1"));
        return;
    }
    QProcess opened;
    opened.start(QStringLiteral(ORVANE_TEST_OPEN), {QStringLiteral("2"), QStringLiteral("2")});
    EXPECT_TRUE(endsWithin(opened, 60000));
    EXPECT_EQ(opened.exitCode(), 0) << opened.readAllStandardError().toStdString();
    EXPECT_EQ(relay.connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, EnvironmentPortOpeningDb,
                         ::testing::Values(EnvironmentPort{"3", "PGPORT", true, "PostgreSQL"},
                                           EnvironmentPort{"1", "MYSQL_TCP_PORT", false, "MariaDB"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
