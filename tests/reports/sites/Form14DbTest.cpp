/*
 * Drives the Form14 site window against each server in TestDatabase::ServerTypes, clicking its
 * controls by object name and checking tblsite rows, audit rows and the message boxes MessageBox
 * records. Command14 opens an empty panel for a new site, Command15 fills the panel from the
 * selected list row, Command2 saves the panel (Frame1), and Command16 deletes after a question.
 * Command1 saves and exits, asking first whether to restart the collector. The fixture logs in as
 * Marker with only the SiteData right and reads stored rows back through onSharedConnection.
 */
#include "reports/sites/Form14.h"

#include "dbsetup/DatabaseCreation.h"
#include "dbsetup/SetupChoices.h"
#include "platform/Services.h"
#include "reports/sites/SiteService.h"
#include "shared/AccessLog.h"
#include "shared/CollectorService.h"
#include "shared/PbxModels.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/Rights.h"
#include "support/EmptySiteTable.h"
#include "support/AccessLogRows.h"
#include "support/EventWait.h"
#include "support/RelayedWindows.h"
#include "support/ReportsWindows.h"
#include "support/ScopedEnv.h"
#include "support/Screenshot.h"
#include "support/StandInDaemon.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Reports;
using namespace DbSetup;

// The site window on both real servers: the list, Add, Edit, Delete and the
// panel's checks as stored rows, and Save and Exit restarting a stand-in
// collector through the pid-file service backend.
namespace {

using TestDatabase::onSharedConnection;

// The logged-in user in every test; audit rows are read and removed by this name.
const QString Marker = QStringLiteral("H17 sites marker");
// The PTPass of the stored test sites; the tests check that it never appears in the window.
const QString Password = QStringLiteral("Pa55-cdr!");

class SitesWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        // The reports tool's folder is Reports below the installation root.
        setProgramFolder(QDir(folder()).filePath("Reports"));
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // TearDown cleans only when m_table exists, so a SetUp that stopped before this line
        // leaves the rows alone.
        m_table = std::make_unique<EmptySiteTable>();
        ASSERT_TRUE(m_table->ready());
        cleanOwnRows();
        m_session.LoggedInUser = Marker;
        // 42 zeros with a single 1 at SiteData's position, counting rights from 1, so only the
        // site right is granted.
        QString rights(42, '0');
        rights[Right::SiteData - 1] = '1';
        m_session.AccessRights = Rights(rights);
        // Closed so that the window opens the database itself.
        CloseDatabase();
    }

    void TearDown() override
    {
        StandInDaemon::killAll(collector());
        // Rows are cleaned and m_table reset only when SetUp created it and the database opens.
        if (m_table && OpenDatabase()) {
            cleanOwnRows();
            m_table.reset();
        }
        ReportsWindowTest::TearDown();
    }

    static void cleanOwnRows()
    {
        AccessLogRows::remove(Marker);
        // The two layout names that SystemCodeFromTheModelList inserts.
        Recordset(DbConnection).execute("DELETE FROM tblphonemapping WHERE Mapping_Name IN (?, ?)", {"Night Shift", "Mitel 3300"});
    }

    static void store(const QList<SiteRow>& rows)
    {
        // A failed insert is reported but the remaining rows are still tried; the lambda's true is
        // what onSharedConnection returns.
        onSharedConnection([&] {
            SiteTable sites(DbConnection);
            for (const SiteRow& row : rows)
                EXPECT_TRUE(sites.insert(row)) << sites.lastError().toStdString();
            return true;
        });
    }
    static QList<SiteRow> stored()
    {
        return onSharedConnection([] { return EmptySiteTable::rows(); });
    }
    static QStringList auditRows()
    {
        return onSharedConnection([] { return AccessLogRows::of(Marker); });
    }

    static SiteRow site(int id, const QString& name)
    {
        // Every column is filled: model "Avaya V7" with system code "3", external database "1"
        // (shown as Asterisk) and Password.
        return SiteRow{id, name, "it@example.com", "1 High St", "", "", "", "LS1 1AA", "01234", "123",
                       "10.0.0.9", "1752", "Avaya V7", "3", "1", "cdruser", Password, "asteriskcdrdb"};
    }

    QString collector() const { return QDir(folder()).filePath("Collector/orvane_collector"); }

    // Text1 to Text14 hold the columns listed in Boxes in EachBoxShowsAndSavesItsOwnColumn, Text11
    // being the password.
    static QLineEdit* box(QWidget* window, int n) { return child<QLineEdit>(window, QString("Text%1").arg(n)); }
    static QTreeWidget* list(QWidget* window) { return child<QTreeWidget>(window, "ListView1"); }
    static QStringList column(QWidget* window, int c)
    {
        QStringList texts;
        for (int i = 0; i < list(window)->topLevelItemCount(); ++i)
            texts << list(window)->topLevelItem(i)->text(c);
        return texts;
    }
    // A click on the list row of that site, as the user selects it.
    static void select(QWidget* window, const QString& id)
    {
        QTreeWidget* l = list(window);
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            if (l->topLevelItem(i)->text(0) == id) {
                settle();
                // In the first column: the row is wider than the list.
                const QRect row = l->visualItemRect(l->topLevelItem(i));
                const QPoint at(row.left() + 10, row.center().y());
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
                settle();
                return;
            }
        }
        // Reached only when no row's first column matches the ID.
        ADD_FAILURE() << "no list row " << id.toStdString();
    }
    static void click(QWidget* window, const char* name) { QTest::mouseClick(child(window, name), Qt::LeftButton); }
    // Titles of the recorded message boxes, in the order they were shown.
    static QStringList titles()
    {
        QStringList texts;
        for (const MessageBox::Shown& box : MessageBox::shown())
            texts << box.title;
        return texts;
    }

    // Selects the pid-file service backend; as a member it is set before SetUp runs and lasts as
    // long as the fixture.
    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
    TempRegistry m_registry;
    std::unique_ptr<EmptySiteTable> m_table;
};

