/*
 * Runs UserAccounts against each server type in TestDatabase::ServerTypes through the
 * UserAdministrationDb fixture, with no window involved. Each test checks the returned outcomes,
 * the stored rows, the audit rows and what a login grants. A new UserAccounts is built on
 * m_session for every call. A test therefore changes what each action may do by rewriting
 * m_session.AccessRights before the call. The add and save helpers fail the test only on
 * Outcome::Failed and return refusals such as UsernameTaken for the test to compare.
 */
#include "reports/users/UserAccounts.h"
#include "reports/users/UserGroups.h"
#include "shared/EncryptionTools.h"
#include "shared/PasswordHash.h"
#include "support/UserAdministrationDb.h"

using namespace Reports;

// The user accounts on the real servers, without the window.
namespace {

using Outcome = UserAccounts::Outcome;

class UserAccountsDb : public UserAdministrationDb {
protected:
    UserAccounts accounts() const { return UserAccounts(m_session); }

    // Gives the account every right ('1' at all 42 positions) and no group unless one is passed.
    // Only Failed marks the test failed, and then the error text is printed.
    Outcome add(const QString& name, const QString& password = "Pass1", const QString& email = "a@b",
                const QString& group = {})
    {
        QString error;
        const Outcome outcome = accounts().add({name, password, email, group, QString(42, '1')}, &error);
        EXPECT_NE(outcome, Outcome::Failed) << error.toStdString();
        return outcome;
    }

    Outcome save(const AccountInput& input)
    {
        QString error;
        const Outcome outcome = accounts().save(input, &error);
        EXPECT_NE(outcome, Outcome::Failed) << error.toStdString();
        return outcome;
    }

    // Because this helper returns void, a failed ASSERT here returns only from the helper. The
    // calling test goes on without the group.
    void addGroup(const QString& name, const QString& rights)
    {
        QString error;
        ASSERT_EQ(UserGroups(m_session).add(name, rights, &error), UserGroups::Outcome::Done) << error.toStdString();
    }

