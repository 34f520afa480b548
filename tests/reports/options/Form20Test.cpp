/*
 * Tests the access-log window with no database behind it. Each test sets the session's user, opens
 * the window through Form20::open or shows it directly, and lets its background job finish with
 * waitForJobEnd or settle before it checks the list, the buttons, which windows are loaded and the
 * message boxes MessageBox recorded. Opening as anyone but the exact name "Administrator" is
 * refused and leaves the options window showing. Opening, exporting and clearing each start a job,
 * return before it ends, and report one database message when it does. Rounds that loop begin with
 * MessageBox::clearScript so that messages() counts only their own boxes.
 */
#include "reports/options/Form2.h"
#include "reports/options/AccessLogService.h"
#include "reports/options/Form20.h"
#include "support/JobWait.h"
#include "support/ReportsWindows.h"
#include "support/TempRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <functional>

using namespace Reports;

// The access-log window without a database: who may open it, the way back to
// the options window and what it says when the database cannot be reached.
namespace {

class AccessLogWindow : public NoServerWindowTest {
protected:
    // Finds a descendant of window by object name and type, with QWidget as the default type, so
    // every check depends on the window's object names staying as they are.
    template <class T = QWidget>
    static T* child(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    // Keeps only the text of each recorded box, in the order shown, so a whole sequence can be
    // compared as one QStringList.
    static QStringList messages()
    {
        QStringList texts;
        for (const MessageBox::Shown& box : shownButOptionsLists())
            texts << box.text;
        return texts;
    }

    TempRegistry m_registry;
};

TEST_F(AccessLogWindow, OpensOnlyForTheAdministrator)
{
    // The name must match exactly. A lower-case first letter, a trailing space or an empty name
    // are each refused; "Administrator " differs only by its last character and still fails.
    const struct {
        const char* user;
        bool opens;
    } cases[] = {
        {"Administrator", true},
        {"administrator", false},
        {"Administrator ", false},
        {"Hten", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        m_session.LoggedInUser = c.user;
        // The options window is shown first because a refused opening must leave it visible, while
        // an accepted one hides it.
        QWidget* options = show<Form2>();
        // Cleared after the options window is shown, so only boxes raised by opening the log are
        // compared.
        MessageBox::clearScript();
        Form20* log = Form20::open(m_session);
        EXPECT_EQ(log != nullptr, c.opens);
        EXPECT_EQ(Forms::isLoaded("Form20"), c.opens);
        EXPECT_EQ(options->isVisible(), !c.opens);
        EXPECT_EQ(messages(), c.opens ? messages() : QStringList{Form20::NotAdministrator});
        // Unloads every window so the next case starts with none loaded.
        unloadAll();
    }
}

TEST_F(AccessLogWindow, ShownToAnyoneElseItListsNothingAndGoesBack)
{
    m_session.LoggedInUser = "Manager";
    // show bypasses Form20::open and its name check, so the window's own loading has to notice the
    // user.
    Form20* log = show<Form20>();
    EXPECT_EQ(child<QTreeWidget>(log, "ListView1")->topLevelItemCount(), 0);
    EXPECT_FALSE(child(log, "Command2")->isEnabled());
    EXPECT_FALSE(child(log, "Command3")->isEnabled());
    // Events are processed before the test checks that the window unloaded itself and that the
    // options window is back.
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form20"));
    EXPECT_EQ(messages(), QStringList{Form20::NotAdministrator}); // never a database message
    ASSERT_TRUE(Forms::isLoaded("Form2"));
    EXPECT_TRUE(Forms::find("Form2")->isVisible());
}

TEST_F(AccessLogWindow, ControlsAndTheWayBackToTheOptions)
{
    m_session.LoggedInUser = "Administrator";
    // Both ways out must unload the log and show the options window again: the Command1 button
    // when closeBox is false, and the window's close box when it is true.
    for (bool closeBox : {false, true}) {
        Form20* log = Form20::open(m_session);
        ASSERT_NE(log, nullptr);
        // Opening starts the listing job. Waiting for its end keeps the job from still running
        // while the controls are read and the window is closed.
        ASSERT_TRUE(waitForJobEnd(log));
        EXPECT_EQ(log->windowTitle(), "Orvane Reports Tool - Access Logging");
        EXPECT_EQ(child<QLabel>(log, "Label2")->text(),
                  "This screen shows all items in the access log created by the reporting tool.");
        auto* list = child<QTreeWidget>(log, "ListView1");
        ASSERT_EQ(list->columnCount(), 4);
        const QStringList headings{"Date", "Time", "User", "Description"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(list->headerItem()->text(i), headings[i]);
        // The time and user headings are centred.
        EXPECT_EQ(list->headerItem()->textAlignment(1), Qt::AlignCenter);
        EXPECT_EQ(list->headerItem()->textAlignment(2), Qt::AlignCenter);
        EXPECT_EQ(child<QPushButton>(log, "Command1")->toolTip(), "Close and save changes");
        EXPECT_EQ(child<QPushButton>(log, "Command2")->text(), "Export Log");
        EXPECT_EQ(child<QPushButton>(log, "Command3")->text(), "Clear Log");
        if (closeBox)
            log->close();
        else
            QTest::mouseClick(child(log, "Command1"), Qt::LeftButton);
        settle();
        EXPECT_FALSE(Forms::isLoaded("Form20"));
        ASSERT_TRUE(Forms::isLoaded("Form2"));
        EXPECT_TRUE(Forms::find("Form2")->isVisible());
        // Leaves nothing loaded so the second round opens a fresh window.
        unloadAll();
    }
}

TEST_F(AccessLogWindow, ColumnsFitTheListWithoutSideways)
{
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    auto* list = child<QTreeWidget>(log, "ListView1");
    // 1000, 900, the one-inch default and 5330 twips at 15 a pixel, wider
    // where a date or a time would not fit in the system's font.
    const struct {
        int pixels;
        const char* widest;
    } columns[] = {{67, "31/12/2099"}, {60, "23:59"}, {96, ""}, {355, ""}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(list->columnWidth(i), columns[i].pixels) << i;
        EXPECT_GT(list->columnWidth(i), list->fontMetrics().horizontalAdvance(columns[i].widest) + 6) << i;
    }
    // The user column is held at exactly 96 pixels, not just at least 96.
    EXPECT_EQ(list->columnWidth(2), 96);
    // With rows enough for the vertical scroll bar, the columns still fit across.
    for (int i = 0; i < 60; ++i)
        list->addTopLevelItem(new QTreeWidgetItem(
            QStringList{"04/03/2025", "17:45", "Administrator", QString("User Account Modified - %1").arg(i).repeated(4)}));
    settle();
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // The summed column widths must fit inside the viewport, which the vertical bar has already
    // narrowed.
    EXPECT_LE(list->header()->length(), list->viewport()->width());
}

TEST_F(AccessLogWindow, SaysSoWhenTheDatabaseCannotBeReached)
{
    m_session.LoggedInUser = "Administrator";
    Form20* log = Form20::open(m_session);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitForJobEnd(log));
    // Export and clear are clicked only after the previous job ends, so each failure adds exactly
    // one message.
    QTest::mouseClick(child(log, "Command2"), Qt::LeftButton);
    ASSERT_TRUE(waitForJobEnd(log));
    QTest::mouseClick(child(log, "Command3"), Qt::LeftButton);
    ASSERT_TRUE(waitForJobEnd(log));
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 3); // listing, export, clear
    for (const QString& text : shown)
        EXPECT_TRUE(text.contains("\"4\" is not recognised")) << text.toStdString();
    // A failed export must not leave a file at the export path.
    EXPECT_FALSE(QFile::exists(AccessLogService::exportPath()));
}

// Opening the window and clicking its buttons start the work and return at
// once: no event of the window's thread runs inside them (one posted just
// before still waits), the job runs on, and its end says what failed.
TEST_F(AccessLogWindow, OpeningAndEachButtonReturnWhileTheWorkRuns)
{
    m_session.LoggedInUser = "Administrator";
    Form20* log = nullptr;
    const struct {
        const char* action;
        std::function<void()> act;
    } actions[] = {
        {"open", [&] { log = Form20::open(m_session); }},
        {"Export Log", [&] { QTest::mouseClick(child(log, "Command2"), Qt::LeftButton); }},
        {"Clear Log", [&] { QTest::mouseClick(child(log, "Command3"), Qt::LeftButton); }},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.action);
        MessageBox::clearScript();
        bool posted = false;
        // The queued call runs only when the event loop turns. If posted is still false after the
        // action, the action processed no events.
        QMetaObject::invokeMethod(
            qApp, [&posted] { posted = true; }, Qt::QueuedConnection);
        // open sets log in the first round, and the later rounds click buttons on that same
        // window.
        a.act();
        ASSERT_NE(log, nullptr);
        EXPECT_FALSE(posted);
        EXPECT_TRUE(Job::isRunning(log));
        EXPECT_TRUE(messages().isEmpty());
        // Waiting runs the event loop, which delivers the queued call and lets the job end with
        // its one message.
        ASSERT_TRUE(waitForJobEnd(log));
        EXPECT_TRUE(posted);
        EXPECT_EQ(messages().size(), 1);
    }
}

} // namespace
