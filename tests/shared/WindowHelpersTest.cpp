#include "shared/WindowHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// ---- IsIP ----------------------------------------------------------------

struct IpCase {
    const char* text;
    bool expected;
};

void PrintTo(const IpCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class IsIPTest : public ::testing::TestWithParam<IpCase> { };

TEST_P(IsIPTest, AcceptsDottedAddressesOnly)
{
    EXPECT_EQ(IsIP(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsIPTest, ::testing::Values(IpCase{"192.168.0.1", true}, IpCase{"0.0.0.0", true}, IpCase{"255.255.255.255", true}, IpCase{"1..2.3", true},                                                                                                                                                                                                                                                                                                                                                                                                                                                            // three dots; the empty part reads as 0
                                                            IpCase{"1...2", true}, IpCase{"001.002.003.004", true}, IpCase{"010.0000000000000000000001.1.1", true}, IpCase{".1.2.3", false}, IpCase{"1.2.3.", false}, IpCase{".", false}, IpCase{"...", false}, IpCase{"1.2.3", false}, IpCase{"1..2", false}, IpCase{"1.2.3.4.5", false}, IpCase{"256.1.1.1", false}, IpCase{"1.2.3.256", false}, IpCase{"1.2.3.99999999999999999999999", false}, IpCase{"1.2.3.a", false}, IpCase{"1.2.3.-4", false}, IpCase{"1.2.3.+4", false}, IpCase{" 192.168.0.1", false}, IpCase{"192.168.0.1 ", false}, IpCase{"192.168.0.\xd9\xa1", false}, // a digit, but not 0 to 9
                                                            IpCase{"", false}));

// ---- IsPort --------------------------------------------------------------

TEST(IsPortTest, AcceptsWholeNumbersFromOneTo65535Only)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"1", true}, {"1752", true}, {"65535", true}, {"08080", true}, {"0", false}, {"65536", false}, {"99999", false}, {"100000", false}, {"", false}, {"-1", false}, {"+80", false}, {" 80", false}, {"80 ", false}, {"8.0", false}, {"abc", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPort(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(NotAPortMessage("Listen Port", "70000"),
              "The Listen Port \"70000\" is not a port number: enter a whole number from 1 to 65535.");
}

// ---- DirExists -------------------------------------------------------------

TEST(DirExistsTest, TrueOnlyForAnExistingFolder)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const std::pair<QString, bool> rows[] = {
        {dir.path(), true},
        {dir.path() + "/", true},
        {dir.filePath("file.txt"), false},
        {dir.filePath("missing"), false},
        {"", false},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(DirExists(path), expected) << path.toStdString();
}

// ---- ShellOpen -------------------------------------------------------------

TEST(ShellOpenTest, AMissingTargetGivesFileNotFound)
{
    // Opening itself is the desktop's; its tests live with the process runner.
    QTemporaryDir dir;
    EXPECT_EQ(ShellOpen(dir.filePath("missing.pdf"), 1), 2);
}

} // namespace
