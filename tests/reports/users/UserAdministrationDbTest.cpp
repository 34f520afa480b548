/*
 * Drives the user administration tab through UserTabWidget with QTest clicks and typing, once per
 * server type. Each test checks the widgets, the message boxes shown, the stored rows and the
 * audit rows. SetUp makes group "H16 sales" and the accounts "h16 ann" (in that group) and "h16
 * bob" (no group), clears the audit, and opens the tab with every right. MessageBox records every
 * box shown and answers with what scriptAnswer queued. clearScript runs in both SetUp and
 * TearDown, so neither answers nor records carry from one test into the next.
 */
#include "reports/users/PermissionEditor.h"
#include "reports/users/UserAccounts.h"
#include "reports/users/UserAccountsPage.h"
#include "platform/MessageBox.h"
#include "shared/PasswordHash.h"
#include "support/Screenshot.h"
#include "support/Settle.h"
#include "support/UserAdministrationDb.h"
#include "support/UserTabWidget.h"

#include <QHeaderView>
#include <QTest>

#include <algorithm>

using namespace Reports;

// The user administration wired to a stand-in of the options window's "User
// Accounts" tab, on the real servers: clicks and typing as a user makes them.
namespace {

class UserAdministrationWindowDb : public UserAdministrationDb {
protected:
    // "1101001" padded with '0' to RightsList::Count positions; Edit must show exactly this on
    // List3.
    static inline const QString AnnRights = QString("1101001").leftJustified(RightsList::Count, '0');

    void SetUp() override
    {
        UserAdministrationDb::SetUp();
        // An ASSERT in the base SetUp only returns from it, so this check stops the setup from
        // going on after a skip or a fatal failure.
        if (IsSkipped() || HasFatalFailure())
            return;
        MessageBox::clearScript();
        QString error;
        ASSERT_TRUE(UserGroups(m_session).add("H16 sales", QString("11").leftJustified(42, '0'), &error) == UserGroups::Outcome::Done);
        ASSERT_EQ(UserAccounts(m_session).add({"h16 ann", "Ann1", "ann@x", "H16 sales", AnnRights}, &error),
                  UserAccounts::Outcome::Done);
        ASSERT_EQ(UserAccounts(m_session).add({"h16 bob", "Bob1", "bob@x", {}, {}}, &error),
                  UserAccounts::Outcome::Done);
        // Bob's rights are written by setRights after the add, giving "101" padded with zeros,
        // which Edit and the permission editor show later.
        ASSERT_EQ(UserAccounts(m_session).setRights("H16 bob", QString("101").leftJustified(42, '0'), &error),
                  UserAccounts::Outcome::Done);
        // The audit is cleared so that each test sees only the rows its own clicks make.
        clearAudit();
        open(AllRights);
    }

    void TearDown() override
    {
        m_window.reset();
        MessageBox::clearScript();
        UserAdministrationDb::TearDown();
    }

    // The tab for a user of these rights, filled as the options window's load fills it.
    void open(const QString& rights)
    {
        m_session.AccessRights = Rights(rights);
        m_window = std::make_unique<UserTabWidget>(m_session);
        UnreadLists unread;
        m_window->page()->load(&unread);
        // load reports any list it could not read; none is expected here.
        ASSERT_TRUE(unread.isEmpty()) << unread.message().toStdString();
        m_window->show();
        settle();
    }

    // The handlers close the shared connection: checks open it again.
    StoredAccount account(const QString& name)
    {
        EXPECT_TRUE(OpenDatabase());
        return stored(name);
    }
    QStringList audit()
    {
        EXPECT_TRUE(OpenDatabase());
        return auditRows();
    }

    template <class T = QWidget>
    T* control(const char* name) const
    {
        // Finds a child by object name. findChild gives null when no child of type T has that
        // name.
        return m_window->findChild<T*>(QLatin1String(name));
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    void type(const char* box, const QString& text)
    {
        // The box is cleared first so that the typed text replaces what was there instead of
        // adding to it.
        control<QLineEdit>(box)->clear();
        QTest::keyClicks(control(box), text);
    }
    // Selects the row of the list whose first column is text.
    void select(const char* list, const QString& text)
    {
        auto* view = control<QTreeWidget>(list);
        const QList<QTreeWidgetItem*> found = view->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // setCurrentItem emits the view's current-item signals, so the page reacts as it would to
        // a user's choice.
        view->setCurrentItem(found.first());
    }
    QStringList rows(const char* list) const
    {
        auto* view = control<QTreeWidget>(list);
        QStringList texts;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            texts << view->topLevelItem(i)->text(0);
        return texts;
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const MessageBox::Shown& box : MessageBox::shown())
            titles << box.title;
        return titles;
    }