    // Reads the accounts as the list shows them, through the static readAll, which takes no
    // session.
    static QList<AccountEntry> listed()
    {
        QList<AccountEntry> rows;
        QString error;
        EXPECT_TRUE(UserAccounts::readAll(&rows, &error)) << error.toStdString();
        return rows;
    }
};

TEST_P(UserAccountsDb, NameTakenInAnyCase)
{
    const struct {
        const char* typed;
        Outcome outcome;
    } cases[] = {{"ann", Outcome::Done}, {"ANN", Outcome::UsernameTaken}, {"Ann", Outcome::UsernameTaken}};
    for (const auto& c : cases)
        EXPECT_EQ(add(c.typed), c.outcome) << c.typed;
    // Exactly one entry reads "Ann" although "ann" was typed, so the two refused spellings wrote
    // nothing. The audit row keeps the name as it was typed.
    EXPECT_EQ(listed().count(AccountEntry{"Ann", "a@b"}), 1);
    EXPECT_EQ(stored("Ann").rows, 1);
    EXPECT_EQ(auditRows(), QStringList{"User Account Created - ann"});
}

TEST_P(UserAccountsDb, LengthsOfEachBox)
{
    const QString long44 = QString(44, 'x');
    const QString long45 = QString(45, 'x');
    const QString name44 = "H16" + QString(41, 'n');
    const QString mail44 = QString(43, 'm') + "@";
    // Each box takes 1 to 44 characters. name44 is "H16" plus 41 'n' = 44 and passes, while one
    // more 'n' fails. The email also needs an '@': "@" alone passes and "nobody" gets BadEmail.
    // The "H16 both" row shows that the password is checked before the email.
    const struct {
        QString name, password, email;
        Outcome outcome;
    } cases[] = {
        {"", "p", "a@b", Outcome::UsernameIncorrect},
        {"q", "p", "a@b", Outcome::Done},
        {name44, "p", "a@b", Outcome::Done},
        {"H16" + QString(42, 'n'), "p", "a@b", Outcome::UsernameIncorrect},
        {"H16 pw0", "", "a@b", Outcome::PasswordIncorrect},
        {"H16 pw1", "p", "a@b", Outcome::Done},
        {"H16 pw44", long44, "a@b", Outcome::Done},
        {"H16 pw45", long45, "a@b", Outcome::PasswordIncorrect},
        {"H16 mail0", "p", "", Outcome::EmailIncorrect},
        {"H16 mail1", "p", "@", Outcome::Done},
        {"H16 mail44", "p", mail44, Outcome::Done},
        {"H16 mail45", "p", "m" + mail44, Outcome::EmailIncorrect},
        {"H16 no at", "p", "nobody", Outcome::BadEmail},
        {"", "", "", Outcome::UsernameIncorrect}, // the first failing check is the one shown
        {"H16 both", long45, "", Outcome::PasswordIncorrect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.password.toStdString() + " / " + c.email.toStdString());
        EXPECT_EQ(add(c.name, c.password, c.email), c.outcome);
        const StoredAccount account = stored(accountName(c.name));
        // A refused add leaves no row. A completed one stores the email as typed and a password
        // hash that verifies against the application key.
        EXPECT_EQ(account.rows, c.outcome == Outcome::Done ? 1 : 0);
        if (c.outcome == Outcome::Done) {
            EXPECT_EQ(account.email, c.email);
            EXPECT_TRUE(verifyPassword(account.password, c.password, applicationKey()).ok);
        }
    }
    // Created rows only: one audit row per account made.
    EXPECT_EQ(auditRows().size(), 6);
}

TEST_P(UserAccountsDb, PasswordsAreHashedAndAnEmptyBoxKeepsThem)
{
    ASSERT_EQ(add("H16 hash", "Se'cret\"1"), Outcome::Done);
    const StoredAccount first = stored("H16 hash");
    // The password is stored as a pbkdf2-sha256 hash string, neither the plain text nor its
    // enciphered form. The quote characters must survive both storage and verification.
    EXPECT_TRUE(first.password.startsWith("$pbkdf2-sha256$"));
    EXPECT_NE(first.password, "Se'cret\"1");
    EXPECT_NE(first.password, *encipherForStorage("Se'cret\"1"));
    const PasswordCheck check = verifyPassword(first.password, "Se'cret\"1", applicationKey());
    EXPECT_TRUE(check.ok);
    // A hash made just now needs no rehash on its first check.
    EXPECT_FALSE(check.needsRehash);

    AccountDetails details;
    QString error;
    ASSERT_EQ(accounts().find("H16 hash", &details, &error), Outcome::Done) << error.toStdString();
    // An empty password box on save keeps the stored hash, while the email still changes.
    EXPECT_EQ(save({"H16 hash", "", "new@mail", details.groupName, details.rights}), Outcome::Done);
    EXPECT_EQ(stored("H16 hash").password, first.password);
    EXPECT_EQ(stored("H16 hash").email, "new@mail");
    // Login matches the name in any case.
    EXPECT_TRUE(logIn("h16 HASH", "Se'cret\"1").has_value());

    // A 45-character password is refused on save just as on add. The next save with a valid
    // password replaces the hash, so the old password stops logging in.
    EXPECT_EQ(save({"H16 hash", QString(45, 'x'), "new@mail", {}, details.rights}), Outcome::PasswordIncorrect);
    EXPECT_EQ(save({"H16 hash", "Other2", "new@mail", {}, details.rights}), Outcome::Done);
    EXPECT_FALSE(logIn("H16 hash", "Se'cret\"1").has_value());
    EXPECT_TRUE(logIn("H16 hash", "Other2").has_value());
    // tbllogging has no key: the server may return its rows in any order.
    QStringList rows = auditRows();
    rows.sort();
    // One Created row and two Modified rows, one for each save that succeeded. The refused save
    // writes nothing.
    EXPECT_EQ(rows, (QStringList{"User Account Created - H16 hash", "User Account Modified - H16 hash", "User Account Modified - H16 hash"}));
}

// A new account stores the list's rights and the chooser's group as given by
// a user holding "Options > Groups"; another user's list shows nothing
// ticked, so whatever reaches the handler, the account gets no rights.
TEST_P(UserAccountsDb, NewAccountStoresTheListsRightsOnlyFromAHolderOfGroups)
{
    addGroup("H16 team", QString(42, '1'));
    QString withoutGroups = AllRights;
    // Right::Groups is a 1-based position, hence the minus one when indexing the string.
    withoutGroups[Right::Groups - 1] = '0';
    // "1001" padded with '0' to 42 characters.
    const QString listed = QString("1001").leftJustified(42, '0');
    const struct {
        const char* name;
        QString sessionRights;
        QString stored;
        bool grouped;
    } cases[] = {
        {"H16 by holder", AllRights, listed, true},
        {"H16 by other", withoutGroups, QString(42, '0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_session.AccessRights = Rights(c.sessionRights);
        QString error;
        ASSERT_EQ(accounts().add({c.name, "Pass1", "a@b", "H16 team", listed}, &error), Outcome::Done)
            << error.toStdString();
        const StoredAccount account = stored(c.name);
        EXPECT_EQ(account.rights, c.stored);
        // Only the holder's add links the account to "H16 team"; the other add stores group id 0.
        EXPECT_EQ(account.groupId != 0, c.grouped);
    }
}

TEST_P(UserAccountsDb, EditShowsAndKeepsTheGroupTheEmptyChoiceClearsIt)
{
    addGroup("H16 sales", QString(42, '0'));
    const int sales = groupId("H16 sales");
    ASSERT_EQ(add("H16 member", "p", "m@x", "H16 sales"), Outcome::Done);
    EXPECT_EQ(stored("H16 member").groupId, sales);

    AccountDetails details;
    QString error;
    ASSERT_EQ(accounts().find("H16 member", &details, &error), Outcome::Done);
    EXPECT_EQ(details.groupName, "H16 sales");
    EXPECT_EQ(details.email, "m@x");
    // Saving the group name that find returned keeps the same group id.
    EXPECT_EQ(save({"H16 member", "", "m@x", details.groupName, details.rights}), Outcome::Done);
    EXPECT_EQ(stored("H16 member").groupId, sales);

    // The empty choice stores group id 0.
    EXPECT_EQ(save({"H16 member", "", "m@x", "", details.rights}), Outcome::Done);
    EXPECT_EQ(stored("H16 member").groupId, 0);
    // A name no group has joins none.
    EXPECT_EQ(save({"H16 member", "", "m@x", "H16 gone", details.rights}), Outcome::Done);
    EXPECT_EQ(stored("H16 member").groupId, 0);
}

TEST_P(UserAccountsDb, AdministratorKeepsRightsAndGroupAndCannotBeDeleted)
{
    addGroup("H16 admins", QString(42, '0'));
    const StoredAccount before = stored("Administrator");
    // The save asks for no rights and a different group, yet only the email and the password
    // change.
    EXPECT_EQ(save({"Administrator", "NewAdmin9", "admin@site", "H16 admins", QString(42, '0')}), Outcome::Done);
    const StoredAccount after = stored("Administrator");
    EXPECT_EQ(after.rights, before.rights);
    EXPECT_EQ(after.groupId, before.groupId);
    EXPECT_EQ(after.email, "admin@site");
    EXPECT_TRUE(verifyPassword(after.password, "NewAdmin9", applicationKey()).ok);

    QString error;
    EXPECT_EQ(accounts().remove("Administrator", &error), Outcome::AdministratorKept);
    EXPECT_EQ(stored("Administrator").rows, 1);
    // Only the save is audited. The refused remove writes no row.
    EXPECT_EQ(auditRows(), QStringList{"User Account Modified - Administrator"});
}

TEST_P(UserAccountsDb, DeleteRemovesEveryRowOfTheName)
{
    ASSERT_EQ(add("H16 leaving"), Outcome::Done);
    // A second row of the same stored name, as only the database itself can make.
    Recordset(DbConnection)
        .execute("INSERT INTO tblusers(Username, Password, Email, AccessType, GroupID) VALUES(?, 'x', '', '', 0)",
                 {*encipherForStorage("H16 leaving")});
    QString error;
    EXPECT_EQ(accounts().remove("H16 leaving", &error), Outcome::Done) << error.toStdString();
    EXPECT_EQ(stored("H16 leaving").rows, 0);
    QStringList rows = auditRows();
    rows.sort();
    // Two rows went, but only one Deleted row is written.
    EXPECT_EQ(rows, (QStringList{"User Account Created - H16 leaving", "User Account Deleted - H16 leaving"}));
}

TEST_P(UserAccountsDb, AnAccountGoneMeanwhileIsNotFound)
{
    QString error;
    AccountDetails details;
    EXPECT_EQ(accounts().find("H16 nobody", &details, &error), Outcome::NotFound);
    // Saving an unknown name returns NotFound and inserts nothing.
    EXPECT_EQ(save({"H16 nobody", "", "a@b", "", QString(42, '0')}), Outcome::NotFound);
    EXPECT_EQ(stored("H16 nobody").rows, 0);
}

TEST_P(UserAccountsDb, EachActionAsksItsRight)
{
    ASSERT_EQ(add("H16 kept", "p", "k@x"), Outcome::Done);
    addGroup("H16 crew", QString(42, '1'));
    QString error;
    // Each case clears one 1-based position from AllRights. Position 18 blocks add. Position 19
    // blocks both save and setRights. Position 20 blocks remove. Position 32, Options > Groups,
    // blocks only setRights, while save still returns Done.
    const struct {
        int denied;
        Outcome add, save, remove, setRights;
    } cases[] = {
        {18, Outcome::NotPermitted, Outcome::Done, Outcome::Done, Outcome::Done},
        {19, Outcome::Done, Outcome::NotPermitted, Outcome::Done, Outcome::NotPermitted},
        {20, Outcome::Done, Outcome::Done, Outcome::NotPermitted, Outcome::Done},
        {32, Outcome::Done, Outcome::Done, Outcome::Done, Outcome::NotPermitted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.denied);
        QString rights = AllRights;
        rights[c.denied - 1] = '0';
        m_session.AccessRights = Rights(rights);
        // A distinct name per case keeps the adds from colliding with one another.
        const QString name = QString("H16 new %1").arg(c.denied);
        EXPECT_EQ(accounts().add({name, "p", "n@x", "H16 crew", AllRights}, &error), c.add);
        EXPECT_EQ(stored(name).rows, c.add == Outcome::Done ? 1 : 0);
        const StoredAccount prior = stored("H16 kept");
        EXPECT_EQ(accounts().save({"H16 kept", "", "k@x", "H16 crew", AllRights}, &error), c.save);
        EXPECT_EQ(accounts().setRights("H16 kept", AllRights, &error), c.setRights);
        if (c.denied == 32) {
            // Without "Options > Groups" the chooser and the rights list are not read.
            EXPECT_EQ(stored(name).groupId, 0);
            EXPECT_EQ(stored("H16 kept").rights, prior.rights);
            EXPECT_EQ(stored("H16 kept").groupId, prior.groupId);
        } else if (c.save == Outcome::Done) {
            EXPECT_EQ(stored("H16 kept").groupId, groupId("H16 crew"));
        }
        // In case 18 the add was refused, yet removing the name that was never made still returns
        // Done.
        EXPECT_EQ(accounts().remove(name, &error), c.remove);
    }
}

TEST_P(UserAccountsDb, SetRightsWritesTheAccountsOwnString)
{
    ASSERT_EQ(add("H16 editor"), Outcome::Done);
    QString error;
    const QString last = QString(41, '0') + "1";
    EXPECT_EQ(accounts().setRights("H16 editor", last, &error), Outcome::Done) << error.toStdString();
    EXPECT_EQ(stored("H16 editor").rights, last);
    // The Administrator's rights cannot be set: the call returns AdministratorKept and the string
    // stays as it was.
    EXPECT_EQ(accounts().setRights("Administrator", last, &error), Outcome::AdministratorKept);
    EXPECT_NE(stored("Administrator").rights, last);
}

TEST_P(UserAccountsDb, LoginGrantsTheGroupsRightsUntilTheGroupGoes)
{
    const QString groupRights = QString("010101").leftJustified(42, '1');
    addGroup("H16 login group", groupRights);
    ASSERT_EQ(add("H16 joiner", "Join1"), Outcome::Done);
    // Without a group, login gives the account's own rights, all 42 '1's written by add.
    EXPECT_EQ(logIn("H16 joiner", "Join1"), QString(42, '1'));

    AccountDetails details;
    QString error;
    ASSERT_EQ(accounts().find("H16 joiner", &details, &error), Outcome::Done);
    const QString listed = details.rights.leftJustified(42, '0'); // as the rights list reads it
    ASSERT_EQ(save({"H16 joiner", "", "a@b", "H16 login group", listed}), Outcome::Done);
    // Once the account is in the group, login returns the group's string instead of the account's
    // own.
    EXPECT_EQ(logIn("H16 joiner", "Join1"), groupRights);

    ASSERT_EQ(UserGroups(m_session).remove("H16 login group", &error), UserGroups::Outcome::Done)
        << error.toStdString();
    // Removing the group resets its member's group id to 0.
    EXPECT_EQ(stored("H16 joiner").groupId, 0);
    // The account's own rights: those the last Save wrote.
    EXPECT_EQ(logIn("H16 joiner", "Join1"), listed);
}

// Each test runs once for every server type in TestDatabase::ServerTypes.
INSTANTIATE_TEST_SUITE_P(Servers, UserAccountsDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
