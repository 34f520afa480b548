/*
 * Exercises the options logic that runs behind the window, with a temporary registry and a scratch
 * installation in place of the real ones. A table of cases feeds one parameterized test: each case
 * seeds a registry value and loads the values. It then compares what the controls would show, and
 * after setting the other boxes' ticks, what Save and Exit would write. Other tests cover the load
 * and save orders, the Settings Changed prompt, and reading and writing the reply tables. They
 * also cover the backup task's decision and its cron entry, the colour text and Save's report when
 * no database can be reached.
 */
#include "platform/MessageBox.h"
#include "reports/options/BackupTask.h"
#include "reports/options/OptionsController.h"
#include "reports/options/ReplyTables.h"
#include "reports/options/ReportColours.h"
#include "shared/Database.h"
#include "shared/Settings.h"
#include "support/ScratchInstallation.h"
#include "support/TempRegistry.h"

#include <QDir>

#include <algorithm>
#include <gtest/gtest.h>

using namespace Reports;

// The options window's logic without its window: the settings table,
// leaving without saving, the reply tables, the backup task and the
// report colours.
namespace {

// What a setting's controls show: a box's or list's text, "1"/"0" for a
// check box, the ticked option button's code ("" for none).
QString shownState(const OptionsSetting& setting, const OptionsValues& values)
{
    // Only the setting's value key is used: OptionsValues::text already gives the shown form for
    // every kind of setting.
    return values.text(setting.value);
}

struct SettingCase {
    const char* value;
    std::optional<QString> stored;       // nothing: the value is missing
    QString shown;                       // see shownState
    std::optional<QString> written;      // nothing: Save writes no value
    QList<QPair<Setting, bool>> ticks{}; // other check boxes' ticks at Save
};

// GoogleTest calls this to name a parameter in failure output, as the value and its stored text,
// or <missing>.
void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.value << "=" << (c.stored ? c.stored->toStdString() : "<missing>");
}