TEST_P(SitesWindowDb, ListsTheSitesWithoutTheirPasswords)
{
    SiteRow none = site(2, "Depot");
    // Site 2 has no password, so its password column shows empty instead of asterisks.
    none.PTPass.clear();
    store({site(1, "Head office"), none});
    Form14* sites = show<Form14>();
    EXPECT_EQ(column(sites, 0), QStringList({"1", "2"}));
    // Column 16 masks a stored password as eight asterisks.
    EXPECT_EQ(column(sites, 16), QStringList({"********", ""}));
    // The first row's 18 column texts equal SiteService::listTexts for the same site.
    EXPECT_EQ(SiteService::listTexts(site(1, "Head office")), [&] {
        QStringList texts;
        for (int c = 0; c < 18; ++c)
            texts << list(sites)->topLevelItem(0)->text(c);
        return texts;
    }());

    // Edit: the panel comes from the stored row, the password box empty.
    select(sites, "1");
    EXPECT_EQ(child(sites, "Command15")->isEnabled(), true);
    click(sites, "Command15");
    EXPECT_EQ(box(sites, 1)->text(), "Head office");
    EXPECT_EQ(box(sites, 14)->text(), "01234");
    EXPECT_EQ(box(sites, 13)->text(), "123");
    // Text11, the password box, starts empty instead of showing the stored password.
    EXPECT_EQ(box(sites, 11)->text(), "");
    EXPECT_EQ(child<QComboBox>(sites, "Combo1")->currentText(), "Avaya V7");
    // PTDatabase "1" shows as Asterisk in Combo2.
    EXPECT_EQ(child<QComboBox>(sites, "Combo2")->currentText(), "Asterisk");
    // Nowhere in the window does the password show.
    for (QLineEdit* edit : sites->findChildren<QLineEdit*>())
        EXPECT_FALSE(edit->displayText().contains(Password)) << edit->objectName().toStdString();
    for (QLabel* label : sites->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(Password));
    for (int i = 0; i < list(sites)->topLevelItemCount(); ++i)
        for (int c = 0; c < 18; ++c)
            EXPECT_NE(list(sites)->topLevelItem(i)->text(c), Password);
    box(sites, 11)->setText("typed secret");
    // Typed text is masked: twelve characters are displayed, but not the text itself.
    EXPECT_EQ(box(sites, 11)->displayText().size(), 12);
    EXPECT_FALSE(box(sites, 11)->displayText().contains("secret"));
    saveScreenshot(sites, "form14-sites-edit");
    click(sites, "Command3");
    saveScreenshot(sites, "form14-sites-list");
}

