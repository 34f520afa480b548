/*
 * Checks every access right against the window control or handler that enforces it, on each real
 * server. Each RightCase pairs a right with what it guards and a letThrough function that opens
 * that place through the fixture's helpers and reports whether the user got through. The suite
 * combines server types with cases: one test logs in with every right and expects letThrough true,
 * the other with every right but the case's own and expects false. A plain test checks that the
 * case table covers each right position except Permissions. SetUp opens the shared database once
 * and closes it again, so the windows open the connection themselves.
 */
#include "reports/backup/Form4.h"
#include "reports/costing/Form17.h"
#include "reports/costing/Form19.h"
#include "reports/options/ExtensionDirectory.h"
#include "reports/options/Form2.h"
#include "reports/reports/Form10.h"
#include "reports/reports/Form7.h"
#include "reports/reports/Form8.h"
#include "reports/scheduled/Form16.h"
#include "reports/shell/Form1.h"
#include "reports/sites/Form14.h"
#include "reports/sites/Form15.h"
#include "shared/Rights.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace Reports;

// Each right against the control or handler that checks it, on the real
// server: with every right the user is let through, with every right but
// that one the user is refused. "Special > Permissions" governs no window
// and is the one right without a row.
namespace {

// Declared ahead so RightCase's function type can name the fixture.
class RightsWindows;

// Index of the extensions tab in the options window's SSTab1.
constexpr int ExtensionsTab = 2;

struct RightCase {
    Right::Position right;
    const char* guards; // what the right guards, as the user meets it
    // Opens what the right guards and tries it; true when the user got through.
    std::function<bool(RightsWindows&)> letThrough;
};

// GoogleTest calls PrintTo for parameters in failure output; printing the caption replaces a dump
// of the struct's bytes.
void PrintTo(const RightCase& c, std::ostream* out)
{
    *out << RightsList::caption(c.right).toStdString();
}

// The server, and the right.
class RightsWindows : public ReportsWindowTest,
                      public ::testing::WithParamInterface<std::tuple<QString, RightCase>> {
public:
    using ReportsWindowTest::child;
    using ReportsWindowTest::isShown;

    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(server());
        // The scratch installation is made before the shared database opens and released after the
        // base TearDown, in reverse order.
        m_installation = std::make_unique<ScratchInstallation>();
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, server()));
        CloseDatabase(); // the windows open the shared connection themselves
    }

    void TearDown() override
    {
        ReportsWindowTest::TearDown();
        m_installation.reset();
    }

    // The tuple's first element is the server type, the second the case under test.
    QString server() const { return std::get<0>(GetParam()); }
    const RightCase& rightCase() const { return std::get<1>(GetParam()); }

    // A session of the Administrator with these rights.
    void logIn(const QString& rights)
    {
        // A fresh Session drops anything an earlier login left behind before the rights are set.
        m_session = Session();
        m_session.LoggedInUser = QStringLiteral("Administrator");
        m_session.AccessRights = Rights(rights);
        m_session.ReportsLocation = folder();
    }

    // The main menu's item is shown and a click on it opens its window.
    bool menuOpens(const char* item, const char* window)
    {
        // A hidden caption counts as refused without a click.
        Form1* menu = showActive<Form1>();
        auto* caption = child<QLabel>(menu, item);
        if (!caption->isVisible())
            return false;
        QTest::mouseClick(caption, Qt::LeftButton);
        // Settling lets the click's handler run and any window open before isShown is asked.
        settle();
        return isShown(window);
    }

    // The window of class T, opened and made active; nothing when it
    // refused the user and went.
    template <class T>
    T* opened()
    {
        T* window = show<T>();
        settle();
        // A window that refuses the user unloads itself; checking after settling tells that apart
        // from one that opened.
        if (!Forms::isLoaded(Forms::nameOf<T>()))
            return nullptr;
        return activated(window);
    }

    // The window opens for the user and stays.
    template <class T>
    bool stays()
    {
        // Both checks are needed: a window may stay loaded yet not be shown.
        return opened<T>() && isShown(Forms::nameOf<T>());
    }

    // The window's control is shown to the user.
    template <class T>
    bool shows(const char* control)
    {
        T* window = opened<T>();
        if (!window)
            return false;
        QWidget* widget = child(window, control);
        // A control name that does not exist fails the test instead of passing as refused.
        EXPECT_NE(widget, nullptr) << control;
        // isHidden reads the widget's own hidden flag, so a control counts as shown even while its
        // window is not yet visible.
        return widget && !widget->isHidden();
    }

    // The options window on its extensions tab with one extension of its
    // own, double-clicked as a user opens it, and the editor that opens for
    // it closed again: the list's Edit and Delete buttons are then enabled.
    Form2* optionsWithExtension()
    {
        // The extensions tab must be current for its list and buttons to be reached.
        Form2* options = opened<Form2>();
        child<QTabWidget>(options, "SSTab1")->setCurrentIndex(ExtensionsTab);
        auto* list = child<QTreeWidget>(options, "ListView1");
        // The extension row is added straight to the list, not stored, so no database change is
        // left behind.
        auto* row = new QTreeWidgetItem(QStringList{"h24", "Rights"});
        list->addTopLevelItem(row);
        list->scrollToItem(row);
        const QPoint at = list->visualItemRect(row).center();
        // The single click selects the row and the double click opens its editor at the row's
        // centre, as a user would.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // Command7 closes the editor again, leaving the row chosen for Edit and Delete.
        press(options, "Command7");
        return options;
    }

    // A click on the options window's button, shown to the user or not:
    // the handler asks the right again.
    static void press(QWidget* window, const char* button) { child<QPushButton>(window, button)->click(); }

    // True when any message box shown so far had exactly this text.
    static bool asked(const QString& text)
    {
        for (const MessageBox::Shown& box : MessageBox::shown()) {
            if (box.text == text)
                return true;
        }
        return false;
    }

