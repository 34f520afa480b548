/*
 * Tests the user and group administration tab with no database server. Each test builds a
 * UserTabWidget from a session whose rights string it chooses, fills the lists by hand, and clicks
 * buttons found by object name. The results are read from widget state and from the message boxes
 * recorded by MessageBox::shown(). wire() must run before any other helper, because control()
 * looks in the window that wire() creates. A last test, with no window, checks
 * UserAccounts::validate case by case, including which check wins when several would fail.
 */
#include "reports/users/PermissionEditor.h"
#include "reports/users/RightsList.h"
#include "reports/users/UserAccountsPage.h"
#include "support/ReportsWindows.h"
#include "support/UserTabWidget.h"

#include <QHeaderView>
#include <QTest>

using namespace Reports;

// The user administration's wiring on a stand-in of the options window's
// "User Accounts" tab, with no database server: what the handlers do before
// and without the database.
namespace {

// One '1' per right, 42 in all. Narrower sets are made from it with without().
const QString AllRights = QString(42, '1');

// Clears the given 1-based positions in a full rights string: without({32}) sets index 31 to '0'
// and leaves the other 41 characters '1'. Positions are expected to lie in 1..42.
QString without(std::initializer_list<int> positions)
{
    QString rights = AllRights;
    for (int p : positions)
        rights[p - 1] = '0';
    return rights;
}

// Fixture whose lookup and input helpers all read m_window, so they depend on wire() having run
// first.
class UserAdministrationWiring : public NoServerWindowTest {
protected:
    // Puts the user and rights on the shared session before building the window, so the tab's
    // handlers see the rights the test chose. Calling it again replaces the previous window, which
    // the table-driven tests do once per case.
    void wire(const QString& rights)
    {
        m_session.LoggedInUser = "H16 tester";
        m_session.AccessRights = Rights(rights);
        m_window = std::make_unique<UserTabWidget>(m_session);
        m_window->show();
        settle();
    }

    // Finds a child by object name. T defaults to QWidget, and Qt's findChild gives nullptr when
    // no child has that name and type.
    template <class T = QWidget>
    T* control(const char* name) const
    {
        return m_window->findChild<T*>(QLatin1String(name));
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    // Adds listed rows as a filled list would show them.
    void list(const char* name, const QList<QStringList>& rows)
    {
        for (const QStringList& row : rows)
            control<QTreeWidget>(name)->addTopLevelItem(new QTreeWidgetItem(row));
    }
    // Makes the 0-based top-level row of the named tree current, the way a user's click would.
    void select(const char* name, int row)
    {
        auto* view = control<QTreeWidget>(name);
        view->setCurrentItem(view->topLevelItem(row));
    }
    // Turns the recorded boxes into "title: text" strings in the order they were shown, so one
    // comparison checks both how many boxes appeared and their wording.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const MessageBox::Shown& box : MessageBox::shown())
            texts << box.title + ": " + box.text;
        return texts;
    }