// Worked cases from the rows: CommMethod stored as "3" shows no tick and writes "1", and
// SwitchComm "15" is not an entry, so it shows and writes "". Lang "2057" falls back to 1033, and
// ReportAlign "l" matches no option, so it shows "" and writes "C". ListenPort, ProxyIP and
// ProxyPort are written only when their box is ticked.
const SettingCase SettingCases[] = {
    {"TimeOpen", std::nullopt, "08:30", "08:30"},
    {"TimeOpen", "07:45", "07:45", "07:45"},
    {"TimeClosed", "", "17:30", "17:30"},
    {"TimeClosed", "18:00", "18:00", "18:00"},
    {"CommMethod", "2", "2", "2"},
    {"CommMethod", "1", "", "1"},
    {"CommMethod", "3", "", "1"},
    {"CommMethod", std::nullopt, "", "1"},
    {"SwitchComm", "3", "3", "3"},
    {"SwitchComm", "15", "", ""},
    {"SwitchBaud", "9600", "9600", "9600"},
    {"SwitchBaud", "9601", "", ""},
    {"SwitchParity", "e", "E", "E"},
    {"SwitchBits", "8", "8", "8"},
    {"SwitchStop", "1.5", "1.5", "1.5"},
    {"ListenFeed", "1", "1", "1"},
    {"ListenFeed", "yes", "1", "1"},
    {"ListenFeed", "0", "0", "0"},
    {"ListenFeed", std::nullopt, "0", "0"},
    {"ListenPort", std::nullopt, "1752", "1752", {{Setting::ListenFeed, true}}},
    {"ListenPort", "2000", "2000", "2000", {{Setting::ListenFeed, true}}},
    {"ListenPort", "2000", "2000", std::nullopt, {{Setting::ListenFeed, false}}},
    {"LocalIP", "10.0.0.9", "", ""},
    {"UseProxy", "1", "1", "1"},
    {"UseProxy", "", "0", "0"},
    {"ProxyIP", "proxy.local", "proxy.local", "proxy.local", {{Setting::UseProxy, true}}},
    {"ProxyIP", "proxy.local", "proxy.local", std::nullopt, {{Setting::UseProxy, false}}},
    {"ProxyPort", "8080", "8080", std::nullopt, {{Setting::UseProxy, false}}},
    {"ProxyPort", std::nullopt, "", "", {{Setting::UseProxy, true}}},
    {"SMTPServer", "mail.example.com", "mail.example.com", "mail.example.com"},
    {"SMTPPort", "25", "25", "25"},
    {"SMTPPort", "not a port", "not a port", "not a port"}, // stored as typed, no check
    {"SMTPUser", "reports", "reports", "reports"},
    {"SMTPPass", "p@ss \"word\"", "p@ss \"word\"", "p@ss \"word\""},
    {"SMTPEmail", "calls@example.com", "calls@example.com", "calls@example.com"},
    {"SMTPAuth", "1", "1", "1"},
    {"SMTPAuth", "0", "0", "0"},
    {"SMTPSSL", "True", "1", "1"},
    {"SMTPSSL", std::nullopt, "0", "0"},
    {"ReportsLocation", "/srv/reports", "/srv/reports", "/srv/reports"},
    {"ReportsLocation", std::nullopt, "", ""},
    {"LostCalls", "1", "1", "1"},
    {"LostCalls", "0", "0", "0"},
    {"V1Reports", "1", "1", "1"},
    {"V1Reports", "", "0", "0"},
    // The tick follows the caption "Compute call costs per report".
    {"CostCompute", "0", "1", "0"},
    {"CostCompute", "2", "1", "0"},
    {"CostCompute", "1", "0", "1"},
    {"CostCompute", "", "0", "1"},
    {"CostCompute", std::nullopt, "0", "1"},
    {"Providers", "1", "1", "1"},
    {"Providers", "2", "2", "2"},
    {"Providers", std::nullopt, "", "2"},
    {"Providers", "3", "", "2"},
    {"AreaCode", "1", "1", "1"},
    {"AreaCode", "0", "0", "0"},
    {"Currency", "€", "€", "€"},
    {"Currency", "chf", "CHF", "CHF"},
    {"Currency", "0", "£", "£"},
    {"Currency", std::nullopt, "£", "£"},
    {"Currency", "NOK", "NOK", "NOK"}, // kept as an entry of its own
    {"Lang", "1033", "1033", "1033"},
    {"Lang", "1036", "1036", "1036"},
    {"Lang", "3082", "3082", "3082"},
    {"Lang", "1031", "1031", "1031"},
    {"Lang", "1040", "1040", "1040"},
    {"Lang", "1041", "1041", "1041"},
    {"Lang", "2057", "1033", "1033"},
    {"Lang", std::nullopt, "1033", "1033"},
    {"DebugLogging", "1", "1", "1"},
    {"DebugLogging", "0", "0", "0"},
    {"ReportAlign", "L", "L", "L"},
    {"ReportAlign", "C", "C", "C"},
    {"ReportAlign", "R", "R", "R"},
    {"ReportAlign", "l", "", "C"},
    {"ReportAlign", std::nullopt, "", "C"},
};

class SettingRow : public ::testing::TestWithParam<SettingCase> {
protected:
    // Each case gets its own registry and installation, so no stored value carries over to the
    // next row.
    TempRegistry m_registry;
    ScratchInstallation m_installation;
};

// Stored value -> what the load shows -> what Save and Exit writes.
TEST_P(SettingRow, LoadsAndWrites)
{
    const SettingCase& c = GetParam();
    if (c.stored)
        m_registry.setProductValue(c.value, *c.stored);
    OptionsValues values = OptionsController::loadValues();
    const SettingDefinition* definition = Settings::find(c.value);
    ASSERT_NE(definition, nullptr);
    const OptionsSetting* setting = OptionsSettings::find(definition->setting);
    ASSERT_NE(setting, nullptr);
    // A Constant setting such as LocalIP has no control, so only what it writes is checked.
    if (setting->kind != OptionsSetting::Kind::Constant) {
        EXPECT_EQ(shownState(*setting, values), c.shown);
    }
    for (const auto& [box, ticked] : c.ticks)
        values.shown[box] = ticked ? "1" : "0";
    // An empty optional means Save writes nothing for this setting.
    EXPECT_EQ(OptionsSettings::written(*setting, values), c.written);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingRow, ::testing::ValuesIn(SettingCases));

