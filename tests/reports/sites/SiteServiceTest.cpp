#include "reports/sites/SiteService.h"

#include "support/ScopedEnv.h"
#include "support/StandInDaemon.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

namespace {

TEST(SiteService, NextNumberIsTheHighestPlusOneThenTheLowestFree)
{
    QList<int> full;
    for (int id = 1; id <= 999; ++id)
        full.append(id);
    QList<int> fullButTwo = full;
    fullButTwo.removeAll(17);
    fullButTwo.removeAll(400);

    const struct {
        const char* why;
        QList<int> ids;
        std::optional<int> next;
    } cases[] = {
        {"empty table", {}, 1},
        {"1 to 5", {1, 2, 3, 4, 5}, 6},
        {"1 to 5, 3 deleted", {1, 2, 4, 5}, 6},
        {"1 to 5, 5 deleted", {1, 2, 3, 4}, 5},
        {"unordered", {5, 1, 3}, 6},
        {"998 is the highest", {1, 998}, 999},
        {"999 taken with gaps", {1, 2, 4, 999}, 3},
        {"a restored number above 999", {2, 1200}, 1},
        {"all but 17 and 400", fullButTwo, 17},
        {"every number taken", full, std::nullopt},
        {"only a number below 1", {0}, 1},
    };
    // Highest plus one while that is at most 999, otherwise the lowest free number from 1. For {2,
    // 1200}, 1201 is over 999, so the answer is the lowest free, 1. A full 1 to 999 gives no
    // number.
    for (const auto& c : cases)
        EXPECT_EQ(SiteService::nextNumber(c.ids), c.next) << c.why;
}

TEST(SiteService, TheLimitIs999Sites)
{
    // The limit is reached at 999 sites, not at 1000.
    EXPECT_FALSE(SiteService::atLimit(0));
    EXPECT_FALSE(SiteService::atLimit(998));
    EXPECT_TRUE(SiteService::atLimit(999));
    EXPECT_TRUE(SiteService::atLimit(1000));
}

TEST(SiteService, SystemCodeFromTheModelList)
{
    const struct {
        const char* mapping;
        const char* code;
    } cases[] = {
        {"Mitel 3300", "1"},
        {"Samsung OfficeServ 7200", "2"},
        {"Avaya V7", "3"},
        {"Mitel 5000", "4"},
        {"Night Shift", "C"},
        {"mitel 3300", "C"},
        {"Custom", "C"},
        {"", "C"},
    };
    // Only the exact model names give codes 1 to 4; any other text, including a change of case or
    // an empty one, gives "C".
    for (const auto& c : cases)
        EXPECT_EQ(SiteService::systemCodeFor(c.mapping), c.code) << c.mapping;
}

TEST(SiteService, ExternalDatabaseBothWays)
{
    const struct {
        const char* system;
        const char* stored;
    } toStored[] = {{"None", "0"}, {"Asterisk", "1"}, {"FreePBX", "2"}, {"asterisk", "0"}, {"", "0"}};
    // The three known system names store "0", "1" and "2"; anything else stores "0".
    for (const auto& c : toStored)
        EXPECT_EQ(SiteService::externalDatabaseFor(c.system), c.stored) << c.system;

    EXPECT_EQ(SiteService::systemFor("0"), "None");
    EXPECT_EQ(SiteService::systemFor("1"), "Asterisk");
    EXPECT_EQ(SiteService::systemFor("2"), "FreePBX");
    // systemFor accepts only the exact stored texts, with no trimming and no leading zeros, and
    // gives no value otherwise.
    for (const char* unknown : {"3", "", " 1", "01", "Asterisk"})
        EXPECT_FALSE(SiteService::systemFor(unknown)) << unknown;
}

TEST(SiteService, ChecksOfSave)
{
    using SiteService::BadAddressStop;
    using SiteService::BadPortStop;
    using SiteService::NoAddressWarning;
    using SiteService::NoMappingStop;
    using SiteService::NoPortWarning;
    // Expected checks in the order checks() returns them: address, then port, then mapping. The
    // mapping defaults to a model name.
    const struct {
        const char* address;
        const char* port;
        QList<SiteCheck> checks;
        const char* mapping = "Mitel 3300";
    } cases[] = {
        {"", "", {NoAddressWarning, NoPortWarning}},
        {"", "1752", {NoAddressWarning}},
        {"192.168.1.300", "", {BadAddressStop}},
        {"192.168.1.300", "1752", {BadAddressStop}},
        {"192.168.1.30", "", {NoPortWarning}},
        {"192.168.1.30", "5000", {}},
        {"192.168.1.30", "not a port", {BadPortStop}},
        {"", "not a port", {NoAddressWarning, BadPortStop}},
        {"192.168.1.30", "0", {BadPortStop}},
        {"192.168.1.30", "65536", {BadPortStop}},
        {"192.168.1.30", "99999999999", {BadPortStop}},
        {"192.168.1.30", "-1752", {BadPortStop}},
        {"192.168.1.30", "+1752", {BadPortStop}},
        {"192.168.1.30", " 1752", {BadPortStop}},
        {"192.168.1.30", "1752.0", {BadPortStop}},
        {"192.168.1.30", "1", {}},
        {"192.168.1.30", "65535", {}},
        {"192.168.1.30", "01752", {}},
        {"192.168.1.30", "1752", {NoMappingStop}, ""},
        {"", "", {NoAddressWarning, NoPortWarning, NoMappingStop}, ""},
        {"192.168.1.30", "1752", {}, "Night Shift"},
        {"10.0.0", "5000", {BadAddressStop}},
        {" 10.0.0.1", "5000", {BadAddressStop}},
    };
    // A port passes only as plain digits from 1 to 65535, and leading zeros are allowed. Signs,
    // spaces, decimals and overflow stop the save, and an address with an octet over 255 or with
    // three parts also stops it. An empty address or port only warns.
    for (const auto& c : cases) {
        SitePanel panel;
        panel.SwitchIP = c.address;
        panel.SwitchPort = c.port;
        panel.Mapping = c.mapping;
        EXPECT_EQ(SiteService::checks(panel), c.checks) << c.address << " / " << c.port << " / " << c.mapping;
    }
    // Stops block the save; warnings do not.
    EXPECT_TRUE(BadPortStop.stops);
    EXPECT_EQ(BadPortStop.title, "Incorrect Port");
    EXPECT_EQ(BadPortStop.text, "The PBX port number you have entered is invalid!");
    EXPECT_TRUE(NoMappingStop.stops);
    EXPECT_TRUE(NoMappingStop.text.contains("Mappings"));
    EXPECT_TRUE(BadAddressStop.stops);
    EXPECT_FALSE(NoAddressWarning.stops);
    EXPECT_FALSE(NoPortWarning.stops);
}

SitePanel typedPanel()
{
    // A filled panel with the password box empty, reused by the row tests.
    return SitePanel{"Head office", "it@example.com", "1 High St", "", "Leeds", "", "LS1 1AA", "123", "0113",
                     "10.0.0.5", "1752", "Avaya V7", "Asterisk", "cdruser", "", "asteriskcdrdb"};
}

TEST(SiteService, RowFromThePanel)
{
    // rowFrom takes the id and the stored password separately and uses the stored one because the
    // box is empty. It swaps the order of the two fields after the postcode, and adds system code
    // "3" and external database "1" derived from the model and the system.
    const SiteRow row = SiteService::rowFrom(typedPanel(), 7, "s3cret");
    EXPECT_EQ(row, (SiteRow{7, "Head office", "it@example.com", "1 High St", "", "Leeds", "", "LS1 1AA", "0113", "123", "10.0.0.5", "1752", "Avaya V7", "3", "1", "cdruser", "s3cret", "asteriskcdrdb"}));
    EXPECT_FALSE(row.Addy2.isNull()); // an empty box is stored as an empty text, not NULL

    SitePanel changed = typedPanel();
    changed.PTPass = "new pass";
    // A typed password replaces the stored one.
    EXPECT_EQ(SiteService::rowFrom(changed, 7, "s3cret").PTPass, "new pass");
}

TEST(SiteService, PanelFromARowLeavesThePasswordOut)
{
    const SiteRow row{7, "Head office", "it@example.com", "1 High St", "", "Leeds", "", "LS1 1AA", "0113", "123",
                      "10.0.0.5", "1752", "Avaya V7", "3", "1", "cdruser", "s3cret", "asteriskcdrdb"};
    // The password is left out of the panel, so the result equals typedPanel(), whose password box
    // is empty.
    EXPECT_EQ(SiteService::panelFrom(row), typedPanel());
    SiteRow unknown = row;
    unknown.PTDatabase = "9";
    // An unknown external database code shows as an empty system.
    EXPECT_EQ(SiteService::panelFrom(unknown).System, "");
}

// A site as the setup leaves it has a SystemCode but no SwitchMapping.
TEST(SiteService, ARowWithoutAMappingShowsTheModelOfItsCode)
{
    const struct {
        const char* mapping;
        const char* code;
        const char* shown;
    } cases[] = {
        {"", "1", "Mitel 3300"},
        {"", "2", "Samsung OfficeServ 7200"},
        {"", "3", "Avaya V7"},
        {"", "4", "Mitel 5000"},
        {"", "C", ""},
        {"", "", ""},
        {"", "9", ""},
        {"Night Shift", "C", "Night Shift"},
        {"Avaya V7", "1", "Avaya V7"},
    };
    // A stored mapping is used even when its code differs. With no mapping, codes 1 to 4 give
    // their model and any other code gives nothing.
    for (const auto& c : cases) {
        SiteRow row;
        row.SwitchMapping = c.mapping;
        row.SystemCode = c.code;
        EXPECT_EQ(SiteService::panelFrom(row).Mapping, c.shown) << c.mapping << " / " << c.code;
    }
}

TEST(SiteService, TheListShowsNoPassword)
{
    SiteRow row{12, "Depot", "", "", "", "", "", "", "01234", "123", "", "", "Mitel 3300", "1", "0", "u", "p@ss", "db"};
    const QStringList texts = SiteService::listTexts(row);
    ASSERT_EQ(texts.size(), 18);
    EXPECT_EQ(texts[0], "12");
    // Column 16 masks a stored password as eight asterisks, and the real text appears nowhere in
    // the list.
    EXPECT_EQ(texts[16], "********");
    EXPECT_FALSE(texts.join('|').contains("p@ss"));
    row.PTPass = QString();
    // A null password shows as empty, not masked.
    EXPECT_EQ(SiteService::listTexts(row)[16], "");
}

// ---- the collector's restart, with the pid-file backend ----

class CollectorRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_program = m_root.filePath("Collector/orvane_collector");
    }
    void TearDown() override { StandInDaemon::killAll(m_program); }
    Services::Service collector(const QStringList& arguments = {}) const
    {
        return Services::Service{"OrvaneCollect", m_program, arguments, {}, {}};
    }

    // Selects the pid-file service backend for the fixture's lifetime.
    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
    QTemporaryDir m_root;
    QString m_program;
};

