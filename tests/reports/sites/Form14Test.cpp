/*
 * Drives the site configuration window, Form14, with no database behind it. Each test shows a
 * Form14, clicks its buttons by object name, and checks captions, panel visibility, the enabled
 * pattern of five buttons and the message boxes recorded since the last clearScript. The fixture
 * grants only the site data right in SetUp, so a test that needs other rights sets
 * m_session.AccessRights itself before calling show. The ways out are checked by letting settle()
 * run pending events, then asking whether Form14 is still loaded and Form2 is shown.
 */
#include "reports/sites/Form14.h"

#include "reports/sites/SiteService.h"
#include "shared/PbxModels.h"
#include "shared/Rights.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Reports;

// The site window without a database: its controls, its button states and
// the panel's checks, and the ways out.
namespace {

// Rights with only "Options > Site Data" granted.
inline Rights siteDataOnly()
{
    // Builds 42 '0' characters and sets the one for Right::SiteData to '1'; the index is SiteData
    // - 1 because right numbers are taken as 1-based positions in the text.
    QString text(42, '0');
    text[Right::SiteData - 1] = '1';
    return Rights(text);
}

class SitesWindow : public NoServerWindowTest {
protected:
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        // This runs after the base SetUp, so it replaces whatever rights the base left in the
        // session.
        m_session.AccessRights = siteDataOnly();
    }
    // Gives one character per button, in the fixed order Add, Edit, Delete, Save and Exit, Exit
    // Without Saving: '1' if enabled, else '0'. For example, "10011" means Add and both exits are
    // enabled while Edit and Delete are not.
    static QString enabled(QWidget* window)
    {
        QString flags;
        for (const char* name : {"Command14", "Command15", "Command16", "Command1", "Command4"})
            flags += child(window, name)->isEnabled() ? '1' : '0';
        return flags;
    }
    // Formats each box that shownButOptionsLists returns as "title: text", so a whole run of
    // dialogs can be compared as one list.
    static QStringList messages()
    {
        QStringList texts;
        for (const MessageBox::Shown& box : shownButOptionsLists())
            texts << box.title + ": " + box.text;
        return texts;
    }

    TempRegistry m_registry;
};

TEST_F(SitesWindow, OpensWithItsControls)
{
    Form14* sites = show<Form14>();
    EXPECT_EQ(sites->windowTitle(), "Orvane Reports Tool - Site Configuration");
    const struct {
        const char* name;
        const char* caption;
        const char* toolTip;
    } buttons[] = {
        {"Command14", "Add Site", ""},
        {"Command15", "Edit Site", ""},
        {"Command16", "Delete Site", ""},
        {"Command1", "Save and Exit", "Close and save changes"},
        {"Command4", "Exit Without Saving", "Close without saving changes"},
        {"Command2", "Save", ""},
        {"Command3", "Cancel", ""},
    };
    for (const auto& b : buttons) {
        auto* button = child<QPushButton>(sites, b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->toolTip(), b.toolTip);
    }
    auto* list = child<QTreeWidget>(sites, "ListView1");
    QStringList headings;
    for (int i = 0; i < list->columnCount(); ++i)
        headings << list->headerItem()->text(i);
    EXPECT_EQ(headings, QStringList({"Site", "Name", "Email", "Address 1", "Address 2", "Address 3", "Address 4", "Postcode", "Area", "VM", "Switch IP", "Switch Port", "Switch Map", "Code", "3PTDatabase", "3PTUser", "3PTPass", "3PTName"}));
    auto* frame = child<QGroupBox>(sites, "Frame1");
    EXPECT_EQ(frame->title(), "Site Data");
    EXPECT_FALSE(frame->isVisible());
    // The hidden panel takes exactly the list's rectangle, so when shown it covers the list.
    EXPECT_EQ(frame->geometry(), list->geometry());
    for (int n = 1; n <= 14; ++n)
        EXPECT_NE(child<QLineEdit>(sites, QString("Text%1").arg(n)), nullptr) << n;
    EXPECT_EQ(child<QLineEdit>(sites, "Text13")->maxLength(), 6);
    EXPECT_EQ(child<QLineEdit>(sites, "Text14")->maxLength(), 5);
    EXPECT_EQ(child<QLineEdit>(sites, "Text11")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>(sites, "Text1")->toolTip(), "Enter a site name");
    // At first, with no row selected, Edit and Delete are disabled and Add and both exits are
    // enabled.
    EXPECT_EQ(enabled(sites), "10011");
    // editMode 0 means no panel is open; Add sets it to 1, as the Add test checks.
    EXPECT_EQ(sites->editMode(), 0);
    // The lists are filled even when the sites cannot be read.
    auto* models = child<QComboBox>(sites, "Combo1");
    QStringList entries;
    for (int i = 0; i < models->count(); ++i)
        entries << models->itemText(i);
    EXPECT_EQ(entries, PbxModels::listedMappings());
    EXPECT_EQ(child<QComboBox>(sites, "Combo2")->count(), 3);
    ASSERT_EQ(MessageBox::shown().size(), 1); // why the sites are not listed
}

