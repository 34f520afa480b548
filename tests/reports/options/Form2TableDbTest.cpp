/*
 * Runs the options window against each database server type and checks every setting and every
 * right as data moving through the real window. The settings test seeds the registry from
 * SettingCases and opens Form2. It checks what each control shows, changes it with mouse and key
 * events, and presses Command1. It then compares the stored values and what a reopened window
 * shows. The rights test creates one account holding AllRights and takes away one right per pass
 * in the permission editor. It then checks the stored rights string, the rights the next login
 * returns, and which controls and tabs the window hides or disables.
 */
#include "reports/options/Form2.h"
#include "reports/options/OptionsSettings.h"
#include "reports/users/UserAccounts.h"
#include "support/OptionsWindowDb.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace Reports;

// The options window's table of settings and rights on the real servers:
// every setting its controls show is loaded, changed by the user, saved by
// Save and Exit and read back; every right is loaded, changed in the
// permission editor, saved and read back by the account's next login.
namespace {

// One control of a setting. A tick shows as "1" or "0" and is changed by a
// click; a box is typed into, a list chosen from.
struct SettingCase {
    const char* value;    // the stored setting
    const char* control;  // nullptr: no control shows it
    const char* stored;   // stored before the window opens; nullptr: none (the setting's other row stores)
    const char* loaded;   // what the control shows
    const char* change;   // typed, chosen, or "click"; nullptr: left alone
    const char* saved;    // what Save and Exit stores
    const char* readBack; // what the control shows when the window opens again
};

// "$REPORTS" is a folder that holds a "Reports" subfolder.
const SettingCase SettingCases[] = {
    {"TimeOpen", "Text20", "07:45", "07:45", "06:15", "06:15", "06:15"},
    {"TimeClosed", "Text21", "18:00", "18:00", "19:30", "19:30", "19:30"},
    {"CommMethod", "Check9", "2", "1", "click", "1", "0"},
    {"SwitchComm", "Combo2", "3", "3", "7", "7", "7"},
    {"SwitchBaud", "Combo3", "9600", "9600", "19200", "19200", "19200"},
    {"SwitchParity", "Combo4", "e", "E", "O", "O", "O"},
    {"SwitchBits", "Combo5", "7", "7", "8", "8", "8"},
    {"SwitchStop", "Combo6", "1", "1", "2", "2", "2"},
    {"ListenFeed", "Check8", "0", "0", "click", "1", "1"},
    {"ListenPort", "Text14", "2000", "2000", "2001", "2001", "2001"},
    {"LocalIP", nullptr, "10.0.0.9", nullptr, nullptr, "", nullptr},
    {"UseProxy", "Check7", "0", "0", "click", "1", "1"},
    {"ProxyIP", "Text7", "proxy.a.local", "proxy.a.local", "proxy.b.local", "proxy.b.local", "proxy.b.local"},
    {"ProxyPort", "Text13", "8080", "8080", "3128", "3128", "3128"},
    {"SMTPServer", "Text2", "mail.a.local", "mail.a.local", "mail.b.local", "mail.b.local", "mail.b.local"},
    {"SMTPPort", "Text3", "25", "25", "587", "587", "587"},
    {"SMTPUser", "Text4", "reports", "reports", "calls", "calls", "calls"},
    {"SMTPPass", "Text5", "old secret", "old secret", "new secret", "new secret", "new secret"},
    {"SMTPEmail", "Text6", "a@example.com", "a@example.com", "b@example.com", "b@example.com", "b@example.com"},
    {"SMTPAuth", "Check6", "1", "1", "click", "0", "0"},
    {"SMTPSSL", "Check5", "0", "0", "click", "1", "1"},
    {"ReportsLocation", "Text16", "", "", "$REPORTS", "$REPORTS", "$REPORTS"},
    {"DocsLocation", "Text1", "/srv/docs-a", "/srv/docs-a", "/srv/docs-b", "/srv/docs-b", "/srv/docs-b"},
    {"LostCalls", "Check1", "1", "1", "click", "0", "0"},
    {"V1Reports", "Check2", "0", "0", "click", "1", "1"},
    {"CostCompute", "Check10", "1", "0", "click", "0", "1"},
    {"Providers", "Option4", "1", "1", nullptr, "2", "0"},
    {"Providers", "Option5", nullptr, "0", "click", "2", "1"},
    {"AreaCode", "Check11", "1", "1", "click", "0", "0"},
    {"Currency", "Combo7", "€", "€", "CHF", "CHF", "CHF"},
    {"Lang", "Option10", "1036", "1", nullptr, "1031", "0"},
    {"Lang", "Option12", nullptr, "0", "click", "1031", "1"},
    {"DebugLogging", "Check3", "0", "0", "click", "1", "1"},
    {"ReportAlign", "Option1", "L", "1", nullptr, "R", "0"},
    {"ReportAlign", "Option3", nullptr, "0", "click", "R", "1"},
};

// The controls a right shows (or enables) and the tabs it opens.
struct RightCase {
    // One-based: the right's character in the rights string sits at index right - 1, as both the
    // editor's tick loop and the expected string below use.
    Right::Position right;
    QStringList shown;
    QList<int> tabs;
    QStringList enabled;
};

// For each right, every name in shown is hidden exactly when the right is denied, every SSTab1
// page index in tabs is enabled exactly when it is granted, and every name in enabled is enabled
// exactly when it is granted. For example, denying SiteData hides Frame1 and disables tabs 0, 4, 6
// and 7.
const RightCase RightCases[] = {
    {Right::SiteData, {"Frame1"}, {0, 4, 6, 7}, {}},
    {Right::Users, {"Frame5", "Frame16"}, {1}, {}},
    {Right::AddUser, {"Command9"}, {}, {}},
    {Right::EditUser, {"Command10"}, {}, {}},
    {Right::DeleteUser, {"Command11"}, {}, {}},
    {Right::Extensions, {"Frame2"}, {2, 3, 5}, {}},
    {Right::GetFromData, {"Command2"}, {}, {}},
    {Right::AddExtension, {"Command3"}, {}, {}},
    {Right::EditExtension, {"Command5"}, {}, {}},
    {Right::DeleteExtension, {"Command6"}, {}, {}},
    {Right::SaveAndExit, {"Command1"}, {}, {}},
    {Right::ScheduledReports, {"Command44"}, {}, {}},
    {Right::CallCostings, {"Command46"}, {}, {}},
    {Right::CustomMappings, {"Command43"}, {}, {}},
    {Right::Folders, {"Frame10", "Frame21", "Command25", "Command45"}, {}, {}},
    {Right::Groups,
     {"Command19", "Command20", "Command21", "Command22", "Frame18", "Frame19"},
     {},
     {"List3", "List2", "Combo1"}},
    {Right::AddressBook, {"Command26", "Command27", "Command28", "Command29", "Frame13"}, {}, {}},
    {Right::ComputeCosts, {"Command51"}, {}, {}},
    {Right::SystemSettings, {"Frame11", "Frame20", "Frame22", "Frame23", "Frame29"}, {}, {}},
    {Right::ReportDesign, {"Command37", "Command38", "Command39", "Command40", "Command41"}, {}, {}},
};

// The account the rights test creates, then logs in as after each change; Password must match what
// UserAccounts::add is given.
const QString Account = QStringLiteral("H16 options table");
const QString Password = QStringLiteral("Pass1");

// Parameterized over TestDatabase::ServerTypes. The helpers are static so that the capture-less
// expectShaped lambda in the rights test can call control.
class OptionsTableDb : public OptionsWindowDb {
protected:
    static QWidget* control(QWidget* window, const QString& name)
    {
        // EXPECT_NE records a failure naming the control without ending the test, and the lookup
        // result is returned as found.
        auto* found = window->findChild<QWidget*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Brings the control's tab to the front, as the user does before using it.
    static void showTabOf(QWidget* window, QWidget* control)
    {
        auto* tabs = window->findChild<QTabWidget*>("SSTab1");
        // Climbs from the control through its parents until it reaches a widget that is a page of
        // SSTab1; indexOf gives -1 for any other widget. A control on no page leaves the current
        // tab as it is.
        for (QWidget* page = control; page; page = page->parentWidget()) {
            if (tabs->indexOf(page) >= 0) {
                tabs->setCurrentWidget(page);
                settle();
                return;
            }
        }
    }

    // Turns a control into the table's text: a box's text, a list's current entry, otherwise a
    // button's checked state as "1" or "0". Option buttons therefore show "1" only for the ticked
    // one, as the Providers, Lang and ReportAlign rows expect.
    static QString state(QWidget* control)
    {
        if (auto* box = qobject_cast<QLineEdit*>(control))
            return box->text();
        if (auto* list = qobject_cast<QComboBox*>(control))
            return list->currentText();
        return qobject_cast<QAbstractButton*>(control)->isChecked() ? "1" : "0";
    }

    static void change(QWidget* window, QWidget* control, const QString& to)
    {
        showTabOf(window, control);
        // Clicking gives the box focus, and Delete after selectAll empties it. The new text then
        // arrives as key presses, so the box's edit handlers run as they would for a user.
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            QTest::mouseClick(box, Qt::LeftButton);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, to);
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            const int entry = list->findText(to, Qt::MatchExactly);
            // An ASSERT in a void helper ends only this call, so a missing entry fails the test
            // but the remaining changes still run.
            ASSERT_GE(entry, 0) << to.toStdString();
            list->setCurrentIndex(entry);
        } else {
            // Each click toggles a tick or selects an option button; the table's "click" text
            // itself is not used here.
            qobject_cast<QAbstractButton*>(control)->click();
        }
        settle();
    }