TEST(OptionsSettingsTest, EverySettingIsLoadedAndSavedOnce)
{
    QList<Setting> values;
    for (const OptionsSetting& setting : OptionsSettings::table())
        values.append(setting.value);
    QList<Setting> loaded = OptionsSettings::loadOrder();
    // LocalIP is in the save order only, so it is added here before the sorted lists are compared
    // with the table.
    loaded.append(Setting::LocalIP); // written, never read
    std::sort(loaded.begin(), loaded.end());
    QList<Setting> saved = OptionsSettings::saveOrder();
    std::sort(saved.begin(), saved.end());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(loaded, values);
    EXPECT_EQ(saved, values);
}

// The load reads the serial settings after the others (their lists are
// filled first); Save and Exit writes the reply tables after LocalIP and the
// backup task after TimeClosed, so its order is fixed too.
TEST(OptionsSettingsTest, LoadAndSaveRunInTheirOrders)
{
    using S = Setting;
    EXPECT_EQ(OptionsSettings::loadOrder(),
              (QList<Setting>{S::LostCalls, S::V1Reports, S::AreaCode, S::Currency, S::CostCompute,
                              S::ListenFeed, S::ListenPort, S::UseProxy, S::ProxyIP, S::ProxyPort,
                              S::TimeOpen, S::TimeClosed, S::DebugLogging, S::SMTPAuth, S::SMTPSSL,
                              S::ReportsLocation, S::DocsLocation, S::SMTPServer, S::SMTPPort, S::SMTPUser,
                              S::SMTPPass, S::SMTPEmail, S::Providers, S::ReportAlign, S::SwitchComm,
                              S::SwitchBaud, S::SwitchParity, S::SwitchBits, S::SwitchStop, S::CommMethod,
                              S::Lang}));
    EXPECT_EQ(OptionsSettings::saveOrder(),
              (QList<Setting>{S::SwitchComm, S::SwitchBaud, S::SwitchParity, S::SwitchBits, S::SwitchStop,
                              S::CommMethod, S::AreaCode, S::LocalIP, S::CostCompute, S::ReportAlign,
                              S::ListenFeed, S::ListenPort, S::Lang, S::UseProxy, S::ProxyIP,
                              S::ProxyPort, S::Currency, S::DebugLogging, S::SMTPServer, S::SMTPPort,
                              S::SMTPUser, S::SMTPPass, S::SMTPEmail, S::SMTPAuth, S::SMTPSSL,
                              S::TimeOpen, S::TimeClosed, S::ReportsLocation, S::DocsLocation, S::LostCalls,
                              S::V1Reports, S::Providers}));

    // No two settings share a place, and no place is skipped.
    for (int OptionsSetting::*step : {&OptionsSetting::loadStep, &OptionsSetting::saveStep}) {
        QList<int> steps;
        for (const OptionsSetting& setting : OptionsSettings::table()) {
            if (setting.*step > 0)
                steps.append(setting.*step);
        }
        std::sort(steps.begin(), steps.end());
        for (int i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps.at(i), i + 1);
    }
}

TEST(OptionsSettingsTest, CurrencyListKeepsAStoredSymbolItDoesNotOffer)
{
    TempRegistry registry;
    registry.setProductValue("Currency", "NOK");
    const OptionsValues values = OptionsController::loadValues();
    const QStringList entries = values.entries.value(Setting::Currency);
    // The first nine entries are the offered currencies, and a stored symbol they lack is appended
    // after them.
    EXPECT_EQ(entries.mid(0, 9), OptionsSettings::listEntries().value(Setting::Currency));
    EXPECT_EQ(entries.mid(9), QStringList{"NOK"});
}

TEST(OptionsSettingsTest, MissingDocsLocationShowsTheProgramsCompanyDocs)
{
    TempRegistry registry;
    ScratchInstallation installation;
    const OptionsValues values = OptionsController::loadValues();
    // Without a stored value, the box shows the Company Docs folder inside the installation's
    // reports folder; a stored value replaces it.
    EXPECT_EQ(values.text(Setting::DocsLocation), QDir(installation.reportsFolder()).filePath("Company Docs"));
    registry.setProductValue("DocsLocation", "/srv/docs");
    EXPECT_EQ(OptionsController::loadValues().text(Setting::DocsLocation), "/srv/docs");
}