    // Owns the window under test; each wire() destroys the previous one.
    std::unique_ptr<UserTabWidget> m_window;
};

// With rows but no selection, the edit, delete and access buttons are off. Making row 1 current
// turns them on, and clearSelection turns them off again. Selecting in ListView6 enables the group
// edit and delete buttons.
TEST_F(UserAdministrationWiring, SelectionEnablesEditDeleteAndAccess)
{
    wire(AllRights);
    list("ListView2", {{"Ann", "a@b"}, {"Bob", "b@c"}});
    for (const char* button : {"Command10", "Command11", "Command14"})
        EXPECT_FALSE(control(button)->isEnabled()) << button;
    select("ListView2", 1);
    for (const char* button : {"Command10", "Command11", "Command14"})
        EXPECT_TRUE(control(button)->isEnabled()) << button;
    // Enabled is not visible: Command14 stays hidden even with all rights and a selected row.
    EXPECT_FALSE(control("Command14")->isVisible());
    control<QTreeWidget>("ListView2")->clearSelection();
    for (const char* button : {"Command10", "Command11", "Command14"})
        EXPECT_FALSE(control(button)->isEnabled()) << button;

    list("ListView6", {{"Sales"}});
    select("ListView6", 0);
    EXPECT_TRUE(control("Command33")->isEnabled());
    EXPECT_TRUE(control("Command34")->isEnabled());
}

// Add User opens Frame6 in add mode with a masked password field and fills List3 with 42 unticked
// rights. An e-mail typed beforehand is kept. Command13 then closes the frame without showing any
// box.
TEST_F(UserAdministrationWiring, AddOpensTheUserFrameKeepingTheBoxes)
{
    wire(AllRights);
    control<QLineEdit>("Text12")->setText("kept@mail");
    click("Command9");
    EXPECT_TRUE(control("Frame6")->isVisible());
    EXPECT_EQ(control<QGroupBox>("Frame6")->title(), "Add User");
    EXPECT_TRUE(control("Text10")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("Text11")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>("Text12")->text(), "kept@mail");
    auto* list3 = control<QListWidget>("List3");
    // ASSERT rather than EXPECT, because the rights string read next needs all 42 rows.
    ASSERT_EQ(list3->count(), 42);
    EXPECT_EQ(ReadRightsString(list3), QString(42, '0'));
    click("Command13");
    EXPECT_FALSE(control("Frame6")->isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Two cases: all rights, and all but position 32. Combo1 and List2 are enabled only when position
// 32 is held. Picking a group always locks List3; going back to the blank entry unlocks it only
// for that holder.
TEST_F(UserAdministrationWiring, TheChooserLocksTheRightsListOnlyAHolderOfGroupsUnlocks)
{
    const struct {
        QString rights;
        bool chooserEnabled;
        bool listWithoutGroup;
    } cases[] = {{AllRights, true, true}, {without({32}), false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights.toStdString());
        wire(c.rights);
        auto* combo1 = control<QComboBox>("Combo1");
        combo1->addItems({"", "Sales"});
        EXPECT_EQ(combo1->isEnabled(), c.chooserEnabled);
        EXPECT_EQ(control("List2")->isEnabled(), c.chooserEnabled);
        combo1->setCurrentIndex(1);
        EXPECT_FALSE(control("List3")->isEnabled());
        combo1->setCurrentIndex(0);
        EXPECT_EQ(control("List3")->isEnabled(), c.listWithoutGroup);
    }
}

// Each case denies one right, forces the matching button enabled and clicks it. The handler must
// check the right itself: it shows exactly one refusal titled after the action, opens none of the
// three frames, and leaves both lists at one row. Command14 appears twice because missing either
// position 19 or position 32 refuses it.
TEST_F(UserAdministrationWiring, EachHandlerAsksItsRight)
{
    const struct {
        int denied;
        const char* button;
        const char* list;
        const char* title;
    } cases[] = {
        {18, "Command9", nullptr, "Add User"},
        {19, "Command10", "ListView2", "Edit User"},
        {20, "Command11", "ListView2", "Delete Account"},
        {19, "Command14", "ListView2", "Access Rights"},
        {32, "Command14", "ListView2", "Access Rights"},
        {17, "Command32", nullptr, "Add Group"},
        {17, "Command33", "ListView6", "Edit Group"},
        {17, "Command34", "ListView6", "Delete Group?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Resets the message-box record between cases; the one-entry comparison below depends on
        // it.
        MessageBox::clearScript();
        wire(without({c.denied}));
        list("ListView2", {{"Ann", "a@b"}});
        list("ListView6", {{"Sales"}});
        if (c.list)
            select(c.list, 0);
        // A hidden button is not the only guard: the click itself is refused.
        control<QPushButton>(c.button)->setEnabled(true);
        // QAbstractButton::click() emits the click for an enabled button even when it is hidden,
        // as Command14 is.
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(shownTexts(), QStringList{QString(c.title) + ": Your access rights do not allow this."});
        for (const char* frame : {"Frame6", "Frame17", "Frame7"})
            EXPECT_FALSE(control(frame)->isVisible()) << frame;
        EXPECT_EQ(control<QTreeWidget>("ListView2")->topLevelItemCount(), 1);
        EXPECT_EQ(control<QTreeWidget>("ListView6")->topLevelItemCount(), 1);
    }
}

// With no server, saving a new user and then a new group each shows one box titled after the
// action. The frames stay open with what was typed, and ListView2 gains no row.
TEST_F(UserAdministrationWiring, AFailedSaveSaysWhatFailedAndKeepsTheFrame)
{
    wire(AllRights);
    click("Command9");
    QTest::keyClicks(control("Text10"), "newcomer");
    QTest::keyClicks(control("Text11"), "Secret1");
    QTest::keyClicks(control("Text12"), "n@c");
    click("Command12");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().at(0).title, "Add User");
    EXPECT_FALSE(MessageBox::shown().at(0).text.isEmpty());
    EXPECT_TRUE(control("Frame6")->isVisible());
    EXPECT_EQ(control<QLineEdit>("Text10")->text(), "newcomer");
    EXPECT_EQ(control<QLineEdit>("Text11")->text(), "Secret1");
    EXPECT_EQ(control<QTreeWidget>("ListView2")->topLevelItemCount(), 0);

    click("Command32");
    QTest::keyClicks(control("Text19"), "Sales");
    click("Command35");
    // The count goes from 1 to 2, so the group save added exactly one box.
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown().at(1).title, "Add Group");
    EXPECT_TRUE(control("Frame17")->isVisible());
    EXPECT_EQ(control<QLineEdit>("Text19")->text(), "Sales");
}

// Both save buttons clicked while no frame was opened by add or edit: no box appears, so saving
// outside a mode is a no-op and not a failure.
TEST_F(UserAdministrationWiring, SaveOutsideAddOrEditDoesNothing)
{
    wire(AllRights);
    click("Command12");
    click("Command35");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// A scripted No to the delete question. The test checks the question's wording, icon and Yes/No
// buttons, and that the group's row is still there.
TEST_F(UserAdministrationWiring, GroupDeleteAnsweredNoChangesNothing)
{
    wire(AllRights);
    list("ListView6", {{"Sales"}});
    select("ListView6", 0);
    // Set before the click, so the confirmation shown inside the handler receives No.
    MessageBox::scriptAnswer(MessageBox::Result::No);
    click("Command34");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    const MessageBox::Shown asked = MessageBox::shown().at(0);
    EXPECT_EQ(asked.title, "Delete Group?");
    EXPECT_EQ(asked.text, UserAccountsPage::DeleteGroupQuestion);
    EXPECT_EQ(asked.icon, MessageBox::Icon::Exclamation);
    EXPECT_EQ(asked.buttons, MessageBox::Buttons::YesNo);
    EXPECT_EQ(control<QTreeWidget>("ListView6")->topLevelItemCount(), 1);
}

// The permission controls exist from the start. Opening access rights for a listed Administrator
// is refused with a critical box, and Frame7 stays hidden. Command17 and Command18 then tick and
// untick all 42 entries of List1.
TEST_F(UserAdministrationWiring, PermissionEditorRefusesTheAdministratorAndMarksAll)
{
    wire(AllRights);
    // EXPECT_NE reports a missing control by name without stopping the loop.
    for (const char* name : {"Label13", "Label14", "List1", "Command15", "Command16", "Command17", "Command18"})
        EXPECT_NE(control(name), nullptr) << name;
    list("ListView2", {{"Administrator", "a@b"}});
    select("ListView2", 0);
    control<QPushButton>("Command14")->click();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().at(0).title, "Access Rights");
    EXPECT_EQ(MessageBox::shown().at(0).text, PermissionEditor::AdministratorNotEdited);
    EXPECT_EQ(MessageBox::shown().at(0).icon, MessageBox::Icon::Critical);
    EXPECT_FALSE(control("Frame7")->isVisible());

    FillRightsList(control<QListWidget>("List1"));
    click("Command17");
    EXPECT_EQ(ReadRightsString(control<QListWidget>("List1")), QString(42, '1'));
    click("Command18");
    EXPECT_EQ(ReadRightsString(control<QListWidget>("List1")), QString(42, '0'));
}

// The warning uses CRLF line breaks and ends with the account name exactly as passed, with nothing
// after it. No window is needed for this check.
TEST_F(UserAdministrationWiring, TheWarningNamesTheAccountAsListed)
{
    EXPECT_EQ(PermissionEditor::warning("Ann smith"),
              "WARNING! - YOU ARE ABOUT TO MODIFY USER PERMISSIONS\r\n"
              "If you set these permissions incorrectly, you may lock yourself out of the Orvane system. Please "
              "ensure you have an account capable of performing user access changes before commiting these "
              "changes.\r\n\r\n"
              "Are you sure you want to set these permissions for the user: Ann smith");
}

// The direction of the first sort is left open: either order passes, as long as the second click
// on the same header reverses it.
TEST_F(UserAdministrationWiring, HeaderClicksSortBothWays)
{
    wire(AllRights);
    list("ListView2", {{"Bob", "z@z"}, {"Ann", "y@y"}, {"Cat", "x@x"}});
    auto* view = control<QTreeWidget>("ListView2");
    const auto names = [view] {
        QStringList texts;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            texts << view->topLevelItem(i)->text(0);
        return texts;
    };
    // Emitting sectionClicked drives the view's sort handler without having to locate the header
    // section on screen.
    emit view->header()->sectionClicked(0);
    const QStringList first = names();
    emit view->header()->sectionClicked(0);
    const QStringList second = names();
    EXPECT_TRUE((first == QStringList{"Ann", "Bob", "Cat"} && second == QStringList{"Cat", "Bob", "Ann"})
                || (first == QStringList{"Cat", "Bob", "Ann"} && second == QStringList{"Ann", "Bob", "Cat"}));
}

// validate() applies its checks in a fixed order, and each row is built so that the first failing
// check decides. An all-empty row, for example, gives UsernameIncorrect. A lone '@' passes the
// e-mail check, while "ab" gives BadEmail. Editing skips the empty-password and refused-name
// checks but keeps the length and refused-password checks. A length failure comes before a refused
// word: 45 'n' plus DROP gives UsernameIncorrect. The name is checked before the password:
// "insert" with a 45-character password gives UsernameRefused.
TEST(UserAccountsValidation, ChecksInOrder)
{
    using Outcome = UserAccounts::Outcome;
    // 44 characters is the longest each field accepts and 45 the first rejected, so 43 'n' plus
    // '@' makes a valid 44-character e-mail.
    const QString n44(44, 'n'), n45(45, 'n');
    const struct {
        QString name, password, email;
        bool adding;
        Outcome outcome;
    } cases[] = {
        {"a", "p", "@", true, Outcome::Done},
        {n44, n44, n44.left(43) + "@", true, Outcome::Done},
        {"", "", "", true, Outcome::UsernameIncorrect},
        {n45, "p", "a@b", true, Outcome::UsernameIncorrect},
        {"a", "", "a@b", true, Outcome::PasswordIncorrect},
        {"a", "", "a@b", false, Outcome::Done}, // editing: the stored password stays
        {"a", n45, "a@b", false, Outcome::PasswordIncorrect},
        {"a", "p", "", true, Outcome::EmailIncorrect},
        {"a", "p", n45 + "@", true, Outcome::EmailIncorrect},
        {"a", "p", "ab", true, Outcome::BadEmail},
        // Words the login refuses, in any case, anywhere.
        {"Selectra", "p", "a@b", true, Outcome::UsernameRefused},
        {"Selectra", "p", "a@b", false, Outcome::Done}, // editing: the listed name is not retyped
        {"a", "xDrOpx", "a@b", true, Outcome::PasswordRefused},
        {"a", "update1", "a@b", false, Outcome::PasswordRefused},
        {n45 + "DROP", "p", "a@b", true, Outcome::UsernameIncorrect},
        {"insert", n45, "a@b", true, Outcome::UsernameRefused},
        {"a", "p", "drop@b", true, Outcome::Done}, // the login never sees the e-mail address
    };
    // The message names all three fields, so a failing row can be told apart from rows with the
    // same outcome.
    for (const auto& c : cases)
        EXPECT_EQ(UserAccounts::validate({c.name, c.password, c.email, {}, {}}, c.adding), c.outcome)
            << c.name.toStdString() << "/" << c.password.toStdString() << "/" << c.email.toStdString();
}

} // namespace
