/*
 * Runs UserGroups against each configured server type; the suite is instantiated once per entry of
 * TestDatabase::ServerTypes. It covers adding with duplicate detection, rights stored only for
 * sessions that hold the group right, saving, and removal that releases members. Members are
 * inserted straight into tblusers with enciphered names. One test adds a delete trigger over a
 * separate administrator connection so that removal fails midway, and TearDown drops that trigger
 * before the base teardown runs.
 */
#include "reports/users/UserGroups.h"
#include "shared/ConnectionString.h"
#include "support/UserAdministrationDb.h"

#include <QRegularExpression>

using namespace Reports;

// The user groups on the real servers, without the window.
namespace {

using Outcome = UserGroups::Outcome;

// The only name the test trigger refuses to delete. It is spliced into the trigger's SQL text, so
// it must not contain a single quote.
const QString StuckGroup = QStringLiteral("H16 stuck group");

class UserGroupsDb : public UserAdministrationDb {
protected:
    // Drops the trigger only when this test set it, and does so before the base class tears down.
    void TearDown() override
    {
        if (m_triggerSet)
            adminStatements(dropTrigger());
        UserAdministrationDb::TearDown();
    }

    // Built from m_session on each call, so rights changed mid-test apply to the next call.
    UserGroups groups() const { return UserGroups(m_session); }

    // Fails the test only on Failed, printing the server's error; other outcomes such as
    // AlreadyExists are returned for the caller to compare.
    Outcome add(const QString& name, const QString& rights)
    {
        QString error;
        const Outcome outcome = groups().add(name, rights, &error);
        EXPECT_NE(outcome, Outcome::Failed) << error.toStdString();
        return outcome;
    }

    // Writes a user row directly, with the name enciphered as stored names are. Dereferencing
    // encipherForStorage's result needs a cipher key to be configured.
    void addMember(const QString& name, int group)
    {
        ASSERT_TRUE(Recordset(DbConnection)
                        .execute("INSERT INTO tblusers(Username, Password, Email, AccessType, GroupID) "
                                 "VALUES(?, 'x', '', '', ?)",
                                 {*encipherForStorage(name), group}));
    }

    // Statements run as the server's administrator on the product database
    // (the program's own login may not make triggers).
    void adminStatements(const QStringList& statements)
    {
        // Type "3" uses the lower-case database name and the others upper case. The connection
        // name belongs to this helper, which closes the connection after the statements.
        const QString type = GetParam();
        const QString admin = QStringLiteral("h16admin");
        QString error;
        ASSERT_TRUE(Database::openConnection(
            ConnectionString::build(type, "127.0.0.1", type == "3" ? "orvane" : "ORVANE", TestDatabase::adminUser(type),
                                    TestDatabase::adminPassword(type), ConnectionString::StandardOption),
            admin, &error))
            << error.toStdString();
        Recordset rs(admin);
        // Each statement is run and checked on its own, so one failure does not skip the rest.
        for (const QString& sql : statements)
            EXPECT_TRUE(rs.execute(sql)) << rs.lastError().toStdString();
        Database::closeConnection(admin);
    }

