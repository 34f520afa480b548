/*
 * Runs the collector against a pseudo-terminal pair that stands in for a PBX on a serial line. It
 * checks the raw rows written to the shared database and the prompt replies sent back. Each
 * parameterised case pairs a database server type with a line setting. SetUp writes the serial
 * settings into the registry and a COMM.DAT reply file into the rig folder before any rig starts,
 * and this file's rows are cleared before and after each case. A separate test starts with no
 * device present and checks that the failure is logged and retried.
 */
#include "collector/CollectorService.h"
#include "collector/SerialLink.h"
#include "collector/SiteLinks.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/CollectorRig.h"
#include "support/EventWait.h"
#include "support/PtyPair.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSerialPort>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

// Rows of this file: the serial port's site "001" with data led by the marker.
const QString Mine = QStringLiteral("SiteID = '001' AND Data LIKE 'H14S %'");

// Line settings are held as the registry strings the collector reads, and are kept as C strings so
// they can also build the test name.
struct LineCase {
    const char* baud;
    const char* parity;
    const char* bits;
    const char* stop;
};

// Lets gtest print a case as baud,parity,bits,stop in failure messages instead of raw bytes.
void PrintTo(const LineCase& l, std::ostream* out)
{
    *out << l.baud << ',' << l.parity << ',' << l.bits << ',' << l.stop;
}

class SerialFeed : public ::testing::TestWithParam<std::tuple<QString, LineCase>> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(std::get<0>(GetParam()));
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, std::get<0>(GetParam())));
        m_rig.configure(m_reg);
        const LineCase& line = std::get<1>(GetParam());
        m_reg.setProductValue("CommMethod", "2");
        m_reg.setProductValue("SwitchComm", "1");
        // SwitchDevice names the collector end of the pseudo-terminal that each test creates
        // itself under the rig root.
        m_reg.setProductValue("SwitchDevice", m_rig.root() + "/collector-end");
        m_reg.setProductValue("SwitchBaud", line.baud);
        m_reg.setProductValue("SwitchParity", line.parity);
        m_reg.setProductValue("SwitchBits", line.bits);
        m_reg.setProductValue("SwitchStop", line.stop);
        QFile comm(m_rig.folder() + "/COMM.DAT");
        ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
        // A bare "?" is answered with Y and "LOGIN:" with secret. The test checks that only Y is
        // ever sent.
        comm.write("?,Y\r\nLOGIN:,secret\r\n");
        comm.close();
        // Without this, rows left by an earlier failed run would show up in rows().
        clean();
    }

    void TearDown() override
    {
        m_rig.stop();
        // Cleaning is skipped when no connection is open, as when SetUp stopped early.
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }

    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE " + Mine); }

    QStringList rows() const
    {
        Recordset rs(DbConnection);
        // Rows are ordered by ID so they come back in the order they were stored. EXPECT is used
        // rather than ASSERT because this method returns a value.
        EXPECT_TRUE(rs.open("SELECT Data FROM tblrawdata WHERE " + Mine + " ORDER BY ID")) << rs.lastError().toStdString();
        QStringList data;
        for (; !rs.eof(); rs.moveNext())
            data << rs.field("Data");
        return data;
    }

    TempRegistry m_reg;
    CollectorRig m_rig{""};
};

TEST_P(SerialFeed, StoresWholeLinesWithSite001AndAnswersPrompts)
{
    PtyPair pty(m_rig.root() + "/pbx-end", m_rig.root() + "/collector-end");
    ASSERT_TRUE(pty.isUp());
    QSerialPort pbx(m_rig.root() + "/pbx-end");
    ASSERT_TRUE(pbx.open(QIODevice::ReadWrite)) << pbx.errorString().toStdString();
    QByteArray answered;
    QObject::connect(&pbx, &QSerialPort::readyRead, [&] { answered += pbx.readAll(); });

    // Two site rows: the port is opened once, with the settings as given.
    CollectorForm& form = m_rig.start({CollectorRig::site("004", 1), CollectorRig::site("005", 1)}).form();
    ASSERT_TRUE(form.serialLink().MSComm1->isOpen());
    const LineCase& line = std::get<1>(GetParam());
    // The case's baud string is compared as an integer, so "1200" must give a port running at
    // 1200.
    EXPECT_EQ(form.serialLink().MSComm1->baudRate(), QString(line.baud).toInt());
    EXPECT_FALSE(form.siteLinks().Timer2->isActive());

    // Each write is flushed and the event loop is run, so the collector sees the bytes arrive in
    // separate pieces.
    const auto send = [&](const QByteArray& bytes) {
        pbx.write(bytes);
        pbx.waitForBytesWritten(1000);
        QCoreApplication::processEvents();
    };
    // The first row arrives split across two writes and must be stored joined. "?" is written on
    // its own, which is when it gets its Y.
    send("H14S 0800 ext201");
    send(" 00:01:05\r\nH14S tw");
    send("?");
    ASSERT_TRUE(waitUntil([&] { return answered == "Y"; }));
    send("o\r\nH14S three\r\nLOGIN:\r\n");
    ASSERT_TRUE(waitUntil([&] { return rows().size() >= 3; }));
    // A prompt of several characters never matches one character.
    EXPECT_EQ(answered, "Y");
    // Each stored row keeps its CR LF. Rows split at line ends, not at write boundaries.
    EXPECT_EQ(rows(), (QStringList{"H14S 0800 ext201 00:01:05\r\n", "H14S two\r\n", "H14S three\r\n"}));
}

// Every server type runs at both 1200 7E1 and 9600 8N1. The test name joins the server name with
// the four fields, as in <server>_1200E71.
INSTANTIATE_TEST_SUITE_P(Lines, SerialFeed,
                         ::testing::Combine(::testing::ValuesIn(TestDatabase::ServerTypes),
                                            ::testing::Values(LineCase{"1200", "E", "7", "1"},
                                                              LineCase{"9600", "N", "8", "1"})),
                         [](const auto& info) {
                             const LineCase& l = std::get<1>(info.param);
                             return TestDatabase::serverName(std::get<0>(info.param)).toStdString() + "_" + l.baud
                                 + l.parity + l.bits + l.stop;
                         });

TEST(SerialPort, APortThatCannotBeOpenedIsLoggedAndTriedAgain)
{
    TempRegistry reg;
    CollectorRig rig("");
    rig.configure(reg);
    reg.setProductValue("CollectDB", "yes");
    // No pseudo-terminal exists yet, so the start below cannot open the device.
    rig.configureSerial(reg);
    SerialLink& form = rig.start({CollectorRig::site("004", 1)}).form().serialLink();
    EXPECT_FALSE(form.MSComm1->isOpen());
    // A failed open leaves the port closed and arms the retry timer at 60000 ms.
    EXPECT_TRUE(form.retryTimer()->isActive());
    EXPECT_EQ(form.retryTimer()->interval(), 60000);

    PtyPair pty(rig.root() + "/pbx-end", rig.root() + "/collector-end");
    ASSERT_TRUE(pty.isUp());
    // Restarting the timer at 50 ms brings the retry forward now that the device exists.
    form.retryTimer()->start(50);
    EXPECT_TRUE(waitUntil([&] { return form.MSComm1->isOpen(); }));
    rig.stop();

    QFile log(rig.folder() + "/DebugLogging.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The logged line names the device followed by its line settings in parentheses as
    // baud,parity,bits,stop.
    EXPECT_TRUE(log.readAll().contains(("Serial port " + rig.root() + "/collector-end (9600,N,8,1) not opened").toUtf8()));
}

} // namespace
