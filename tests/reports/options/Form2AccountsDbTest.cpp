/*
 * Tests, on each real server type, that the options window's account editor refuses a user name or
 * password that contains a word the login rejects. Each case opens the editor frame with Command9,
 * fills in the name, password and mail address by key events, and submits with Command12. It then
 * reads the stored account from the database and checks the message box and whether the frame
 * stays open. The final check reads the audit rows, which must record only the one account that
 * was made.
 */
#include "reports/options/Form2.h"
#include "reports/common/Session.h"
#include "support/OptionsWindowDb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Reports;

// The account editor of the active options window on the real servers: a
// name or password holding a word the login refuses is refused with a
// message that says why, and nothing is stored.
namespace {

class OptionsAccountsDb : public OptionsWindowDb {
protected:
    Form2* openAccounts()
    {
        Form2* options = open();
        // Index 1 of SSTab1 holds the account controls used below.
        options->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(1);
        return options;
    }
    // Clicks into the box, selects everything and deletes it before typing, so the new text
    // replaces the old one through key events, as a user would enter it.
    static void type(QWidget* window, const char* box, const QString& text)
    {
        auto* edit = window->findChild<QLineEdit*>(QLatin1String(box));
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void click(QWidget* window, const char* button)
    {
        QTest::mouseClick(window->findChild<QWidget*>(QLatin1String(button)), Qt::LeftButton);
        // Events are processed so the click's handling, including any message box, has finished
        // before the caller checks.
        settle();
    }
};

TEST_P(OptionsAccountsDb, NamesAndPasswordsTheLoginRefusesAreRefused)
{
    // The word may sit anywhere in the text and in any case: "selectra" holds SELECT and
    // "upDATEme1" holds UPDATE. The expected message names the word in capitals.
    const struct {
        const char* name;
        const char* password;
        const char* title; // nullptr: the account is made
        const char* word;
    } cases[] = {
        {"H16 selectra", "Pass1", "Username Refused", "SELECT"},
        {"H16 Dropship", "Pass1", "Username Refused", "DROP"},
        {"H16 undeleted", "Pass1", "Username Refused", "DELETE"},
        {"H16 pw one", "upDATEme1", "Password Refused", "UPDATE"},
        {"H16 pw two", "reinsert", "Password Refused", "INSERT"},
        {"H16 fine", "Pass1", nullptr, nullptr},
    };
    Form2* options = openAccounts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearScript();
        click(options, "Command9");
        ASSERT_TRUE(options->findChild<QWidget*>("Frame6")->isVisible());
        type(options, "Text10", c.name);
        type(options, "Text11", c.password);
        type(options, "Text12", "h16@example.com");
        click(options, "Command12");

        // The database is opened only to look up the stored rows, and it is closed again before
        // the window's checks.
        ASSERT_TRUE(OpenDatabase());
        const StoredAccount account = stored(accountName(c.name));
        CloseDatabase();
        // Only the last case is accepted. It must show no box, store one row and close the editor
        // frame.
        if (!c.title) {
            EXPECT_TRUE(MessageBox::shown().isEmpty());
            EXPECT_EQ(account.rows, 1);
            EXPECT_FALSE(options->findChild<QWidget*>("Frame6")->isVisible());
            continue;
        }
        ASSERT_EQ(MessageBox::shown().size(), 1);
        const MessageBox::Shown shown = MessageBox::shown().first();
        EXPECT_EQ(shown.title, c.title);
        EXPECT_TRUE(shown.text.contains(QStringLiteral("contains \"%1\"").arg(c.word))) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains("could never log in")) << shown.text.toStdString();
        EXPECT_EQ(account.rows, 0);
        EXPECT_TRUE(options->findChild<QWidget*>("Frame6")->isVisible()); // kept for correcting
    }
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(auditRows(), QStringList{"User Account Created - H16 fine"});
}

INSTANTIATE_TEST_SUITE_P(Servers, OptionsAccountsDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