TEST_F(SitesWindow, The3PTPasswordShowsAStarPerCharacter)
{
    Form14* sites = show<Form14>();
    sites->activateWindow();
    // The window must be active for the mouse and key clicks to reach the line edit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sites));
    QTest::mouseClick(child(sites, "Command14"), Qt::LeftButton);
    auto* password = child<QLineEdit>(sites, "Text11");
    // The click gives the field focus, so keyClicks types into it.
    QTest::mouseClick(password, Qt::LeftButton);
    QTest::keyClicks(password, "s3cret!");
    EXPECT_EQ(password->text(), "s3cret!");
    // Seven characters show as seven stars, while text() still returns the typed value.
    EXPECT_EQ(password->displayText(), "*******");
}

TEST_F(SitesWindow, AddOpensAnEmptyPanelAndHoldsSaveAndExit)
{
    Form14* sites = show<Form14>();
    // The name and model are changed first, to show that Add resets them.
    child<QLineEdit>(sites, "Text1")->setText("left over");
    child<QComboBox>(sites, "Combo1")->setCurrentIndex(2);
    QTest::mouseClick(child(sites, "Command14"), Qt::LeftButton);
    EXPECT_TRUE(child(sites, "Frame1")->isVisible());
    EXPECT_EQ(child<QLineEdit>(sites, "Text1")->text(), "");
    // Add sets both combos back to their first entries, whatever was selected before.
    EXPECT_EQ(child<QComboBox>(sites, "Combo1")->currentText(), "Mitel 3300");
    EXPECT_EQ(child<QComboBox>(sites, "Combo2")->currentText(), "None");
    EXPECT_EQ(sites->editMode(), 1);
    // While the panel is open, only Exit Without Saving stays enabled, so Save and Exit cannot run
    // during an edit.
    EXPECT_EQ(enabled(sites), "00001");

    QTest::mouseClick(child(sites, "Command3"), Qt::LeftButton);
    EXPECT_FALSE(child(sites, "Frame1")->isVisible());
    // After Cancel, all five buttons are enabled, Edit and Delete included, even though no row is
    // selected.
    EXPECT_EQ(enabled(sites), "11111");
    // Without a selected row, Edit and Delete do nothing.
    MessageBox::clearScript();
    QTest::mouseClick(child(sites, "Command15"), Qt::LeftButton);
    QTest::mouseClick(child(sites, "Command16"), Qt::LeftButton);
    EXPECT_FALSE(child(sites, "Frame1")->isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    saveScreenshot(sites, "form14-sites-empty");
}

TEST_F(SitesWindow, AnInvalidAddressStopsSaveWithThePanelOpen)
{
    Form14* sites = show<Form14>();
    QTest::mouseClick(child(sites, "Command14"), Qt::LeftButton);
    child<QLineEdit>(sites, "Text1")->setText("Depot");
    // The last octet, 300, is above 255, so the address check fails before any save is tried.
    child<QLineEdit>(sites, "Text8")->setText("192.168.1.300");
    MessageBox::clearScript();
    QTest::mouseClick(child(sites, "Command2"), Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{"IP Error: The PBX IP address you have entered is invalid!"});
    EXPECT_EQ(MessageBox::shown().first().icon, MessageBox::Icon::Exclamation);
    // The panel stays open with the typed name kept, so the user can correct the address.
    EXPECT_TRUE(child(sites, "Frame1")->isVisible());
    EXPECT_EQ(child<QLineEdit>(sites, "Text1")->text(), "Depot");
}

TEST_F(SitesWindow, AFailedSaveSaysWhyAndKeepsThePanel)
{
    Form14* sites = show<Form14>();
    QTest::mouseClick(child(sites, "Command14"), Qt::LeftButton);
    child<QLineEdit>(sites, "Text1")->setText("Depot");
    // A valid address and port pass the panel's checks, so the save itself is reached and, with no
    // database, fails with a box.
    child<QLineEdit>(sites, "Text8")->setText("192.168.1.30");
    child<QLineEdit>(sites, "Text9")->setText("5000");
    MessageBox::clearScript();
    QTest::mouseClick(child(sites, "Command2"), Qt::LeftButton);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().title, "Orvane Reports");
    EXPECT_TRUE(child(sites, "Frame1")->isVisible());
    EXPECT_EQ(child<QLineEdit>(sites, "Text1")->text(), "Depot");
    // The buttons keep their add-state pattern, because the edit is still in progress.
    EXPECT_EQ(enabled(sites), "00001");
}

