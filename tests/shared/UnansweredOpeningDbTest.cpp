#include "support/CuttingRelay.h"
#include "support/OpeningStatements.h"
#include "support/ProcessEnd.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <gtest/gtest.h>

// A server that takes a connection but does not answer a statement the
// drivers send while it opens: the opening is given up within the
// connection's limits, and fails saying so, even where the driver would
// report the connection open.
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

// Each statement of the opening held in turn, on a connection opened with a
// limit of 2 seconds on connecting and on each answer.
TEST_P(UnansweredOpeningDb, EachStatementOfTheOpeningHeldEndsAsAFailedOpening)
{
    CuttingRelay relay(GetParam(), RelayAddress);
    const QList<QByteArray> opening = OpeningStatements::find(relay);
    ASSERT_FALSE(opening.isEmpty());
    const QString message =
        QStringLiteral("The database server %1 did not answer within 2 seconds while the connection opened.")
            .arg(RelayAddress);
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

INSTANTIATE_TEST_SUITE_P(Servers, UnansweredOpeningDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