// ---- Exit Without Saving ----

TEST(OptionsExitTest, AsksOnlyAfterListChanges)
{
    MessageBox::clearScript();
    // Without a list change, exit is allowed and no box is shown.
    EXPECT_TRUE(OptionsController::exitWithoutSaving(false));
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    MessageBox::scriptAnswer(MessageBox::Result::No);
    EXPECT_FALSE(OptionsController::exitWithoutSaving(true));
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    EXPECT_TRUE(OptionsController::exitWithoutSaving(true));
    // Only the two asked questions are shown, both with the Settings Changed text, an information
    // icon and Yes and No buttons.
    ASSERT_EQ(MessageBox::shown().size(), 2);
    const MessageBox::Shown box = MessageBox::shown().front();
    EXPECT_EQ(box.text, OptionsController::SettingsChangedQuestion);
    EXPECT_EQ(box.title, "Settings Changed");
    EXPECT_EQ(box.icon, MessageBox::Icon::Information);
    EXPECT_EQ(box.buttons, MessageBox::Buttons::YesNo);
    MessageBox::clearScript();
}

// ---- reply tables ----

struct ReplyCase {
    const char* box;
    QByteArray file;
};

TEST(ReplyTablesTest, BoxTextRoundTripsThroughTheFile)
{
    ScratchInstallation installation;
    // Write adds one CRLF after the box text, so an empty box gives a lone "\r\n". Characters go
    // out one byte each, with £ written as 0xA3.
    const ReplyCase cases[] = {
        {"", "\r\n"},
        {"LOGIN:,admin", "LOGIN:,admin\r\n"},
        {"a,b\r\n\r\n\"x,y\",z", "a,b\r\n\r\n\"x,y\",z\r\n"},
        {"Pwd £5,ok", "Pwd \xa3"
                      "5,ok\r\n"},
    };
    const QString path = ReplyTables::path(ReplyTables::SerialFile);
    EXPECT_EQ(path, QDir(installation.collectorFolder()).filePath("COMM.DAT"));
    for (const ReplyCase& c : cases) {
        QString error;
        ASSERT_TRUE(ReplyTables::write(path, QString::fromUtf8(c.box), &error)) << error.toStdString();
        EXPECT_EQ(installation.collectorFile("COMM.DAT"), c.file);
        // Reading the written file gives back the exact box text, so each case round-trips.
        EXPECT_EQ(ReplyTables::readForBox(path), QString::fromUtf8(c.box));
    }
}

TEST(ReplyTablesTest, ReadingDropsLeadingEmptyLinesAndTheLastLineEnd)
{
    ScratchInstallation installation;
    const QString path = ReplyTables::path(ReplyTables::NetworkFile);
    // A missing file reads as empty text.
    EXPECT_EQ(ReplyTables::readForBox(path), ""); // missing
    // Leading empty lines are dropped, bare LF becomes CRLF, and only the last line end is
    // removed, so "A,B\r\n\r\n" reads back as "A,B\r\n".
    const QPair<QByteArray, QString> cases[] = {
        {"\r\n\r\nA,B\r\n", "A,B"},
        {"A,B\n\nC,D\n", "A,B\r\n\r\nC,D"},
        {"A,B\r\n\r\n", "A,B\r\n"},
        {"A,B", "A,B"},
    };
    for (const auto& [file, box] : cases) {
        installation.writeCollectorFile("IP.DAT", file);
        EXPECT_EQ(ReplyTables::readForBox(path), box) << file.toStdString();
    }
}