TEST_F(SitesWindow, ExitWithoutSavingClosesAtOnceAndShowsTheOptionsWindow)
{
    Form14* sites = show<Form14>();
    QTest::mouseClick(child(sites, "Command14"), Qt::LeftButton);
    // Clearing first means any box counted afterwards came from Exit Without Saving.
    MessageBox::clearScript();
    QTest::mouseClick(child(sites, "Command4"), Qt::LeftButton);
    // settle() lets pending events run, so the close and the return to Form2 have happened before
    // the checks.
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form14"));
    EXPECT_TRUE(isShown("Form2"));
    // No confirmation is asked, and the unsaved Add is dropped.
    EXPECT_TRUE(shownButOptionsLists().isEmpty());
}

TEST_F(SitesWindow, WithoutTheSiteDataRightItSaysSoAndGoesBack)
{
    const struct {
        const char* rights;
    } cases[] = {{""}, {"111111111111111"}, {"1111111111111110111"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        m_session.AccessRights = Rights(c.rights);
        MessageBox::clearScript();
        Form14* sites = show<Form14>();
        // The list stays empty because no sites are loaded without the right.
        EXPECT_EQ(sites->findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0);
        // Add is clicked to show that the panel does not open.
        QTest::mouseClick(child(sites, "Command14"), Qt::LeftButton);
        EXPECT_FALSE(child(sites, "Frame1")->isVisible());
        settle();
        EXPECT_EQ(messages(), QStringList{"Orvane Reports: " + Form14::NoRightText});
        EXPECT_FALSE(Forms::isLoaded("Form14"));
        EXPECT_TRUE(isShown("Form2"));
        // Unloads every form so the next case starts from a fresh Form14.
        unloadAll();
    }
}

TEST_F(SitesWindow, TheCloseBoxShowsTheOptionsWindow)
{
    Form14* sites = show<Form14>();
    // A plain close(), without either exit button, must still lead back to the options window.
    sites->close();
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form14"));
    EXPECT_TRUE(isShown("Form2"));
}

} // namespace
