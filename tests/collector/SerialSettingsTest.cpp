/*
 * Checks SerialSettings::parse, which turns the registry's comm number, device and line strings
 * into a port description, or refuses them with an error that names the bad setting. One test
 * compares the device and line text per case, or the first word of the error. The other checks the
 * mapping onto QSerialPort values.
 */
#include "collector/SerialSettings.h"

#include <gtest/gtest.h>

using namespace Collector;

namespace {

struct Case {
    const char* comm;
    const char* device;
    const char* baud;
    const char* parity;
    const char* bits;
    const char* stop;
    const char* expected; // device and line settings, or the value refused
};

TEST(SerialSettings, ReadsPortAndLineSettings)
{
    // A comm number n gives /dev/ttyS(n-1), so 3 gives /dev/ttyS2. A non-empty device is trimmed
    // and used instead, even with comm 2. An empty or 0 comm with no device is refused. Parity is
    // upper-cased, so "o" becomes O.
    const Case cases[] = {
        {"1", "", "9600", "N", "8", "1", "/dev/ttyS0 9600,N,8,1"},
        {"3", "", "1200", "E", "7", "1", "/dev/ttyS2 1200,E,7,1"},
        {"14", "", "921600", "o", "5", "1.5", "/dev/ttyS13 921600,O,5,1.5"},
        {"2", " /dev/ttyUSB0 ", "110", "M", "6", "2", "/dev/ttyUSB0 110,M,6,2"},
        {"", "/dev/ttyUSB1", "2400", "S", "8", "1", "/dev/ttyUSB1 2400,S,8,1"},
        {"", "", "9600", "N", "8", "1", "SwitchComm"},
        {"0", "", "9600", "N", "8", "1", "SwitchComm"},
        {"1", "", "fast", "N", "8", "1", "SwitchBaud"},
        {"1", "", "9600", "X", "8", "1", "SwitchParity"},
        {"1", "", "9600", "N", "9", "1", "SwitchBits"},
        {"1", "", "9600", "N", "8", "3", "SwitchStop"},
    };
    for (const Case& c : cases) {
        QString error;
        const auto s = SerialSettings::parse(c.comm, c.device, c.baud, c.parity, c.bits, c.stop, &error);
        // On refusal only the error's first word is compared, which is the name of the setting
        // refused.
        const QString got = s ? s->device + " " + s->lineSettings : error.section(' ', 0, 0);
        EXPECT_EQ(got, QString(c.expected)) << c.comm << " " << c.device << " " << c.baud;
    }
}

TEST(SerialSettings, LineSettingsMapOntoThePort)
{
    // A null error pointer is accepted when the caller needs no message.
    const auto s = SerialSettings::parse("1", "", "1200", "E", "7", "1.5", nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->baudRate, 1200);
    EXPECT_EQ(s->parity, QSerialPort::EvenParity);
    EXPECT_EQ(s->dataBits, QSerialPort::Data7);
    EXPECT_EQ(s->stopBits, QSerialPort::OneAndHalfStop);
}

} // namespace