private:
    TempRegistry m_registry;
    std::unique_ptr<ScratchInstallation> m_installation;
};

// Backup cases differ only in the control they look for.
bool backupShows(RightsWindows& w, const char* control)
{
    return w.shows<Form4>(control);
}
bool optionsShows(RightsWindows& w, const char* control)
{
    return w.shows<Form2>(control);
}

// Every right but Permissions has exactly one row here, which the coverage test checks; each
// lambda names the control or window its right governs.
const RightCase Cases[] = {
    {Right::PresetReports, "the main menu's preset reports item",
     [](RightsWindows& w) { return w.menuOpens("Label3", "Form7"); }},
    {Right::CustomReports, "the main menu's custom reports item",
     [](RightsWindows& w) { return w.menuOpens("Label4", "Form10"); }},
    {Right::Archive, "the main menu's archive item", [](RightsWindows& w) { return w.menuOpens("Label5", "Form9"); }},
    {Right::Export, "the main menu's export item", [](RightsWindows& w) { return w.menuOpens("Label6", "Form3"); }},
    {Right::BackupRestore, "the main menu's backup and restore item",
     [](RightsWindows& w) { return w.menuOpens("Label7", "Form4"); }},
    {Right::Options, "the main menu's options item", [](RightsWindows& w) { return w.menuOpens("Label8", "Form2"); }},
    {Right::PrintReport, "the report viewer's print button", [](RightsWindows& w) { return w.shows<Form8>("Command1"); }},
    {Right::Backup, "the backup frame", [](RightsWindows& w) { return backupShows(w, "Frame1"); }},
    {Right::BackupCallData, "the backup's call data box", [](RightsWindows& w) { return backupShows(w, "Check1"); }},
    {Right::BackupRawData, "the backup's raw data box", [](RightsWindows& w) { return backupShows(w, "Check2"); }},
    {Right::BackupSystemOptions, "the backup's system options box",
     [](RightsWindows& w) { return backupShows(w, "Check3"); }},
    {Right::Restore, "the restore frame", [](RightsWindows& w) { return backupShows(w, "Frame2"); }},
    {Right::RestoreCallData, "the restore's call data box", [](RightsWindows& w) { return backupShows(w, "Check6"); }},
    {Right::RestoreRawData, "the restore's raw data box", [](RightsWindows& w) { return backupShows(w, "Check5"); }},
    {Right::RestoreSystemOptions, "the restore's system options box",
     [](RightsWindows& w) { return backupShows(w, "Check4"); }},
    {Right::SiteData, "the sites window", [](RightsWindows& w) { return w.stays<Form14>(); }},
    {Right::Users, "the options window's user accounts", [](RightsWindows& w) { return optionsShows(w, "Frame5"); }},
    {Right::AddUser, "the account list's Add button", [](RightsWindows& w) { return optionsShows(w, "Command9"); }},
    {Right::EditUser, "the account list's Edit button", [](RightsWindows& w) { return optionsShows(w, "Command10"); }},
    {Right::DeleteUser, "the account list's Delete button",
     [](RightsWindows& w) { return optionsShows(w, "Command11"); }},
    {Right::Extensions, "the options window's extension list", [](RightsWindows& w) { return optionsShows(w, "Frame2"); }},
    {Right::GetFromData, "Get From Data asks to build the extension list",
     [](RightsWindows& w) {
         // Earlier scripted answers are cleared and No is scripted, so the question, if asked,
         // does not go on to build the list; being asked means let through.
         Form2* options = w.opened<Form2>();
         MessageBox::clearScript();
         MessageBox::scriptAnswer(MessageBox::Result::No);
         RightsWindows::press(options, "Command2");
         return RightsWindows::asked(ExtensionDirectory::GetExtensionsQuestion);
     }},
    {Right::AddExtension, "Add Extension opens the extension editor",
     [](RightsWindows& w) {
         Form2* options = w.opened<Form2>();
         RightsWindows::press(options, "Command3");
         // Frame4 is the extension editor; it shows only when the add was allowed.
         return !RightsWindows::child(options, "Frame4")->isHidden();
     }},
    {Right::EditExtension, "Edit Extension opens the chosen extension",
     [](RightsWindows& w) {
         Form2* options = w.optionsWithExtension();
         RightsWindows::press(options, "Command5");
         // The editor frame shows again only when editing the chosen extension is allowed.
         return !RightsWindows::child(options, "Frame4")->isHidden();
     }},
    {Right::DeleteExtension, "Delete Extension removes the chosen extension",
     [](RightsWindows& w) {
         Form2* options = w.optionsWithExtension();
         auto* list = RightsWindows::child<QTreeWidget>(options, "ListView1");
         const int before = list->topLevelItemCount();
         RightsWindows::press(options, "Command6");
         // Let through only when the press removed exactly the one chosen row.
         return list->topLevelItemCount() == before - 1;
     }},
    {Right::SaveAndExit, "the options window's Save and Exit", [](RightsWindows& w) { return optionsShows(w, "Command1"); }},
    {Right::ScheduledReports, "the scheduled reports window", [](RightsWindows& w) { return w.stays<Form16>(); }},
    {Right::CallCostMappings, "the call cost mappings window", [](RightsWindows& w) { return w.stays<Form19>(); }},
    {Right::CallCostings, "Edit Call Costings opens the call costings window",
     [](RightsWindows& w) {
         RightsWindows::press(w.opened<Form2>(), "Command46");
         settle();
         // The call costings window counts as opened only once shown after settling.
         return bool(RightsWindows::isShown("Form17"));
     }},
    {Right::CustomMappings, "Edit Custom Mappings opens the field layouts window",
     [](RightsWindows& w) {
         RightsWindows::press(w.opened<Form2>(), "Command43");
         settle();
         // The field layouts window counts as opened only once shown after settling.
         return bool(RightsWindows::isShown("Form15"));
     }},
    {Right::Folders, "the options window's folders", [](RightsWindows& w) { return optionsShows(w, "Frame10"); }},
    {Right::Groups, "the options window's group buttons", [](RightsWindows& w) { return optionsShows(w, "Command19"); }},
    {Right::AddressBook, "the options window's address book", [](RightsWindows& w) { return optionsShows(w, "Frame13"); }},
    {Right::ComputeCosts, "the options window's Compute Costs", [](RightsWindows& w) { return optionsShows(w, "Command51"); }},
    {Right::SystemSettings, "the options window's system settings",
     [](RightsWindows& w) { return optionsShows(w, "Frame11"); }},
    {Right::ReportDesign, "the options window's report colours",
     [](RightsWindows& w) { return optionsShows(w, "Command37"); }},
    {Right::PresetDestination, "the preset reports' output frame", [](RightsWindows& w) { return w.shows<Form7>("Frame1"); }},
    {Right::CustomAddNew, "the designer's new report entry",
     [](RightsWindows& w) {
         Form10* designer = w.opened<Form10>();
         auto* list = RightsWindows::child<QListWidget>(designer, "List2");
         // The designer lists its create-new entry only for a user with this right.
         return !list->findItems(QStringLiteral("<Create New Report>"), Qt::MatchExactly).isEmpty();
     }},
    {Right::CustomDelete, "the designer's Delete button", [](RightsWindows& w) { return w.shows<Form10>("Command8"); }},
    {Right::CustomSave, "the designer's Save button", [](RightsWindows& w) { return w.shows<Form10>("Command7"); }},
    {Right::CustomDestination, "the designer's output frame", [](RightsWindows& w) { return w.shows<Form10>("Frame1"); }},
};