TEST_P(SitesWindowDb, AddAndEditCheckTheAddressAndPortAlike)
{
    // Title of the address warnings; the cases that show only these still store the site.
    const QString warnIp = "Orvane";
    const struct {
        const char* address;
        const char* port;
        QStringList titles; // of the messages shown, in order
        bool stored;
    } cases[] = {
        {"", "", {warnIp, warnIp}, true},
        {"192.168.1.300", "5000", {"IP Error"}, false},
        {"192.168.1.30", "", {warnIp}, true},
        {"192.168.1.30", "5000", {}, true},
        {"192.168.1.30", "65535", {}, true},
        {"192.168.1.30", "1", {}, true},
        {"192.168.1.30", "abc", {"Incorrect Port"}, false},
        {"192.168.1.30", "65536", {"Incorrect Port"}, false},
        {"192.168.1.30", "0", {"Incorrect Port"}, false},
        {"", "17 52", {warnIp, "Incorrect Port"}, false},
        {"192.168.1.30", "-1752", {"Incorrect Port"}, false},
    };
    // Every case runs once through Add and once through Edit of site 1.
    for (bool adding : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(adding ? "add " : "edit ") + c.address + " / " + c.port);
            // Each pass starts from site 1 alone.
            onSharedConnection([] { return PreparedStatement(DbConnection).run("DELETE FROM tblsite"); });
            store({site(1, "Head office")});
            Form14* sites = show<Form14>();
            if (adding) {
                click(sites, "Command14");
            } else {
                select(sites, "1");
                click(sites, "Command15");
            }
            box(sites, 1)->setText("Checked");
            box(sites, 8)->setText(c.address);
            box(sites, 9)->setText(c.port);
            MessageBox::clearScript();
            click(sites, "Command2");
            // The messages must match in order; an empty list means the site was saved without a
            // word.
            EXPECT_EQ(titles(), c.titles);
            for (const MessageBox::Shown& shown : MessageBox::shown()) {
                if (shown.title == "Incorrect Port") {
                    EXPECT_EQ(shown.text, "The PBX port number you have entered is invalid!");
                    EXPECT_EQ(shown.icon, MessageBox::Icon::Exclamation);
                    EXPECT_EQ(shown.buttons, MessageBox::Buttons::Ok);
                }
            }
            // The panel stays open only when the save was refused.
            EXPECT_EQ(child(sites, "Frame1")->isVisible(), !c.stored);
            const QList<SiteRow> rows = stored();
            const SiteRow& changed = rows.last();
            if (c.stored) {
                // Add stores site 2 beside site 1; Edit changes site 1 in place.
                ASSERT_EQ(rows.size(), adding ? 2 : 1);
                EXPECT_EQ(changed.ID, adding ? 2 : 1);
                EXPECT_EQ(changed.Name, "Checked");
                EXPECT_EQ(changed.SwitchIP, c.address);
                EXPECT_EQ(changed.SwitchPort, c.port);
                // An empty address is stored as an empty string, not as NULL.
                EXPECT_FALSE(changed.SwitchIP.isNull());
                EXPECT_EQ(column(sites, 1).last(), "Checked");
                EXPECT_EQ(child(sites, "Command1")->isEnabled(), true);
            } else {
                // A refused save leaves the table exactly as before.
                EXPECT_EQ(rows, QList<SiteRow>{site(1, "Head office")});
            }
            // Closes the windows so that the next case shows a fresh Form14.
            unloadAll();
        }
    }
}

TEST_P(SitesWindowDb, SystemCodeFromTheModelList)
{
    onSharedConnection([] {
        // "Mitel 3300" is also a model name, so Combo1 lists it twice.
        Recordset(DbConnection).execute("INSERT INTO tblphonemapping (Mapping_Name) VALUES (?)", {"Night Shift"});
        return Recordset(DbConnection).execute("INSERT INTO tblphonemapping (Mapping_Name) VALUES (?)", {"Mitel 3300"});
    });
    const struct {
        const char* why;
        const char* entry;
        bool layout; // the layout's entry rather than the model's
        const char* code;
    } cases[] = {
        {"model", "Avaya V7", false, "3"},
        {"layout", "Night Shift", true, "C"},
        {"layout named after a model", "Mitel 3300", true, "1"},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Form14* sites = show<Form14>();
        click(sites, "Command14");
        auto* models = child<QComboBox>(sites, "Combo1");
        // The first listedMappings().size() entries of Combo1 are models and the layouts follow;
        // the loop picks the entry of the wanted kind.
        int index = -1;
        for (int i = 0; i < models->count(); ++i)
            if (models->itemText(i) == c.entry && (i >= PbxModels::listedMappings().size()) == c.layout)
                index = i;
        ASSERT_GE(index, 0);
        models->setCurrentIndex(index);
        box(sites, 8)->setText("10.0.0.1");
        box(sites, 9)->setText("1752");
        click(sites, "Command2");
        const SiteRow row = stored().last();
        // The table is not emptied between cases, so the new sites take IDs 1, 2 and 3.
        EXPECT_EQ(row.ID, ++id);
        EXPECT_EQ(row.SwitchMapping, c.entry);
        // A model gives its own code and "Night Shift" gives "C", while "Mitel 3300" chosen as a
        // layout still gets the model's code 1.
        EXPECT_EQ(row.SystemCode, c.code);
        unloadAll();
    }
}

