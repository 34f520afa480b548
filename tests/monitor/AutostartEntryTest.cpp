/*
 * Checks how AutostartEntry builds the Exec value of a desktop entry from a program path and an
 * optional environment, where it places the entry under XDG_CONFIG_HOME, and that write and remove
 * create and delete the file. Each file test points XDG_CONFIG_HOME at a fresh temporary folder
 * through ScopedEnv, so entries land there and vanish with the test. Where the written text is
 * compared, the registry variable is given no value, so Exec carries the quoted path alone.
 */
#include "monitor/AutostartEntry.h"

#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Monitor;

namespace {

// Each expected value is written as C++ source, so two layers of escaping show. For /opt/a\b/m the
// backslash is escaped once inside the quotes and once more for the string value, giving four
// backslashes in the file. A "%" is doubled without needing quotes, and a single quote brings
// quotes but no escape.
TEST(AutostartEntry, ExecValueQuotesAsDesktopEntriesDo)
{
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/orvane/Monitor/orvane_monitor", "/opt/orvane/Monitor/orvane_monitor"},
        // A blank needs quotes; inside them ", `, $ and \ are escaped, and the
        // string value escapes each backslash once more.
        {"/opt/Orvane Suite/Monitor/orvane_monitor", "\"/opt/Orvane Suite/Monitor/orvane_monitor\""},
        {"/opt/a\"b/orvane_monitor", "\"/opt/a\\\\\"b/orvane_monitor\""},
        {"/opt/$HOME/`x`/m", "\"/opt/\\\\$HOME/\\\\`x\\\\`/m\""},
        {"/opt/a\\b/m", "\"/opt/a\\\\\\\\b/m\""},
        {"/opt/100%/m", "/opt/100%%/m"},
        {"/opt/it's/m", "\"/opt/it's/m\""},
    };
    // Streaming the path names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(AutostartEntry::execValue(QString::fromUtf8(c.path)).toStdString(), c.exec) << c.path;
}

// With a registry folder of its own the entry runs the monitor through env,
// every argument quoted as the program path is.
TEST(AutostartEntry, ExecValueCarriesTheEnvironment)
{
    // The variable and its value form one word after env, quoted as a whole when needed: a blank
    // quotes "ORVANE_REGISTRY=/srv/Orvane Settings", and "$" is escaped and "%" doubled exactly as
    // in a program path.
    const struct {
        const char* folder;
        const char* exec;
    } cases[] = {
        {"/srv/orvane/registry", "env ORVANE_REGISTRY=/srv/orvane/registry /opt/o/orvane_monitor"},
        {"/srv/Orvane Settings", "env \"ORVANE_REGISTRY=/srv/Orvane Settings\" /opt/o/orvane_monitor"},
        {"/srv/$x%", "env \"ORVANE_REGISTRY=/srv/\\\\$x%%\" /opt/o/orvane_monitor"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutostartEntry::execValue("/opt/o/orvane_monitor", {{"ORVANE_REGISTRY", c.folder}}).toStdString(),
                  c.exec)
            << c.folder;
}

// fileFor lowercases the name and turns what is not kept into '-': "Orvane Monitor" becomes
// orvane-monitor, and "../x y" becomes -x-y, so no dot or slash of the name reaches the path.
TEST(AutostartEntry, FileNamedAfterTheRunValue)
{
    QTemporaryDir config;
    ScopedEnv home("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(AutostartEntry::folder(), config.path() + "/autostart");
    EXPECT_EQ(AutostartEntry::fileFor("Orvane Monitor"), config.path() + "/autostart/orvane-monitor.desktop");
    EXPECT_EQ(AutostartEntry::fileFor("../x y"), config.path() + "/autostart/-x-y.desktop");
}

// The entry is compared byte for byte, so any change to key order or line endings fails here. A
// second remove of an absent entry still returns true.
TEST(AutostartEntry, WriteAndRemove)
{
    QTemporaryDir config;
    ScopedEnv home("XDG_CONFIG_HOME", config.path().toUtf8());
    ScopedEnv registry("ORVANE_REGISTRY", std::nullopt);
    ASSERT_TRUE(AutostartEntry::write("Orvane Monitor", "/opt/Orvane Suite/Monitor/orvane_monitor"));
    QFile file(AutostartEntry::fileFor("Orvane Monitor"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Orvane Monitor\n"
                                         "Exec=\"/opt/Orvane Suite/Monitor/orvane_monitor\"\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n"));
    file.close();
    EXPECT_TRUE(AutostartEntry::remove("Orvane Monitor"));
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(AutostartEntry::remove("Orvane Monitor")); // nothing left to remove
}

TEST(AutostartEntry, AFullDiskIsReportedAndLeavesNoEntry)
{
    QTemporaryDir config;
    ScopedEnv home("XDG_CONFIG_HOME", config.path().toUtf8());
    ScopedEnv registry("ORVANE_REGISTRY", std::nullopt);
    ASSERT_TRUE(QDir().mkpath(AutostartEntry::folder()));
    QString error;
    {
        // With a file size limit of zero, any write of the entry fails; the inner braces lift the
        // limit before the folder is listed.
        FileSizeLimit full(0);
        EXPECT_FALSE(AutostartEntry::write("Orvane Monitor", "/opt/Orvane Suite/Monitor/orvane_monitor", &error));
    }
    // The error text passed back ends with the system's message for an over-limit write.
    EXPECT_TRUE(error.endsWith("File too large")) << error.toStdString();
    // Hidden files are listed too, so no leftover partial or temporary file may remain after the
    // failed write.
    EXPECT_TRUE(QDir(AutostartEntry::folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