TEST_F(CollectorRestart, ACollectorNotInstalledIsReported)
{
    // Nothing was copied to m_program, so the service counts as not installed.
    EXPECT_EQ(SiteService::restartCollector(collector(), 1000), "The service OrvaneCollect is not installed.");
}

TEST_F(CollectorRestart, ARunningCollectorIsStoppedAndStartedAgain)
{
    ASSERT_TRUE(StandInDaemon::copyTo(m_program));
    ASSERT_TRUE(Services::start(collector(), 5000));
    const std::optional<StandInDaemon::Started> first = StandInDaemon::waitStarted(m_program);
    ASSERT_TRUE(first);
    // Forgets the first start, so the next waitStarted sees only the restart.
    StandInDaemon::forgetStart(m_program);

    EXPECT_EQ(SiteService::restartCollector(collector(), 5000), "");
    const std::optional<StandInDaemon::Started> second = StandInDaemon::waitStarted(m_program);
    ASSERT_TRUE(second);
    // A new process id, with the old process gone, shows a real stop and start.
    EXPECT_NE(second->pid, first->pid);
    EXPECT_FALSE(StandInDaemon::running(first->pid, m_program));
}

TEST_F(CollectorRestart, AStoppedCollectorIsStarted)
{
    ASSERT_TRUE(StandInDaemon::copyTo(m_program));
    EXPECT_EQ(SiteService::restartCollector(collector(), 5000), "");
    EXPECT_TRUE(StandInDaemon::waitStarted(m_program));
}

TEST_F(CollectorRestart, ACollectorThatWillNotStopIsReportedAndLeftAlone)
{
    ASSERT_TRUE(StandInDaemon::copyTo(m_program));
    const Services::Service stubborn = collector({"--ignore-term"});
    ASSERT_TRUE(Services::start(stubborn, 5000));
    const std::optional<StandInDaemon::Started> up = StandInDaemon::waitStarted(m_program);
    ASSERT_TRUE(up);
    // A timeout of 300 is reported as 1 seconds.
    EXPECT_EQ(SiteService::restartCollector(stubborn, 300), "The service OrvaneCollect did not stop within 1 seconds.");
    // The original process is the only one still running: no second copy was started.
    EXPECT_EQ(StandInDaemon::processesOf(m_program), QList<qint64>{up->pid});
}

} // namespace