    // The account's rights as its next login gives them.
    std::optional<QString> loggedInRights()
    {
        std::optional<QString> rights;
        EXPECT_TRUE(OpenDatabase());
        rights = logIn(Account, Password);
        CloseDatabase();
        return rights;
    }
};

TEST_P(OptionsTableDb, EverySettingLoadsChangesSavesAndReadsBack)
{
    // Every setting of the window's table has its row.
    QList<Setting> covered;
    // Settings::find is dereferenced directly: every value name in the table must be one Settings
    // knows.
    for (const SettingCase& c : SettingCases)
        covered.append(Settings::find(c.value)->setting);
    for (const OptionsSetting& setting : OptionsSettings::table())
        EXPECT_TRUE(covered.contains(setting.value)) << Settings::name(setting.value).toStdString();

    QTemporaryDir reports;
    // The Reports subfolder exists before the window opens, so the ReportsLocation row types the
    // path of a real folder.
    ASSERT_TRUE(QDir(reports.path()).mkpath("Reports"));
    const auto text = [&reports](const char* text) {
        // Every table string goes through text, so "$REPORTS" becomes the temporary folder in
        // stored, loaded, changed, saved and read-back values alike.
        return QString::fromUtf8(text).replace("$REPORTS", reports.path());
    };
    for (const SettingCase& c : SettingCases) {
        // The second row of Providers, Lang and ReportAlign has no stored value, because the first
        // row already stores the one registry value both rows show.
        if (c.stored)
            m_registry.setProductValue(c.value, text(c.stored));
    }

    Form2* options = open();
    for (const SettingCase& c : SettingCases) {
        if (!c.control)
            continue;
        EXPECT_EQ(state(control(options, c.control)), text(c.loaded)) << c.value << " loaded in " << c.control;
    }
    // All loads are checked before any change, because one change can alter another control. Rows
    // without a change are skipped; Option4, for example, is left alone while Option5 in its group
    // is clicked.
    for (const SettingCase& c : SettingCases) {
        if (c.control && c.change)
            change(options, control(options, c.control), text(c.change));
    }
    MessageBox::clearScript();
    QTest::mouseClick(control(options, "Command1"), Qt::LeftButton);
    settle();
    // The last box must be the save's confirmation, and Form2 must be unloaded, before the stored
    // values are compared.
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    EXPECT_EQ(MessageBox::shown().last().text, Form2::SettingsSavedMessage);
    EXPECT_FALSE(Forms::isLoaded("Form2"));
    for (const SettingCase& c : SettingCases)
        EXPECT_EQ(m_registry.productValue(c.value), text(c.saved)) << c.value;

    options = open();
    for (const SettingCase& c : SettingCases) {
        if (!c.control)
            continue;
        // In an option group, only the option that was clicked reads back "1". For example, Lang
        // stored as 1036 ticks Option10. Clicking Option12 saves "1031", so Option10 then reads
        // "0" and Option12 reads "1".
        EXPECT_EQ(state(control(options, c.control)), text(c.readBack)) << c.value << " read back in " << c.control;
    }
}