    // A trigger that refuses to delete the stuck group: the failure between
    // releasing its members and deleting its row.
    void refuseDeletingStuckGroup()
    {
        // Any earlier trigger is dropped first. m_triggerSet is raised before creating, so
        // TearDown still drops the trigger if creation partly fails.
        adminStatements(dropTrigger());
        m_triggerSet = true;
        // PostgreSQL needs a trigger function and a separate trigger; the other server types take
        // the body inline and raise with SIGNAL.
        if (GetParam() == "3") {
            adminStatements({"CREATE FUNCTION h16_refuse_delete() RETURNS trigger AS $body$ BEGIN "
                             "IF OLD.group_name = '"
                                 + StuckGroup + "' THEN RAISE EXCEPTION 'refused by test'; END IF; "
                                                "RETURN OLD; END $body$ LANGUAGE plpgsql",
                             "CREATE TRIGGER h16_refuse_delete BEFORE DELETE ON tblusergroups "
                             "FOR EACH ROW EXECUTE FUNCTION h16_refuse_delete()"});
        } else {
            adminStatements({"CREATE TRIGGER h16_refuse_delete BEFORE DELETE ON tblusergroups FOR EACH ROW BEGIN "
                             "IF OLD.Group_Name = '"
                             + StuckGroup + "' THEN "
                                            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by test'; END IF; END"});
        }
    }

    // IF EXISTS lets the drop run when nothing was created. For type "3" the function is dropped
    // as well as the trigger.
    QStringList dropTrigger() const
    {
        if (GetParam() == "3")
            return {"DROP TRIGGER IF EXISTS h16_refuse_delete ON tblusergroups",
                    "DROP FUNCTION IF EXISTS h16_refuse_delete()"};
        return {"DROP TRIGGER IF EXISTS h16_refuse_delete"};
    }

    bool m_triggerSet = false;
};

TEST_P(UserGroupsDb, NamesAsTypedDuplicatesAsTheServerCompares)
{
    // On type "1", "h16 team" collides with "H16 Team"; on other types it is a new group.
    const bool caseBlind = GetParam() == "1"; // MariaDB's default collation ignores case
    const struct {
        QString name;
        Outcome outcome;
    } cases[] = {
        {"H16 Team", Outcome::Done},
        {"H16 Team", Outcome::AlreadyExists},
        {"h16 team", caseBlind ? Outcome::AlreadyExists : Outcome::Done},
        {" H16 Team", Outcome::Done}, // kept as typed: no trimming
        {"H16 it's \"ours\"", Outcome::Done},
        {"", Outcome::Done},
        {"", Outcome::AlreadyExists},
    };
    // The cases run in order against the same database, so each AlreadyExists relies on a row
    // added by an earlier case.
    for (const auto& c : cases)
        EXPECT_EQ(add(c.name, QString(42, '1')), c.outcome) << c.name.toStdString();
    QStringList names;
    QString error;
    ASSERT_TRUE(UserGroups::readNames(&names, &error)) << error.toStdString();
    // Keeps the empty name and any name containing H16 in any case, which drops groups left by
    // fixtures. The comparison expects the names in the order they were inserted.
    names = names.filter(QRegularExpression("^$|H16", QRegularExpression::CaseInsensitiveOption));
    QStringList expected = {"H16 Team", " H16 Team", "H16 it's \"ours\"", ""};
    if (!caseBlind)
        expected.insert(1, "h16 team");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(groupRights(" H16 Team"), QString(42, '1'));
}

// With position 32 cleared, a new group gets all-zero rights and a save leaves the stored rights
// unchanged. With position 17 cleared, add, save and remove are all NotPermitted and nothing
// changes.
TEST_P(UserGroupsDb, RightsOnlyFromAUserHoldingGroups)
{
    QString noGroups = AllRights;
    noGroups[31] = '0';
    m_session.AccessRights = Rights(noGroups);
    EXPECT_EQ(add("H16 plain", AllRights), Outcome::Done);
    EXPECT_EQ(groupRights("H16 plain"), QString(42, '0'));

    m_session.AccessRights = Rights(AllRights);
    // '1' followed by 41 '0' characters, a value that differs from both all-ones and all-zeros.
    const QString marked = QString("1").leftJustified(42, '0');
    QString error;
    EXPECT_EQ(groups().save("H16 plain", marked, &error), Outcome::Done);
    EXPECT_EQ(groupRights("H16 plain"), marked);

    m_session.AccessRights = Rights(noGroups);
    EXPECT_EQ(groups().save("H16 plain", AllRights, &error), Outcome::Done);
    EXPECT_EQ(groupRights("H16 plain"), marked);

    QString noUsers = AllRights;
    noUsers[16] = '0';
    m_session.AccessRights = Rights(noUsers);
    EXPECT_EQ(groups().add("H16 other", AllRights, &error), Outcome::NotPermitted);
    EXPECT_EQ(groups().save("H16 plain", AllRights, &error), Outcome::NotPermitted);
    EXPECT_EQ(groups().remove("H16 plain", &error), Outcome::NotPermitted);
    EXPECT_EQ(groupRights("H16 plain"), marked);
    EXPECT_FALSE(groupRights("H16 other"));
}

// Saving a name that has no row gives NotFound and does not create the row.
TEST_P(UserGroupsDb, SavingAGroupGoneMeanwhileIsNotFound)
{
    QString error;
    EXPECT_EQ(groups().save("H16 never", AllRights, &error), Outcome::NotFound);
    EXPECT_FALSE(groupRights("H16 never"));
}

// Removal sets each member's group id to 0 and leaves members of other groups alone. groupId then
// gives 0 for the removed name.
TEST_P(UserGroupsDb, DeletingReleasesEveryMember)
{
    ASSERT_EQ(add("H16 trio", AllRights), Outcome::Done);
    ASSERT_EQ(add("H16 others", AllRights), Outcome::Done);
    const int trio = groupId("H16 trio");
    const int others = groupId("H16 others");
    for (const char* name : {"H16 one", "H16 two", "H16 three"})
        addMember(name, trio);
    addMember("H16 outsider", others);
    QString error;
    EXPECT_EQ(groups().remove("H16 trio", &error), Outcome::Done) << error.toStdString();
    for (const char* name : {"H16 one", "H16 two", "H16 three"})
        EXPECT_EQ(stored(name).groupId, 0) << name;
    EXPECT_EQ(stored("H16 outsider").groupId, others);
    EXPECT_EQ(groupId("H16 trio"), 0);
    // A group no longer there: nothing changes, and that is no failure.
    EXPECT_EQ(groups().remove("H16 trio", &error), Outcome::Done);
}

// With the trigger refusing the delete, remove reports Failed with a message, and the members keep
// their group id. Releasing the members and deleting the group succeed or fail together.
TEST_P(UserGroupsDb, AFailedDeleteLeavesGroupAndMembersAsTheyWere)
{
    ASSERT_EQ(add(StuckGroup, AllRights), Outcome::Done);
    const int stuck = groupId(StuckGroup);
    for (const char* name : {"H16 one", "H16 two", "H16 three"})
        addMember(name, stuck);
    // Set after the members are added, so only the group's own delete is refused.
    refuseDeletingStuckGroup();
    QString error;
    EXPECT_EQ(groups().remove(StuckGroup, &error), Outcome::Failed);
    EXPECT_TRUE(error.contains("could not be deleted")) << error.toStdString();
    for (const char* name : {"H16 one", "H16 two", "H16 three"})
        EXPECT_EQ(stored(name).groupId, stuck) << name;
    EXPECT_EQ(groupId(StuckGroup), stuck);
}

INSTANTIATE_TEST_SUITE_P(Servers, UserGroupsDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