// The first site as the setup's --create-database writes it: a SystemCode and
// no SwitchMapping. Edit shows the model the code names and Save after an
// address change keeps that model; without a model none is chosen and Save
// asks for one.
TEST_P(SitesWindowDb, ASiteAsTheSetupLeavesItKeepsItsModel)
{
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {{"1", "Mitel 3300"}, {"3", "Avaya V7"}, {"4", "Mitel 5000"}, {"C", ""}};
    // Codes 1, 3 and 4 name models; "C" names none, so Combo1 shows nothing for it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SetupChoices choices;
        choices.SwitchIP = "10.0.0.9";
        choices.SwitchPort = "1752";
        choices.SystemCode = c.code;
        QString error;
        ASSERT_TRUE(onSharedConnection([&] {
            PreparedStatement(DbConnection).run("DELETE FROM tblsite");
            // Writes one site with a SystemCode and an empty SwitchMapping, as the checks just
            // below confirm.
            return WriteFirstSite(DbConnection, choices, &error);
        })) << error.toStdString();
        const QList<SiteRow> before = stored();
        ASSERT_EQ(before.size(), 1);
        ASSERT_EQ(before.first().SwitchMapping, "");

        Form14* sites = show<Form14>();
        sites->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sites));
        select(sites, "1");
        click(sites, "Command15");
        EXPECT_EQ(child<QComboBox>(sites, "Combo1")->currentText(), c.shown);
        box(sites, 8)->setText("10.0.0.10");
        MessageBox::clearScript();
        click(sites, "Command2");
        // With a model shown, Save stores it as SwitchMapping and changes only the address,
        // without any message.
        if (*c.shown) {
            EXPECT_TRUE(MessageBox::shown().isEmpty());
            SiteRow expected = before.first();
            expected.SwitchIP = "10.0.0.10";
            expected.SwitchMapping = c.shown;
            EXPECT_EQ(stored(), QList<SiteRow>{expected});
        } else {
            // Without a model, Save stops with NoMappingStop, keeps the panel open and writes
            // nothing.
            EXPECT_EQ(titles(), QStringList{SiteService::NoMappingStop.title});
            EXPECT_TRUE(child(sites, "Frame1")->isVisible());
            EXPECT_EQ(stored(), before);
            // Choosing a model lets it save.
            child<QComboBox>(sites, "Combo1")->setCurrentText("Mitel 3300");
            click(sites, "Command2");
            // Picking Mitel 3300 stores system code 1.
            EXPECT_EQ(stored().first().SystemCode, "1");
        }
        unloadAll();
    }
}

TEST_P(SitesWindowDb, ExternalDatabaseBothWays)
{
    const struct {
        const char* storedValue;
        const char* shown; // after Edit; the choice made before when unknown
        const char* saved;
    } cases[] = {
        {"0", "None", "0"},
        {"1", "Asterisk", "1"},
        {"2", "FreePBX", "2"},
        {"7", "FreePBX", "2"},
        {"", "FreePBX", "2"},
    };
    // Stored 0, 1 and 2 show None, Asterisk and FreePBX and are saved back unchanged. An unknown 7
    // or an empty value leaves FreePBX, chosen before Edit, and saves 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedValue);
        onSharedConnection([] { return PreparedStatement(DbConnection).run("DELETE FROM tblsite"); });
        SiteRow row = site(1, "Head office");
        row.PTDatabase = c.storedValue;
        store({row});
        Form14* sites = show<Form14>();
        // Set before Edit, so that a stored value with no entry leaves this choice showing.
        child<QComboBox>(sites, "Combo2")->setCurrentText("FreePBX");
        select(sites, "1");
        click(sites, "Command15");
        EXPECT_EQ(child<QComboBox>(sites, "Combo2")->currentText(), c.shown);
        click(sites, "Command2");
        const SiteRow after = stored().first();
        EXPECT_EQ(after.PTDatabase, c.saved);
        EXPECT_EQ(after.PTPass, Password); // the empty box kept it
        unloadAll();
    }
}

