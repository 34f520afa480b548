/*
 * Tests the window registry, which keeps at most one window per class under the class name without
 * its namespace. Load makes the window hidden on first use and returns the same one after, and
 * Show and Hide change only visibility. Unload, and the close box, ask a per-window query-unload
 * hook first, and the window is deleted only once pending events are processed. A handler runs
 * once each time the registry ends up empty after events settle. The fixture counts those runs,
 * and on tear-down unloads every window and settles so that no window outlives its test.
 */
#include "platform/gui/Forms.h"
#include "support/Settle.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Empty windows that exist only to give the registry distinct class names; Q_OBJECT gives each its
// own meta class.
class FirstWindow : public QWidget {
    Q_OBJECT
};
class SecondWindow : public QWidget {
    Q_OBJECT
};
namespace Program {
// Declared in a namespace to show that the registered name leaves it out.
class ThirdWindow : public QWidget {
    Q_OBJECT
};
} // namespace Program

class Forms_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        Forms::setLastUnloadedHandler([this] { ++m_quits; });
    }
    void TearDown() override
    {
        // Unloads by name each window still registered.
        for (const QString& name : Forms::loaded())
            Forms::Unload(name);
        settle();
    }
    int m_quits = 0;
};

TEST_F(Forms_, OneInstancePerClassLoadedOnFirstUse)
{
    EXPECT_EQ(Forms::loadedForm<FirstWindow>(), nullptr);
    FirstWindow* first = Forms::Load<FirstWindow>();
    EXPECT_EQ(Forms::Load<FirstWindow>(), first);
    EXPECT_EQ(first->objectName(), "FirstWindow");
    // find matches the name regardless of case.
    EXPECT_EQ(Forms::find("firstwindow"), first);
    // Load alone leaves the window hidden.
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(Forms::Show<FirstWindow>(), first);
    EXPECT_TRUE(first->isVisible());
    Forms::Hide("FirstWindow");
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(Forms::isLoaded("FirstWindow"));

    // Watches the window so the test can see when it is actually deleted.
    QPointer<FirstWindow> gone = first;
    EXPECT_TRUE(Forms::Unload<FirstWindow>());
    EXPECT_FALSE(Forms::isLoaded("FirstWindow"));
    settle();
    // The pointer is null only after settle(): Unload takes the name out at once but deletes the
    // window later.
    EXPECT_TRUE(gone.isNull());
    EXPECT_NE(Forms::Load<FirstWindow>(), nullptr); // loaded afresh
    // Unloading a name that was never loaded reports success.
    EXPECT_TRUE(Forms::Unload("NeverLoaded"));
}

TEST_F(Forms_, QueryUnloadRunsForUnloadAndTheCloseBox)
{
    int asked = 0;
    bool mayGo = false;
    FirstWindow* first = Forms::Show<FirstWindow>();
    Forms::setQueryUnload(first, [&] {
        ++asked;
        return mayGo;
    });
    EXPECT_FALSE(Forms::Unload(first));
    // The close box asks the same hook; close() returns false because the close is refused.
    EXPECT_FALSE(first->close());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Forms::isLoaded("FirstWindow"));

    mayGo = true;
    // Once the hook allows it, closing the window also unloads it.
    EXPECT_TRUE(first->close());
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(Forms::isLoaded("FirstWindow"));
}

TEST_F(Forms_, ProgramEndsOnceWhenTheLastWindowIsGoneAndIdle)
{
    FirstWindow* first = Forms::Show<FirstWindow>();
    // A hook may show the next window: the program goes on.
    Forms::setQueryUnload(first, [] {
        Forms::Show<SecondWindow>();
        return true;
    });
    // The hook shows SecondWindow before agreeing, so the registry is never empty and no quit
    // follows.
    Forms::Unload(first);
    settle();
    EXPECT_EQ(m_quits, 0);
    EXPECT_EQ(Forms::loaded(), QStringList{"SecondWindow"});

    // Unloading and loading within one handler does not end it either.
    Forms::Unload<SecondWindow>();
    // Loading again before events are processed means the registry is not empty when the check
    // runs.
    Forms::Load<FirstWindow>();
    settle();
    EXPECT_EQ(m_quits, 0);

    Forms::Load<SecondWindow>();
    Forms::Unload<FirstWindow>();
    Forms::Unload<SecondWindow>();
    settle();
    // Both windows unloaded before settling gives exactly one quit.
    EXPECT_EQ(m_quits, 1);

    // A window deleted without Unload leaves the registry too.
    delete Forms::Load<FirstWindow>();
    settle();
    EXPECT_TRUE(Forms::loaded().isEmpty());
    EXPECT_EQ(m_quits, 2);
}

// A program's windows live in its namespace; the registry, the windows'
// names and whatever is stored under them know a window by its class name alone.
TEST_F(Forms_, WindowInANamespaceKnownByItsClassName)
{
    // The namespace Program is not part of the name.
    EXPECT_EQ(Forms::nameOf<Program::ThirdWindow>(), "ThirdWindow");
    Program::ThirdWindow* third = Forms::Show<Program::ThirdWindow>();
    EXPECT_EQ(third->objectName(), "ThirdWindow");
    EXPECT_EQ(Forms::find("ThirdWindow"), third);
    EXPECT_EQ(Forms::loadedForm<Program::ThirdWindow>(), third);
    EXPECT_EQ(Forms::loaded(), QStringList{"ThirdWindow"});
    EXPECT_TRUE(Forms::Unload("ThirdWindow"));
    EXPECT_FALSE(Forms::isLoaded("ThirdWindow"));
}

} // namespace

#include "FormsTest.moc"