TEST_P(RightsWindows, WithoutTheRightTheUserIsRefused)
{
    const RightCase& c = rightCase();
    // Rights are a string of '1's, one per position; positions start at 1, so position 3, for
    // instance, clears index 2.
    QString rights(RightsList::Count, QLatin1Char('1'));
    rights[c.right - 1] = QLatin1Char('0');
    logIn(rights);
    EXPECT_FALSE(c.letThrough(*this)) << RightsList::caption(c.right).toStdString() << ": " << c.guards;
}

TEST_P(RightsWindows, WithTheRightTheUserIsLetThrough)
{
    const RightCase& c = rightCase();
    // Every right granted, so only the case's own check can refuse the user.
    logIn(QString(RightsList::Count, QLatin1Char('1')));
    EXPECT_TRUE(c.letThrough(*this)) << RightsList::caption(c.right).toStdString() << ": " << c.guards;
}

INSTANTIATE_TEST_SUITE_P(Servers, RightsWindows,
                         ::testing::Combine(::testing::ValuesIn(TestDatabase::ServerTypes), ::testing::ValuesIn(Cases)),
                         [](const auto& info) {
                             // Names each test by server and right number, so each pair gets a
                             // stable, distinct name.
                             return TestDatabase::serverName(std::get<0>(info.param)).toStdString() + "_Position"
                                 + std::to_string(int(std::get<1>(info.param).right));
                         });

// Every right but "Special > Permissions" has its row above.
TEST(RightsTable, EveryRightThatGovernsAWindowHasItsRow)
{
    // Walks each position from 1 to Count; a row for Permissions fails as surely as a missing row
    // for any other right.
    for (int position = 1; position <= RightsList::Count; ++position) {
        const bool listed = std::any_of(std::begin(Cases), std::end(Cases),
                                        [&](const RightCase& c) { return c.right == position; });
        EXPECT_EQ(listed, position != Right::Permissions) << RightsList::caption(Right::Position(position)).toStdString();
    }
}

} // namespace
