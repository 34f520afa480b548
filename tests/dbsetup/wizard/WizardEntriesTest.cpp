/*
 * Types into wizard boxes with real mouse clicks and key presses on an active window, so each
 * box's own input rules and echo mode act as they would for a user. activePage shows a page, makes
 * it active and waits for that. typeInto clicks a named line edit to focus it and then sends the
 * text one key at a time.
 */
#include "dbsetup/wizard/Form12.h"
#include "dbsetup/wizard/Form5.h"
#include "dbsetup/wizard/Form6.h"
#include "dbsetup/wizard/Form7.h"
#include "support/WizardPages.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace DbSetup;

// What the wizard's boxes take as they are typed into the active page: the
// SMDR port of an IP link is a port number, and password boxes show a "*"
// for each character.
namespace {

using WizardEntries = WizardPagesTest;

template <class Page>
Page* activePage()
{
    Page* page = Forms::Show<Page>();
    page->activateWindow();
    // Key clicks go to the focused widget of the active window, so typing before activation could
    // be lost.
    EXPECT_TRUE(QTest::qWaitForWindowActive(page));
    return page;
}

QLineEdit* typeInto(QWidget* page, const char* name, const QString& text)
{
    auto* box = page->findChild<QLineEdit*>(QLatin1String(name));
    // The click focuses the box so the following key clicks land in it.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, text);
    return box;
}

TEST_F(WizardEntries, TheSmdrPortIsAWholeNumberFrom1To65535)
{
    const struct {
        const char* port;
        bool taken;
    } cases[] = {{"1752", true}, {"1", true}, {"65535", true}, {"", false}, {"0", false}, {"65536", false}, {"17 52", false}, {"smdr", false}, {"-1", false}, {"1752.5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        MessageBox::clearScript();
        // Every case starts with no scripted message answers and blank choices.
        wizardChoices() = SetupChoices{};
        Form6* link = activePage<Form6>();
        QTest::mouseClick(link->findChild<QWidget*>("Option2"), Qt::LeftButton, {}, QPoint(6, 6));
        typeInto(link, "Text1", "10.1.2.3");
        QLineEdit* port = typeInto(link, "Text2", QString::fromLatin1(c.port));
        click(link, "Command1");
        if (c.taken) {
            EXPECT_TRUE(MessageBox::shown().isEmpty());
            EXPECT_NE(page<Form7>(), nullptr);
            EXPECT_EQ(wizardChoices().SwitchPort, c.port);
        } else {
            ASSERT_EQ(MessageBox::shown().size(), 1);
            EXPECT_EQ(MessageBox::shown().first().text,
                      QStringLiteral("The PBX SMDR Port \"%1\" is not a port number: enter a whole number from 1 to "
                                     "65535.")
                          .arg(c.port));
            EXPECT_EQ(MessageBox::shown().first().title, "Orvane Suite - Database Setup");
            EXPECT_EQ(page<Form7>(), nullptr);
            ASSERT_EQ(page<Form6>(), link);
            // After the refusal, focus is back in the port box so the user can correct it.
            EXPECT_EQ(QApplication::focusWidget(), port);
        }
        // Closes the pages so the next case opens a fresh Form6.
        TearDown();
    }
}

TEST_F(WizardEntries, PasswordBoxesShowAStarForEachCharacter)
{
    Form5* connection = activePage<Form5>();
    click(connection, "Option1");
    // Seven typed characters give seven stars; ";" is hidden like any other character.
    EXPECT_EQ(typeInto(connection, "Text2", "r00t;pw")->displayText(), "*******");
    click(connection, "Option2");
    EXPECT_EQ(typeInto(connection, "Text4", "sa-pw")->displayText(), "*****");
    EXPECT_EQ(typeInto(connection, "Text3", "sa")->displayText(), "sa"); // the user name shows as typed

    Form12* account = activePage<Form12>();
    click(account, "Option2");
    EXPECT_EQ(typeInto(account, "Text2", "daily")->displayText(), "*****");
}

} // namespace
