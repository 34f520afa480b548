/*
 * Checks the table of setting definitions and the helpers that read and write through it, against
 * a temporary registry that each value test owns. The first test walks every definition: no two
 * share a sub key and name place without regard to case, and lookup by name, by sub key and by
 * enum all lead back to that same entry. The second writes and reads values through the helpers
 * and checks the text actually stored.
 */
#include "shared/Settings.h"

#include "support/TempRegistry.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(Settings_, EachValueIsNamedOnceAndFoundByItsNameInAnyCase)
{
    QSet<QString> seen;
    for (const SettingDefinition& d : Settings::all()) {
        const QString subKey = QString::fromLatin1(d.subKey);
        const QString place = subKey + "\\" + d.name;
        EXPECT_FALSE(seen.contains(place.toLower())) << place.toStdString();
        seen.insert(place.toLower());
        EXPECT_EQ(Settings::find(QString::fromLatin1(d.name).toUpper(), subKey.toLower()), &d) << place.toStdString();
        EXPECT_EQ(&Settings::definition(d.setting), &d);
    }
    // Places are unique and every definition was visited once, so equal sizes mean one definition
    // for each of the Setting::Count enumerators.
    EXPECT_EQ(seen.size(), static_cast<qsizetype>(Setting::Count));
    // Collector\Version is a setting, yet a lookup of Version with no sub key finds nothing, so
    // the sub key is part of the match.
    EXPECT_EQ(Settings::find("Version"), nullptr);
    EXPECT_EQ(Settings::find("Pending", "Archive")->setting, Setting::PendingArchives);
    EXPECT_EQ(Settings::name(Setting::ReportTitleColour), "rptTC");
    EXPECT_EQ(Settings::keyPath(Setting::ReportsVersion), "Software\\Tessivar Software\\Orvane\\Reports");
}

TEST(Settings_, ValuesAreReadAndWrittenWhereTheTableSays)
{
    // reg reads and writes the stored product values directly, so each helper's effect is checked
    // as stored text.
    TempRegistry reg;
    // Written as texts, a flag as "1"/"0", a sub key's value under its sub key.
    EXPECT_EQ(Settings::write(Setting::DebugLogging, true), 0);
    EXPECT_EQ(reg.productValue("DebugLogging"), "1");
    EXPECT_EQ(Settings::write(Setting::PendingArchives, QStringLiteral("a.zip|b.zip")), 0);
    EXPECT_EQ(reg.productValue("Pending", "Archive"), "a.zip|b.zip");
    // A value written under a sub key leaves the value of the same name outside it untouched.
    EXPECT_EQ(reg.productValue("Pending"), "");
    EXPECT_EQ(Settings::text(Setting::PendingArchives), "a.zip|b.zip");

    // The three flag readings: exactly "1", exactly "0", neither "0" nor empty.
    const struct {
        const char* stored;
        bool on;
        bool off;
        bool nonZero;
    } flags[] = {{"1", true, false, true}, {"0", false, true, false}, {"", false, false, false}, {" 1", false, false, true}, {"yes", false, false, true}, {"00", false, false, true}};
    // Each flag helper compares the whole stored text, not a number: " 1", "yes" and "00" are
    // neither on nor off, yet count as non-zero because they are neither "0" nor empty.
    for (const auto& flag : flags) {
        reg.setProductValue("LostCalls", flag.stored);
        EXPECT_EQ(Settings::isOn(Setting::LostCalls), flag.on) << flag.stored;
        EXPECT_EQ(Settings::isOff(Setting::LostCalls), flag.off) << flag.stored;
        EXPECT_EQ(Settings::isNonZero(Setting::LostCalls), flag.nonZero) << flag.stored;
    }
    // A value never written reads as not non-zero, just like an empty one.
    EXPECT_FALSE(Settings::isNonZero(Setting::SMTPSSL)); // missing

    // The fall-back text is taken for an empty or missing value only.
    EXPECT_EQ(Settings::textOrDefault(Setting::TimeOpen), "08:30");
    reg.setProductValue("TimeOpen", "");
    EXPECT_EQ(Settings::textOrDefault(Setting::TimeOpen), "08:30");
    reg.setProductValue("TimeOpen", "07:45");
    EXPECT_EQ(Settings::textOrDefault(Setting::TimeOpen), "07:45");
    EXPECT_EQ(Settings::textOrDefault(Setting::Currency), QString::fromUtf8("\xC2\xA3"));
    // Each setting has its own fall-back; DBIP's is empty, so a missing DBIP still reads as empty
    // text.
    EXPECT_EQ(Settings::textOrDefault(Setting::DBIP), "");

    // The message names the value by sub key and name, not by the full key path.
    EXPECT_EQ(Settings::notWritten(Setting::CollectorVersion),
              "The registry value Collector\\Version could not be written.");
}
