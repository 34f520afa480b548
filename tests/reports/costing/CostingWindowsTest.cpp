/*
 * Checks how the call costings window (Form17) and the call cost mappings window (Form19) behave
 * when no server can be reached, using a fixture derived from NoServerWindowTest. Each test shows
 * a window and reads the list and the messages recorded by MessageBox::shown(). It then clicks
 * Command1 and checks with Forms::isLoaded whether the window is still loaded. The rights test
 * rebuilds the session's rights string for each case before it opens the window, then calls
 * unloadAll() so the next case starts with nothing open.
 */
#include "reports/costing/Form17.h"
#include "reports/costing/Form19.h"
#include "support/ReportsWindows.h"
#include "support/TempRegistry.h"

#include <QTreeWidget>

#include <functional>

using namespace Reports;

// The costing windows when the database cannot be read: each says so, opens
// with an empty list and closes normally; and each asks for its right as it
// opens.
namespace {

class CostingWindowsWithoutServer : public NoServerWindowTest {
protected:
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        m_session.AccessRights = Rights(QString(42, '1'));
    }
    TempRegistry m_registry;
};

TEST_F(CostingWindowsWithoutServer, Form17OpensEmptyAndSaysWhy)
{
    Form17* w = show<Form17>();
    EXPECT_EQ(child<QTreeWidget>(w, "ListView1")->topLevelItemCount(), 0);
    // ASSERT rather than EXPECT so that shown()[0] on the next line is read only when exactly one
    // message was recorded.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].title, "Orvane Reports");
    QTest::mouseClick(child(w, "Command1"), Qt::LeftButton);
    // The unload check comes after settle(), once the close started by the click has been
    // processed.
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form17"));
}

TEST_F(CostingWindowsWithoutServer, Form19OpensEmptyAndSaysWhy)
{
    Form19* w = show<Form19>();
    EXPECT_EQ(child<QTreeWidget>(w, "ListView1")->topLevelItemCount(), 0);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    QTest::mouseClick(child(w, "Command1"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form19"));
}

TEST_F(CostingWindowsWithoutServer, EachOpensOnlyForItsRight)
{
    // One row per window: its name for Forms::isLoaded, the 1-based right it checks, its refusal
    // text and a function that opens it for a given session.
    const struct {
        const char* window;
        int right;
        QString notPermitted;
        std::function<QWidget*(Session&)> open;
    } cases[] = {
        {"Form17", 29, Form17::NotPermitted, [](Session& s) { return showWindow<Form17>(s); }},
        {"Form19", 28, Form19::NotPermitted, [](Session& s) { return showWindow<Form19>(s); }},
    };
    for (const auto& c : cases) {
        for (const bool granted : {false, true}) {
            SCOPED_TRACE(std::string(c.window) + (granted ? " granted" : " denied"));
            QString rights(42, '1');
            // Only the window's own right changes. For Form17 (right 29), denied writes '0' at
            // index 28 and leaves the other 41 characters as '1'.
            rights[c.right - 1] = granted ? '1' : '0';
            m_session.AccessRights = Rights(rights);
            // Clearing first makes shown() hold only the messages from this opening, so [0] is the
            // first one it produced.
            MessageBox::clearScript();
            QWidget* window = c.open(m_session);
            window->activateWindow();
            settle();
            // Both branches read shown()[0]. When granted, that message is the read failure rather
            // than the refusal.
            ASSERT_FALSE(MessageBox::shown().isEmpty());
            if (granted) {
                // Opened and read: the table cannot be read without a server.
                EXPECT_NE(MessageBox::shown()[0].text, c.notPermitted);
                EXPECT_TRUE(isShown(c.window));
            } else {
                EXPECT_EQ(MessageBox::shown()[0].text, c.notPermitted);
                EXPECT_FALSE(Forms::isLoaded(c.window));
                EXPECT_TRUE(isShown("Form2")); // back where it was opened from
            }
            // Unloads this pass's windows, and Form2 with them, before the next rights string is
            // tried.
            unloadAll();
        }
    }
}

} // namespace