TEST_P(SitesWindowDb, AStoredLayoutNoLongerListedIsKept)
{
    SiteRow row = site(1, "Head office");
    // "Custom" names no row in tblphonemapping.
    row.SwitchMapping = "Custom";
    row.SystemCode = "C";
    store({row});
    Form14* sites = show<Form14>();
    select(sites, "1");
    click(sites, "Command15");
    // Edit adds the stored name to Combo1 so that it shows as stored.
    EXPECT_EQ(child<QComboBox>(sites, "Combo1")->currentText(), "Custom");
    click(sites, "Command2");
    // Save writes the row back unchanged.
    EXPECT_EQ(stored(), QList<SiteRow>{row});
    // Listed once, and not kept past the next load.
    EXPECT_EQ(child<QComboBox>(sites, "Combo1")->findText("Custom"), -1);
}

// Edit shows each stored value in its own box (the password box empty), and
// Save stores each box's text in its own column.
TEST_P(SitesWindowDb, EachBoxShowsAndSavesItsOwnColumn)
{
    const SiteRow row{1, "Head office", "it@example.com", "1 High St", "Floor 2", "Leeds",
                      "West Yorks", "LS1 1AA", "01234", "123", "10.0.0.9", "1752",
                      "Avaya V7", "3", "1", "cdruser", Password, "asteriskcdrdb"};
    const SiteRow typed{1, "Branch", "ops@example.com", "2 Low Rd", "Unit 5", "York",
                        "North Yorks", "YO1 7HH", "01904", "456", "10.0.0.20", "2001",
                        "Avaya V7", "3", "1", "cdradmin", "N3w-pass", "cdrdb2"};
    // Pointers to SiteRow members in box order: Boxes[n - 1] is the column that Text n shows.
    const QString SiteRow::*Boxes[] = {&SiteRow::Name, &SiteRow::Email, &SiteRow::Addy1,
                                       &SiteRow::Addy2, &SiteRow::Addy3, &SiteRow::Addy4,
                                       &SiteRow::Postcode, &SiteRow::SwitchIP, &SiteRow::SwitchPort,
                                       &SiteRow::PTUser, &SiteRow::PTPass, &SiteRow::PTName,
                                       &SiteRow::VM, &SiteRow::Area}; // Text1 to Text14
    store({row});
    Form14* sites = show<Form14>();
    select(sites, "1");
    click(sites, "Command15");
    for (int n = 1; n <= int(std::size(Boxes)); ++n) {
        // The password box is expected empty; every other box shows its stored column.
        const QString shown = Boxes[n - 1] == &SiteRow::PTPass ? QString() : row.*Boxes[n - 1];
        EXPECT_EQ(box(sites, n)->text(), shown) << "Text" << n;
        box(sites, n)->setText(typed.*Boxes[n - 1]);
    }
    MessageBox::clearScript();
    click(sites, "Command2");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    // typed keeps ID 1 and the model columns, so the whole stored row must equal it, the new
    // password included.
    EXPECT_EQ(stored(), QList<SiteRow>{typed});
}

TEST_P(SitesWindowDb, DeleteAsksAndKeepsTheOtherNumbers)
{
    store({site(1, "One"), site(2, "Two"), site(3, "Three")});
    Form14* sites = show<Form14>();
    select(sites, "2");
    MessageBox::clearScript();
    // Answered No: one question is shown and nothing is deleted.
    MessageBox::scriptAnswer(MessageBox::Result::No);
    click(sites, "Command16");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, "Are you sure you wish to delete site 2?");
    EXPECT_EQ(MessageBox::shown()[0].title, "Delete Site?");
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Question);
    EXPECT_EQ(stored().size(), 3);

    select(sites, "2");
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(sites, "Command16");
    // Answered Yes: site 2 leaves both the list and the table, and sites 1 and 3 keep their
    // numbers.
    EXPECT_EQ(column(sites, 0), QStringList({"1", "3"}));
    EXPECT_EQ(onSharedConnection([] { return EmptySiteTable::ids(); }), QList<int>({1, 3}));

    // The next site takes 4, never a number in use.
    click(sites, "Command14");
    box(sites, 8)->setText("10.0.0.4");
    box(sites, 9)->setText("1752");
    click(sites, "Command2");
    // With sites 1 and 3 stored, the new site gets 4, one past the highest, rather than filling
    // the gap at 2.
    EXPECT_EQ(onSharedConnection([] { return EmptySiteTable::ids(); }), QList<int>({1, 3, 4}));
}

