/*
 * Checks the main menu Form1 and the options window Form2 with no database. It covers which items
 * each rights string shows, how captions and covers react to the pointer, and which window each
 * item opens and which comes back when that window closes. It also checks the close box, which
 * unloads every window. Windows are shown through the ReportsWindowTest helpers, and unloadAll
 * between cases makes each case start with no windows loaded.
 */
#include "reports/options/Form2.h"
#include "reports/reports/Form8.h"
#include "reports/shell/Form1.h"
#include "reports/common/Navigation.h"
#include "support/ReportsWindows.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Reports;

// The main menu without a database: the items the rights show, pointing at
// them, and the windows they open and return from.
namespace {

class MainMenu : public ReportsWindowTest { };

TEST_F(MainMenu, ItemsFollowTheRights)
{
    // ItemRightsCases pairs each rights string with the pattern shownItems is expected to return,
    // one character per item.
    for (const ItemRights& c : ItemRightsCases) {
        Form1* menu = showMainWindow<Form1>(c.rights);
        EXPECT_EQ(shownItems(menu), c.shown) << c.rights.toStdString();
        for (const char* always : {"Label9", "Command9", "Command8"})
            EXPECT_TRUE(child(menu, always)->isVisible()) << always;
        // Each picture and cover goes with its caption.
        for (int n = 3; n <= 8; ++n) {
            // Character n - 3 of the shown pattern decides both Image n and its cover Image n + 6.
            // For example, n = 3 reads character 0 and checks Image3 and Image9.
            EXPECT_EQ(child(menu, QString("Image%1").arg(n))->isVisible(), c.shown[n - 3] == '1');
            EXPECT_EQ(child(menu, QString("Image%1").arg(n + 6))->isVisible(), c.shown[n - 3] == '1');
        }
        // Unloads the menu, so the next rights string gets a fresh Form1.
        unloadAll();
    }
}

TEST_F(MainMenu, LoadShowsConnectionAndStatus)
{
    Form1* menu = showMainWindow<Form1>("1");
    EXPECT_EQ(menu->windowTitle(), "Orvane Reports Tool - Main");
    EXPECT_EQ(static_cast<QLabel*>(child(menu, "Label2"))->text(),
              "Connected To: 10.1.2.3 As User: Administrator");
    EXPECT_EQ(colour(child(menu, "Label10")), QColor(0, 128, 0));
    EXPECT_EQ(child(menu, "Label3")->toolTip(), "Click here for preset reports");
    // Only the Preset Reports caption carries a tooltip; the Export caption Label6 has none.
    EXPECT_TRUE(child(menu, "Label6")->toolTip().isEmpty());
}

TEST_F(MainMenu, PointingAtAnItemAndBack)
{
    // With these rights Image9 is hidden at load. Pointing at another item shows it, and pointing
    // at the background hides it again.
    Form1* menu = showMainWindow<Form1>("011111");
    moveOver(child(menu, "Image10")); // the Custom Reports cover
    EXPECT_TRUE(child(menu, "Line3")->isVisible());
    EXPECT_EQ(colour(child(menu, "Label4")), QColor(205, 0, 0));
    EXPECT_FALSE(child(menu, "Image10")->isVisible());
    EXPECT_TRUE(child(menu, "Image9")->isVisible()); // the Preset Reports cover, whatever the rights

    moveOver(child(menu, "Label8")); // the Options caption: its own item only
    EXPECT_TRUE(child(menu, "Line7")->isVisible());
    // Line3 from the earlier hover stays shown, so pointing at a caption draws its own underline
    // without clearing the others.
    EXPECT_TRUE(child(menu, "Line3")->isVisible());
    EXPECT_EQ(colour(child(menu, "Label8")), QColor(255, 124, 11));

    moveOver(child(menu, "Label6")); // Export: no effect
    EXPECT_FALSE(child(menu, "Line5")->isVisible());

    // Label9 turns blue only while pointed at and goes back to black once the pointer moves to
    // Label10.
    moveOver(child(menu, "Label9"));
    EXPECT_EQ(colour(child(menu, "Label9")), QColor(0, 0, 255));
    moveOver(child(menu, "Label10"));
    EXPECT_EQ(colour(child(menu, "Label9")), QColor(Qt::black));

    moveOver(menu, {300, 62}); // the background: back as at load
    EXPECT_EQ(shownUnderlines(menu), "000000");
    EXPECT_EQ(colour(child(menu, "Label4")), QColor(Qt::black));
    EXPECT_FALSE(child(menu, "Image9")->isVisible());
    EXPECT_TRUE(child(menu, "Image10")->isVisible());
}

TEST_F(MainMenu, ItemsOpenTheirWindowAndItBringsTheMenuBack)
{
    // Each row names the item clicked, the window it must open, the button that closes that window
    // and the window expected visible afterwards.
    const struct {
        const char* clicked;
        const char* window;
        const char* closeButton; // "" for the close box
        const char* returnsTo;
    } cases[] = {
        {"Label3", "Form7", "Command4", "Form1"},
        {"Image4", "Form10", "Command4", "Form1"},
        {"Label5", "Form9", "Command1", "Form1"},
        {"Label6", "Form3", "", "Form2"},
        {"Label7", "Form4", "Command1", "Form1"},
        {"Image8", "Form2", "", "Form1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked);
        // A fresh menu with all six rights is shown for each row, and unloadAll after the row
        // leaves nothing behind for the next.
        ASSERT_TRUE(clickOpens(showMainWindow<Form1>("111111"), c.clicked, c.window));
        QWidget* opened = Forms::find(c.window);
        if (*c.closeButton)
            QTest::mouseClick(child(opened, c.closeButton), Qt::LeftButton);
        else
            opened->close();
        settle();
        EXPECT_FALSE(Forms::isLoaded(c.window));
        // For Label6 the window that comes back is Form2, not the menu.
        EXPECT_TRUE(isShown(c.returnsTo));
        unloadAll();
    }
}

TEST_F(MainMenu, AnItemsActionAsksItsRightAgain)
{
    // Clicks Command7 directly instead of its caption, so the action checks the right itself. With
    // the sixth character off, Form2 is not loaded and the menu stays; with only the sixth
    // character on, Form2 opens.
    Form1* menu = showMainWindow<Form1>("111110");
    static_cast<QPushButton*>(child(menu, "Command7"))->click();
    EXPECT_FALSE(Forms::isLoaded("Form2"));
    EXPECT_TRUE(menu->isVisible());
    unloadAll();

    menu = showMainWindow<Form1>("000001");
    static_cast<QPushButton*>(child(menu, "Command7"))->click();
    EXPECT_TRUE(isShown("Form2"));
}

TEST_F(MainMenu, OptionsAccessLoggingOnlyForAdministrator)
{
    // Only the exact name Administrator enables Command54. A longer name with that prefix and
    // another user both leave it disabled, and the caption stays the same.
    for (const char* user : {"Administrator", "Administratorx", "Hten"}) {
        m_session.LoggedInUser = user;
        QWidget* options = show<Form2>();
        EXPECT_EQ(child(options, "Command54")->isEnabled(), QString(user) == "Administrator") << user;
        EXPECT_EQ(static_cast<QPushButton*>(child(options, "Command54"))->text(), "Access Logging");
        unloadAll();
    }
}

TEST_F(MainMenu, AboutLinkAndAccessLoggingOpenTheirWindows)
{
    Form1* menu = showMainWindow<Form1>("111111");
    // Clicks Label9 at offset (2, 2) from its corner; the About window Form13 must open and hide
    // the menu.
    QTest::mouseClick(child(menu, "Label9"), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(Forms::isLoaded("Form13"));
    EXPECT_TRUE(Forms::find("Form13")->isVisible());
    EXPECT_FALSE(menu->isVisible());
    unloadAll();

    // Command54 is enabled only for Administrator, so the name is set before the options window is
    // shown.
    m_session.LoggedInUser = "Administrator";
    QWidget* options = show<Form2>();
    static_cast<QPushButton*>(child(options, "Command54"))->click();
    ASSERT_TRUE(Forms::isLoaded("Form20"));
    EXPECT_FALSE(options->isVisible());
    unloadAll();
}

TEST_F(MainMenu, ViewerRemovesItsReportFile)
{
    // An empty file is handed to the viewer as its report. Closing the viewer with Command4 must
    // delete it and load the menu Form1.
    QFile report(QDir(folder()).filePath("rpt.tmp"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.close();
    Form8* viewer = show<Form8>();
    viewer->showReport(report.fileName(), {}, {});
    QTest::mouseClick(child(viewer, "Command4"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(report.exists());
    EXPECT_TRUE(Forms::isLoaded("Form1"));
}

TEST_F(MainMenu, CloseBoxUnloadsOnlyTheMenuAndTheProgramEnds)
{
    // The close box, unlike the Exit buttons, leaves Temp.dat in place while still unloading every
    // window and ending the program once.
    Form1* menu = showMainWindow<Form1>("111111");
    QFile temp(QDir(folder()).filePath("Temp.dat"));
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.close();
    menu->close();
    settle();
    EXPECT_TRUE(Forms::loaded().isEmpty());
    EXPECT_TRUE(temp.exists());
    EXPECT_EQ(m_lastUnloaded, 1);
}

} // namespace