TEST_P(OptionsTableDb, EveryRightLoadsChangesSavesAndReadsBack)
{
    QString error;
    ASSERT_TRUE(OpenDatabase());
    // The account starts with every right, so each later pass can deny exactly one.
    ASSERT_EQ(UserAccounts(m_session).add({Account, Password, "h16@example.com", {}, AllRights}, &error), UserAccounts::Outcome::Done)
        << error.toStdString();
    CloseDatabase();

    const auto expectShaped = [](QWidget* options, std::optional<Right::Position> denied) {
        auto* tabs = options->findChild<QTabWidget*>("SSTab1");
        for (const RightCase& c : RightCases) {
            // Comparing against std::nullopt is never equal, so a nullopt denied means every right
            // is granted.
            const bool granted = c.right != denied;
            for (const QString& name : c.shown)
                EXPECT_EQ(control(options, name)->isHidden(), !granted) << name.toStdString();
            for (int tab : c.tabs)
                EXPECT_EQ(tabs->isTabEnabled(tab), granted) << "tab " << tab;
            for (const QString& name : c.enabled)
                EXPECT_EQ(control(options, name)->isEnabled(), granted) << name.toStdString();
        }
    };

    // Loaded: the account holding every right sees every control.
    const Session tester = m_session;
    std::optional<QString> rights = loggedInRights();
    ASSERT_EQ(rights, AllRights);
    m_session.logIn(Account, Rights(*rights));
    expectShaped(open(), std::nullopt);
    unloadAll();

    // Every pass ticks all marks except one, so the rights denied in earlier passes are granted
    // again and denials never accumulate.
    for (const RightCase& c : RightCases) {
        SCOPED_TRACE(RightsList::caption(c.right).toStdString());
        // Changed and saved: the tester takes the right away in the permission editor.
        m_session = tester;
        Form2* options = open();
        auto* list = options->findChild<QTreeWidget*>("ListView2");
        const QList<QTreeWidgetItem*> found = list->findItems(Account, Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1);
        // ListView2 must hold exactly one row for the account, and that row is selected before
        // Command14 opens List1, the permission editor.
        list->setCurrentItem(found.first());
        options->findChild<QPushButton*>("Command14")->click();
        auto* marks = options->findChild<QListWidget*>("List1");
        ASSERT_TRUE(marks->isVisible());
        for (int i = 0; i < marks->count(); ++i)
            marks->item(i)->setCheckState(i == c.right - 1 ? Qt::Unchecked : Qt::Checked);
        // The Yes answer is scripted before Command15, so the confirmation it asks for accepts the
        // change.
        MessageBox::scriptAnswer(MessageBox::Result::Yes);
        QTest::mouseClick(options->findChild<QWidget*>("Command15"), Qt::LeftButton);
        settle();
        unloadAll();
        QString denied = AllRights;
        // The expected string is AllRights with one character turned to '0'. A right at position
        // 3, for example, gives '0' at index 2.
        denied[c.right - 1] = '0';
        ASSERT_TRUE(OpenDatabase());
        EXPECT_EQ(stored(Account).rights, denied);
        CloseDatabase();

        // Read back: the account's next login opens a window without it.
        rights = loggedInRights();
        ASSERT_EQ(rights, denied);
        m_session.logIn(Account, Rights(*rights));
        expectShaped(open(), c.right);
        unloadAll();
    }
}

// Runs both tests once for each server type TestDatabase::ServerTypes lists.
INSTANTIATE_TEST_SUITE_P(Servers, OptionsTableDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