    std::unique_ptr<UserTabWidget> m_window;
};

TEST_P(UserAdministrationWindowDb, ListsAccountsAndGroups)
{
    EXPECT_TRUE(rows("ListView2").contains("Administrator"));
    EXPECT_TRUE(rows("ListView2").contains("H16 ann"));
    const QList<QTreeWidgetItem*> ann = control<QTreeWidget>("ListView2")->findItems("H16 ann", Qt::MatchExactly);
    ASSERT_EQ(ann.size(), 1);
    EXPECT_EQ(ann.first()->text(1), "ann@x");
    EXPECT_TRUE(rows("ListView6").contains("H16 sales"));
    auto* combo1 = control<QComboBox>("Combo1");
    // The chooser starts with an empty entry at index 0, so any group sits at index 1 or later.
    EXPECT_EQ(combo1->itemText(0), "");
    EXPECT_GE(combo1->findText("H16 sales"), 1);
}

TEST_P(UserAdministrationWindowDb, AddTypedAccount)
{
    click("Command9");
    type("Text10", "h16 CAROL");
    type("Text11", "Carol1");
    type("Text12", "carol@x");
    saveScreenshot(m_window.get(), "user-frame-add");
    click("Command12");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << shownTitles().join(", ").toStdString();
    EXPECT_FALSE(control("Frame6")->isVisible());
    // The name typed as "h16 CAROL" is listed as "H16 carol".
    EXPECT_TRUE(rows("ListView2").contains("H16 carol"));
    const StoredAccount carol = account("H16 carol");
    EXPECT_EQ(carol.rows, 1);
    EXPECT_EQ(carol.rights, QString(42, '0')); // nothing ticked
    EXPECT_TRUE(verifyPassword(carol.password, "Carol1", applicationKey()).ok);

    // The same name again: the frame stays with what was typed.
    click("Command9");
    type("Text10", "H16 Carol");
    type("Text11", "x");
    click("Command12");
    EXPECT_EQ(shownTitles(), QStringList{"Username Taken"});
    EXPECT_TRUE(control("Frame6")->isVisible());
    // Only the first add is audited, under the name exactly as typed.
    EXPECT_EQ(audit(), QStringList{"User Account Created - h16 CAROL"});
}

// A new account logs in with exactly the rights ticked for it, none when
// nothing is ticked; with a group chosen (the list locked) the login grants
// the group's rights.
TEST_P(UserAdministrationWindowDb, ANewAccountLogsInWithTheRightsTickedForIt)
{
    // Builds a rights string with '1' at the given 1-based positions.
    const auto only = [](QList<int> positions) {
        QString rights(RightsList::Count, '0');
        for (const int p : positions)
            rights[p - 1] = '1';
        return rights;
    };
    const struct {
        const char* name;
        QList<int> ticked;
        const char* group;
        QString granted;
    } cases[] = {
        {"h16 preset only", {Right::PresetReports}, "", only({Right::PresetReports})},
        {"h16 three", {Right::Export, Right::Users, Right::Permissions}, "", only({Right::Export, Right::Users, Right::Permissions})},
        {"h16 nothing", {}, "", QString(RightsList::Count, '0')},
        {"h16 grouped", {Right::Archive}, "H16 sales", QString("11").leftJustified(RightsList::Count, '0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click("Command9");
        type("Text10", c.name);
        type("Text11", "Pass1");
        type("Text12", "new@x");
        auto* list3 = control<QListWidget>("List3");
        for (const int p : c.ticked)
            list3->item(p - 1)->setCheckState(Qt::Checked);
        auto* combo1 = control<QComboBox>("Combo1");
        // findText("") finds the empty entry at index 0, which means no group.
        combo1->setCurrentIndex(combo1->findText(c.group));
        // Choosing a group disables List3. In the grouped case, the tick on Archive then adds
        // nothing, and login grants the group's "11".
        EXPECT_EQ(list3->isEnabled(), QString(c.group).isEmpty());
        click("Command12");
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << shownTitles().join(", ").toStdString();
        EXPECT_FALSE(control("Frame6")->isVisible());
        // The handlers closed the connection, so it is opened for logIn and closed again before
        // the next click.
        ASSERT_TRUE(OpenDatabase());
        EXPECT_EQ(logIn(c.name, "Pass1"), c.granted);
        CloseDatabase();
    }
}

TEST_P(UserAdministrationWindowDb, EditShowsTheAccountAndItsGroupNeverThePassword)
{
    select("ListView2", "H16 ann");
    click("Command10");
    ASSERT_TRUE(control("Frame6")->isVisible());
    EXPECT_EQ(control<QGroupBox>("Frame6")->title(), "Edit User");
    // In edit mode the name box is disabled, and the password box opens empty.
    EXPECT_FALSE(control("Text10")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("Text10")->text(), "H16 ann");
    EXPECT_TRUE(control<QLineEdit>("Text11")->text().isEmpty());
    EXPECT_EQ(control<QLineEdit>("Text12")->text(), "ann@x");
    EXPECT_EQ(control<QComboBox>("Combo1")->currentText(), "H16 sales");
    EXPECT_FALSE(control("List3")->isEnabled());
    EXPECT_EQ(ReadRightsString(control<QListWidget>("List3")), AnnRights);
    saveScreenshot(m_window.get(), "user-frame-edit");

    const int sales = account("H16 ann").groupId;
    ASSERT_NE(sales, 0);
    click("Command12"); // saved untouched: the group stays
    EXPECT_FALSE(control("Frame6")->isVisible());
    EXPECT_EQ(account("H16 ann").groupId, sales);
    EXPECT_TRUE(verifyPassword(account("H16 ann").password, "Ann1", applicationKey()).ok);

    click("Command10");
    // Index 0 is the empty entry. Choosing it unlocks List3 and, on save, clears the group.
    control<QComboBox>("Combo1")->setCurrentIndex(0);
    EXPECT_TRUE(control("List3")->isEnabled());
    click("Command12");
    EXPECT_EQ(account("H16 ann").groupId, 0);
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // Edit of an account without a group shows the empty entry.
    select("ListView2", "H16 bob");
    click("Command10");
    EXPECT_EQ(control<QComboBox>("Combo1")->currentText(), "");
    EXPECT_EQ(ReadRightsString(control<QListWidget>("List3")), QString("101").leftJustified(42, '0'));
}

TEST_P(UserAdministrationWindowDb, DeleteAccountAndTheAdministratorRefused)
{
    select("ListView2", "Administrator");
    click("Command11");
    EXPECT_EQ(shownTitles(), QStringList{"Delete Account"});
    EXPECT_EQ(MessageBox::shown().at(0).text, UserAccountsPage::AdministratorNotDeleted);
    EXPECT_EQ(MessageBox::shown().at(0).icon, MessageBox::Icon::Critical);
    EXPECT_TRUE(rows("ListView2").contains("Administrator"));
    // After the refused delete, both Command10 and Command11 are disabled.
    EXPECT_FALSE(control("Command10")->isEnabled());
    EXPECT_FALSE(control("Command11")->isEnabled());

    select("ListView2", "H16 bob");
    click("Command11");
    // The count stays at the single box from the Administrator attempt, so deleting bob asked no
    // question.
    EXPECT_EQ(MessageBox::shown().size(), 1);
    EXPECT_FALSE(rows("ListView2").contains("H16 bob"));
    EXPECT_EQ(account("H16 bob").rows, 0);
    EXPECT_EQ(audit(), QStringList{"User Account Deleted - H16 bob"});
}

TEST_P(UserAdministrationWindowDb, GroupsAddEditAndDelete)
{
    emit control<QTreeWidget>("ListView6")->header()->sectionClicked(0); // sorted: new rows take their place
    click("Command32");
    EXPECT_EQ(control<QGroupBox>("Frame17")->title(), "Add Group");
    type("Text19", "H16 night shift");
    control<QListWidget>("List2")->item(0)->setCheckState(Qt::Checked);
    saveScreenshot(m_window.get(), "group-frame-add");
    click("Command35");
    EXPECT_FALSE(control("Frame17")->isVisible());
    EXPECT_TRUE(rows("ListView6").contains("H16 night shift"));
    QStringList sorted = rows("ListView6");
    // The list must be in descending order after the header click, with the new group sorted into
    // place.
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    EXPECT_EQ(rows("ListView6"), sorted);
    EXPECT_GE(control<QComboBox>("Combo1")->findText("H16 night shift"), 1);
    ASSERT_TRUE(OpenDatabase());
    // Item 0 ticked gives "1" padded with zeros.
    EXPECT_EQ(groupRights("H16 night shift"), QString("1").leftJustified(42, '0'));

    // The same name again: the group exists, and the frame closes.
    click("Command32");
    type("Text19", "H16 night shift");
    click("Command35");
    EXPECT_EQ(shownTitles(), QStringList{"Add Group"});
    EXPECT_EQ(MessageBox::shown().at(0).text, UserAccountsPage::GroupExists);
    EXPECT_FALSE(control("Frame17")->isVisible());

    select("ListView6", "H16 night shift");
    click("Command33");
    EXPECT_EQ(control<QGroupBox>("Frame17")->title(), "Edit Group");
    EXPECT_FALSE(control("Text19")->isEnabled());
    EXPECT_EQ(ReadRightsString(control<QListWidget>("List2")), QString("1").leftJustified(42, '0'));
    // Item 41 is the last position, so the string becomes "1", then 40 zeros, then "1".
    control<QListWidget>("List2")->item(41)->setCheckState(Qt::Checked);
    saveScreenshot(m_window.get(), "group-frame-edit");
    click("Command35");
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(groupRights("H16 night shift"), "1" + QString(40, '0') + "1");

    click("Command32");
    // Opening Add after an edit enables the name box again and empties it.
    EXPECT_TRUE(control("Text19")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("Text19")->text().isEmpty());
    click("Command36");

    select("ListView6", "H16 sales");
    // Yes is queued before the delete click, which asks for confirmation.
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click("Command34");
    EXPECT_FALSE(rows("ListView6").contains("H16 sales"));
    EXPECT_FALSE(control("Command33")->isEnabled());
    // Deleting the group resets its member's group id to 0.
    EXPECT_EQ(account("H16 ann").groupId, 0);
    EXPECT_EQ(groupId("H16 sales"), 0);
    // The chooser keeps the name until the window is loaded again.
    EXPECT_GE(control<QComboBox>("Combo1")->findText("H16 sales"), 1);
}

TEST_P(UserAdministrationWindowDb, PermissionEditor)
{
    select("ListView2", "H16 ann");
    control<QPushButton>("Command14")->click();
    select("ListView2", "H16 bob");
    // With two presses of Command14 on different rows, the editor shows the last selection, bob.
    control<QPushButton>("Command14")->click();
    ASSERT_TRUE(control("Frame7")->isVisible());
    auto* list1 = control<QListWidget>("List1");
    EXPECT_EQ(list1->count(), 42);
    EXPECT_EQ(ReadRightsString(list1), QString("101").leftJustified(42, '0'));
    // The label shows the name in upper case.
    EXPECT_EQ(control<QLabel>("Label14")->text(), "User: H16 BOB");
    saveScreenshot(m_window.get(), "permission-editor");

    // Save answered No, and Cancel, store nothing.
    const QString before = account("H16 bob").rights;
    click("Command17");
    MessageBox::scriptAnswer(MessageBox::Result::No);
    // Command17 ticks all 42 items. Answering No to Save closes the editor without storing
    // anything, and Command16 likewise leaves the rights unchanged.
    click("Command15");
    EXPECT_FALSE(control("Frame7")->isVisible());
    control<QPushButton>("Command14")->click();
    click("Command17");
    click("Command16");
    EXPECT_EQ(account("H16 bob").rights, before);

    control<QPushButton>("Command14")->click();
    click("Command17");
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click("Command15");
    EXPECT_FALSE(control("Frame7")->isVisible());
    // After Command17 and a Yes, all 42 rights are stored as '1'.
    EXPECT_EQ(account("H16 bob").rights, QString(42, '1'));
    // Exactly two questions were shown, one for each Save click. The second is checked for its
    // title, warning text and buttons.
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown().at(1).title, "Access Changes");
    EXPECT_EQ(MessageBox::shown().at(1).text, PermissionEditor::warning("H16 bob"));
    EXPECT_EQ(MessageBox::shown().at(1).buttons, MessageBox::Buttons::YesNo);
    // Permission changes write no audit row.
    EXPECT_TRUE(audit().isEmpty());
}

TEST_P(UserAdministrationWindowDb, WithoutGroupsTheListsAndChooserAreLockedAndKept)
{
    QString rights = AllRights;
    // Index 31 is position 32, Options > Groups.
    rights[31] = '0';
    open(rights);
    select("ListView2", "H16 ann");
    click("Command10");
    EXPECT_FALSE(control("Combo1")->isEnabled());
    EXPECT_FALSE(control("List3")->isEnabled());
    control<QComboBox>("Combo1")->setCurrentIndex(0); // as code could, though the user cannot
    control<QListWidget>("List3")->item(5)->setCheckState(Qt::Checked);
    const StoredAccount before = account("H16 ann");
    click("Command12");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(account("H16 ann").groupId, before.groupId);
    // Save keeps the stored group and rights despite the changed widgets, because without Options
    // > Groups they are not read.
    EXPECT_EQ(account("H16 ann").rights, before.rights);
}

// Each test runs once for every server type in TestDatabase::ServerTypes.
INSTANTIATE_TEST_SUITE_P(Servers, UserAdministrationWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