TEST(ReplyTablesTest, RefusesWhatItCannotWriteAndKeepsTheOldTable)
{
    ScratchInstallation installation;
    installation.writeCollectorFile("COMM.DAT", "OLD,1\r\n");
    QString error;
    // A character that has no one-byte form is refused with an error, and the old table stays byte
    // for byte.
    EXPECT_FALSE(ReplyTables::write(ReplyTables::path("COMM.DAT"), QString::fromUtf8("prompt \u0101,reply"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(installation.collectorFile("COMM.DAT"), "OLD,1\r\n");

    ASSERT_TRUE(QDir(installation.collectorFolder()).removeRecursively());
    error.clear();
    // Once the collector folder is gone, the error says the folder does not exist.
    EXPECT_FALSE(ReplyTables::write(ReplyTables::path("COMM.DAT"), "A,B", &error));
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
}

// ---- backup task ----

TEST(BackupTaskTest, Decisions)
{
    using A = BackupTask::Action;
    struct Case {
        bool ticked, present, asWanted;
        A action;
    };
    // Ticked gives Keep only when the task is present and as wanted, and Create otherwise.
    // Unticked gives Remove when the task is present, whatever its fields, and Keep when it is
    // absent.
    const Case cases[] = {
        {true, false, false, A::Create},
        {true, true, false, A::Create},
        {true, true, true, A::Keep},
        {false, true, true, A::Remove},
        {false, true, false, A::Remove},
        {false, false, false, A::Keep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupTask::action(c.ticked, c.present, c.asWanted), c.action)
            << c.ticked << c.present << c.asWanted;
}

TEST(BackupTaskTest, CreatesKeepsReplacesAndRemovesTheCronEntry)
{
    TempRegistry registry;
    ScratchInstallation installation;
    const QString entry = QDir(installation.cronFolder()).filePath("Backup_ORVANE");
    QString error;

    // Removing a task that is not there succeeds and writes nothing.
    EXPECT_TRUE(BackupTask::apply(false, &error)); // nothing there, nothing done
    EXPECT_FALSE(QFile::exists(entry));

    ASSERT_TRUE(BackupTask::apply(true, &error)) << error.toStdString();
    const std::optional<Tasks::Task> task = Tasks::query("Backup ORVANE");
    ASSERT_TRUE(task);
    // The created entry must equal the wanted task field by field: the reports program with the
    // Backup argument, daily at 00:04, with ORVANE_REGISTRY set to this test's registry.
    EXPECT_EQ(*task, BackupTask::wanted());
    EXPECT_EQ(task->program, QDir(installation.reportsFolder()).filePath("orvane_reports"));
    EXPECT_EQ(task->arguments, QStringList{"Backup"});
    EXPECT_EQ(task->time, QTime(0, 4));
    EXPECT_EQ(task->schedule, Tasks::Schedule::Daily);
    EXPECT_TRUE(task->environment.contains(qMakePair(QString("ORVANE_REGISTRY"), registry.folder())));

    // A differing entry of the same name is replaced.
    Tasks::Task other = BackupTask::wanted();
    // Same name, other time: apply(true) must replace it with the wanted task.
    other.time = QTime(3, 0);
    ASSERT_TRUE(Tasks::create(other, &error));
    ASSERT_TRUE(BackupTask::apply(true, &error));
    EXPECT_EQ(Tasks::query("Backup ORVANE"), BackupTask::wanted());

    ASSERT_TRUE(BackupTask::apply(false, &error));
    EXPECT_FALSE(BackupTask::exists());
}

TEST(BackupTaskTest, ACronFolderThatCannotBeWrittenIsReported)
{
    TempRegistry registry;
    ScratchInstallation installation;
    const QString blocker = QDir(installation.root()).filePath("not-a-folder");
    // A plain file where a folder must be, so the cron folder below it cannot be created.
    QFile(blocker).open(QIODevice::WriteOnly);
    ScopedEnv cron("ORVANE_CRON_DIR", QFile::encodeName(blocker + "/cron"));
    QString error;
    // The failure is returned with an error text, and no task is left behind.
    EXPECT_FALSE(BackupTask::apply(true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(BackupTask::exists());
}

// ---- report colours ----

TEST(ReportColoursTest, ColourTextBothWays)
{
    // Each channel is written as three zero-padded decimal digits, so (255, 0, 10) becomes
    // "255000010".
    const QPair<QColor, QString> cases[] = {
        {QColor(2, 1, 118), "002001118"},
        {QColor(255, 0, 10), "255000010"},
        {QColor(0, 0, 0), "000000000"},
        {QColor(180, 3, 0), "180003000"},
    };
    for (const auto& [colour, text] : cases) {
        EXPECT_EQ(ReportColours::colourText(colour), text);
        EXPECT_EQ(ReportColours::colourFromText(text), colour);
    }
    // Rejected: wrong length, a channel above 255, a non-digit, a sign and a leading space.
    for (const char* bad : {"", "00200111", "0020011180", "256000000", "000256000", "00a001118", "-01001118",
                            " 02001118"})
        EXPECT_FALSE(ReportColours::colourFromText(bad)) << bad;
}

TEST(ReportColoursTest, StoredColoursOrTheirDefaults)
{
    TempRegistry registry;
    registry.setProductValue("rptTC", "010020030");
    registry.setProductValue("rptTDC", "999999999");
    registry.setProductValue("rptTBC", "abc");
    // The unreadable values and the missing one all load as their defaults, while the valid title
    // colour loads as stored.
    const OptionsValues values = OptionsController::loadValues();
    EXPECT_EQ(values.colours.value(Setting::ReportTitleColour), QColor(10, 20, 30));
    EXPECT_EQ(values.colours.value(Setting::ReportHeadingColour), QColor(180, 3, 0)); // missing
    EXPECT_EQ(values.colours.value(Setting::ReportDetailColour), QColor(254, 254, 170));
    EXPECT_EQ(values.colours.value(Setting::ReportBorderColour), QColor(162, 196, 91));
}

TEST(ReportColoursTest, BlackAndCancelAreNotApplied)
{
    EXPECT_FALSE(ReportColours::applies(QColor()));
    EXPECT_FALSE(ReportColours::applies(QColor(0, 0, 0)));
    // Only exact black and the invalid colour are refused; blue 1 alone applies.
    EXPECT_TRUE(ReportColours::applies(QColor(0, 0, 1)));
}

// ---- Save and Exit without a database ----

TEST(OptionsSaveTest, StoresEverythingElseAndSaysWhatWasNotStored)
{
    TempRegistry registry;
    ScratchInstallation installation;
    // DBType is a global, so it is cleared right after the save and before any ASSERT could end
    // the test early with it still set.
    DBType = "4"; // no server: the audit row and the extension list fail
    OptionsValues values = OptionsController::loadValues();
    values.shown[Setting::SMTPServer] = "smtp.example.com";
    values.shown[Setting::SMTPPass] = "secret";
    values.serialReplies = "A,B";
    values.backup = true;
    values.colours[Setting::ReportTitleColour] = QColor(255, 0, 10);

    // The save goes on after a failed step, so the registry values, reply tables and backup task
    // below are written even though the two database steps fail.
    const SaveReport report = OptionsController::save("Administrator", values, {{"201", "Reception"}}, true);
    DBType.clear();
    EXPECT_FALSE(report.complete());
    ASSERT_EQ(report.failed.size(), 2);
    EXPECT_TRUE(report.failed[0].first.contains("access log"));
    EXPECT_TRUE(report.failed[1].first.contains("tblextensions"));
    EXPECT_TRUE(report.message().contains("Not saved:"));
    // The message names what was not saved without showing the password that was.
    EXPECT_FALSE(report.message().contains("secret"));

    EXPECT_EQ(registry.productValue("SMTPServer"), "smtp.example.com");
    EXPECT_EQ(registry.productValue("SMTPPass"), "secret");
    EXPECT_EQ(registry.productValue("rptTC"), "255000010");
    EXPECT_EQ(registry.productValue("rptTHC"), "180003000");
    // LocalIP is written as "" whatever was loaded.
    EXPECT_EQ(registry.productValue("LocalIP"), "");
    // CostCompute is inverted, so a tick left unticked at load writes "1".
    EXPECT_EQ(registry.productValue("CostCompute"), "1");
    EXPECT_EQ(installation.collectorFile("COMM.DAT"), "A,B\r\n");
    // An empty network reply box still writes a single line end.
    EXPECT_EQ(installation.collectorFile("IP.DAT"), "\r\n");
    EXPECT_TRUE(BackupTask::exists());
}

TEST(OptionsSaveTest, AnUnreadExtensionListIsLeftAlone)
{
    TempRegistry registry;
    ScratchInstallation installation;
    DBType = "4";
    const SaveReport report = OptionsController::save("Administrator", OptionsController::loadValues(), {}, false);
    DBType.clear();
    ASSERT_EQ(report.failed.size(), 2);
    // With no extensions and false, the second failure says the extension table is left as it is.
    EXPECT_TRUE(report.failed[1].second.contains("left as it is"));
}

} // namespace