// An add whose COMMIT ran but whose answer was lost: the message says once
// that the site may have been saved, the panel closes as after a save that
// wrote (so Save cannot add it a second time), and the list read again shows
// the site, stored once.
TEST_P(SitesWindowDb, AnAddWhoseCommitAnswerIsLostClosesThePanelAndStoresTheSiteOnce)
{
    // Passes the window's statements through a relay that can cut a reply.
    RelayedWindows relayed(GetParam());
    Form14* sites = show<Form14>();
    click(sites, "Command14");
    box(sites, 1)->setText("H67 depot");
    box(sites, 8)->setText("10.0.0.67");
    box(sites, 9)->setText("1752");
    // The first COMMIT is carried out, but its answer is dropped.
    relayed.relay().arm(CuttingRelay::Cut::AnswerLost, "COMMIT", 1);
    MessageBox::clearScript();
    click(sites, "Command2");
    EXPECT_EQ(relayed.relay().cuts(), 1);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    // Exactly one message, and isOneUnknownMessage must accept it for "saved".
    EXPECT_TRUE(isOneUnknownMessage(MessageBox::shown()[0].text, "saved"));
    EXPECT_FALSE(child(sites, "Frame1")->isVisible());
    // Add is enabled again, as after a save that wrote.
    EXPECT_TRUE(child(sites, "Command14")->isEnabled());
    EXPECT_EQ(column(sites, 1), QStringList{"H67 depot"});
    saveScreenshot(sites, "form14-sites-after-lost-add");
    const QList<SiteRow> rows = stored();
    // The table holds the site once, with the address typed.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].SwitchIP, "10.0.0.67");
}

// A delete (one statement, committed on its own) whose answer was lost: the
// message says the site may have been deleted, never that it cannot be; the
// list read again shows that it is gone.
TEST_P(SitesWindowDb, ADeleteWhoseAnswerIsLostSaysTheSiteMayBeDeleted)
{
    store({site(1, "One"), site(2, "Two")});
    RelayedWindows relayed(GetParam());
    Form14* sites = show<Form14>();
    select(sites, "2");
    // Drops the answer to the first DELETE FROM tblsite statement.
    relayed.relay().arm(CuttingRelay::Cut::AnswerLost, "DELETE FROM tblsite", 1);
    MessageBox::clearScript();
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(sites, "Command16");
    EXPECT_EQ(relayed.relay().cuts(), 1);
    // The first message is the delete question and the second is the unknown outcome.
    ASSERT_EQ(MessageBox::shown().size(), 2);
    const QString text = MessageBox::shown()[1].text;
    EXPECT_TRUE(text.startsWith("The site 2 may have been deleted or not")) << text.toStdString();
    EXPECT_TRUE(isOneUnknownMessage(text, "deleted"));
    // Read again after the cut, both the list and the table lack site 2.
    EXPECT_EQ(column(sites, 0), QStringList{"1"});
    EXPECT_EQ(onSharedConnection([] { return EmptySiteTable::ids(); }), QList<int>{1});
}

TEST_P(SitesWindowDb, AnEditOfASiteDeletedMeanwhileSaysSoAndKeepsThePanel)
{
    store({site(1, "One"), site(2, "Two")});
    Form14* sites = show<Form14>();
    select(sites, "2");
    click(sites, "Command15");
    // Site 2 is deleted while its panel is open.
    onSharedConnection([] { return PreparedStatement(DbConnection).run("DELETE FROM tblsite WHERE ID = 2"); });
    box(sites, 1)->setText("Renamed");
    MessageBox::clearScript();
    click(sites, "Command2");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    // The text typed before the refused save stays in the panel, and site 1 alone remains stored.
    EXPECT_EQ(MessageBox::shown()[0].text, "The site 2 no longer exists.");
    EXPECT_TRUE(child(sites, "Frame1")->isVisible());
    EXPECT_EQ(box(sites, 1)->text(), "Renamed");
    EXPECT_EQ(stored(), QList<SiteRow>{site(1, "One")});
}

TEST_P(SitesWindowDb, SaveAndExitAnsweredNoRestartsNothing)
{
    ASSERT_TRUE(StandInDaemon::copyTo(collector()));
    Form14* sites = show<Form14>();
    MessageBox::clearScript();
    MessageBox::scriptAnswer(MessageBox::Result::No);
    click(sites, "Command1");
    settle();
    // The restart question comes first, then the saved notice.
    EXPECT_EQ(titles(), QStringList({Form14::ApplyNowTitle, Form14::SavedTitle}));
    EXPECT_EQ(MessageBox::shown()[0].text, Form14::ApplyNowText);
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Exclamation);
    EXPECT_EQ(MessageBox::shown()[1].text, "Site Settings saved!");
    EXPECT_EQ(MessageBox::shown()[1].icon, MessageBox::Icon::Information);
    // The site window unloads and Form2 is shown.
    EXPECT_FALSE(Forms::isLoaded("Form14"));
    EXPECT_TRUE(isShown("Form2"));
    // Save and Exit writes one audit row under Marker.
    EXPECT_EQ(auditRows(), QStringList{"Site Settings Saved"});
    EXPECT_TRUE(StandInDaemon::processesOf(collector()).isEmpty());
}

TEST_P(SitesWindowDb, SaveAndExitAnsweredYesRestartsTheCollector)
{
    ASSERT_TRUE(StandInDaemon::copyTo(collector()));
    // The collector is started through the service layer, with a 5000 ms limit, before the window
    // is shown.
    const Services::Service service = collectorService(folder());
    ASSERT_TRUE(Services::start(service, 5000));
    const std::optional<StandInDaemon::Started> before = StandInDaemon::waitStarted(collector());
    ASSERT_TRUE(before);
    // Cleared so that the next waitStarted has a new start to report.
    StandInDaemon::forgetStart(collector());

    Form14* sites = show<Form14>();
    MessageBox::clearScript();
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(sites, "Command1");
    // Meanwhile the buttons are off and the window stays.
    EXPECT_TRUE(sites->isRestarting());
    // Besides these five buttons being disabled, an Unload call is refused while the restart runs.
    for (const char* name : {"Command14", "Command15", "Command16", "Command1", "Command4"})
        EXPECT_FALSE(child(sites, name)->isEnabled()) << name;
    EXPECT_FALSE(Forms::Unload(sites));
    EXPECT_TRUE(sites->isVisible());

    // The window unloads by itself once the restart ends; the wait allows 20 s.
    ASSERT_TRUE(waitUntil([] { return !Forms::isLoaded("Form14"); }, 20000));
    EXPECT_EQ(titles(), QStringList({Form14::ApplyNowTitle, Form14::SavedTitle}));
    EXPECT_EQ(auditRows(), QStringList{"Site Settings Saved"});
    const std::optional<StandInDaemon::Started> after = StandInDaemon::waitStarted(collector());
    ASSERT_TRUE(after);
    // A new process replaced the old one, which is no longer running, and it saw the test's
    // registry folder.
    EXPECT_NE(after->pid, before->pid);
    EXPECT_FALSE(StandInDaemon::running(before->pid, collector()));
    EXPECT_EQ(after->registry, m_registry.folder());
}

TEST_P(SitesWindowDb, SaveAndExitWithoutACollectorSaysSoBeforeSaved)
{
    // No collector is copied here, so the restart must fail.
    Form14* sites = show<Form14>();
    MessageBox::clearScript();
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(sites, "Command1");
    ASSERT_TRUE(waitUntil([] { return !Forms::isLoaded("Form14"); }, 20000));
    // Three messages: the question, the failed restart, and then the saved notice.
    ASSERT_EQ(MessageBox::shown().size(), 3);
    EXPECT_EQ(MessageBox::shown()[1].text,
              "The collector was not restarted:\nThe service OrvaneCollect is not installed.");
    EXPECT_EQ(MessageBox::shown()[2].text, "Site Settings saved!");
    EXPECT_EQ(auditRows(), QStringList{"Site Settings Saved"});
}

// Names each instantiation after its server, via TestDatabase::serverName.
INSTANTIATE_TEST_SUITE_P(Servers, SitesWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
