/*
 * Opens each monitor window as it first shows and checks its layout with LayoutCheck::soundLayout,
 * which allows only the overlaps each case lists with a reason. The suite runs once per entry of
 * Windows and names each test after its case. Each test gets a temporary registry holding the
 * Monitor key, so opening a window shows no missing-key box. A do-nothing last-unloaded handler
 * keeps unloading the forms from ending the application. Teardown puts back the handler that
 * exits.
 */
#include "monitor/Form1.h"
#include "monitor/Form2.h"
#include "monitor/MonitorProgram.h"
#include "monitor/TrayFallbackWindow.h"
#include "monitor/exitme.h"
#include "monitor/frmAbout.h"
#include "monitor/frmTaskSample.h"
#include "platform/Registry.h"
#include "platform/gui/Forms.h"
#include "support/LayoutCheck.h"
#include "support/Settle.h"
#include "support/TempRegistry.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace Monitor;

// Every window of the monitor as it first shows: each control inside its
// window and frame, none over another unless placed so, and no caption cut.
namespace {

// A window to check: its name for the test and layout output, the function that opens it, and the
// overlaps allowed in it.
struct LayoutCase {
    const char* name;
    std::function<QWidget*()> open;
    QList<LayoutCheck::Placement> placed;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The sidebar: six tiles 1455 twips high every 1440, each a picture under
// its two labels; the options 255 twips high every 240; the logo wider
// than the window.
QList<LayoutCheck::Placement> sidebarPlacements()
{
    // Fixed exceptions; a placement paired with an empty second name, as for Image1, lets that
    // control reach past its window.
    QList<LayoutCheck::Placement> placed = {
        {"Label73", "Label76", "the first tile's labels are placed 15 twips over each other"},
        {"Label2", "Label1", "the fourth tile's labels are placed 15 twips over each other"},
        {"Option1", "Option2", "options 255 twips high stand 240 twips apart"},
        {"Option2", "Option3", "options 255 twips high stand 240 twips apart"},
        {"Image1", {}, "the logo, 1530 twips wide, is wider than the 1455-twip window"},
    };
    // The label pair of tile n is at labels[n - 1], so the loop pairs each tile with its own two
    // labels.
    const char* labels[6][2] = {{"Label73", "Label76"}, {"Label74", "Label77"}, {"Label75", "Label78"}, {"Label2", "Label1"}, {"Label4", "Label3"}, {"Label6", "Label5"}};
    for (int tile = 1; tile <= 6; ++tile) {
        const QString name = QStringLiteral("Tile%1").arg(tile);
        // Tile 6 has no next tile, so only tiles 1 to 5 get the 15-twip overlap with the one below
        // (1455 high, 1440 apart).
        if (tile < 6)
            placed.append({name, QStringLiteral("Tile%1").arg(tile + 1), "tiles 1455 twips high stand 1440 apart"});
        for (const char* label : labels[tile - 1])
            placed.append({name, QLatin1String(label), "the tile's picture lies under its labels"});
    }
    return placed;
}

template <class T>
std::function<QWidget*()> opens()
{
    // The lambda shows the form when a test calls it, not when Windows is built at static
    // initialisation.
    return [] { return Forms::Show<T>(); };
}

// Where the desktop has no notification area, the window that stands in for the icon.
QWidget* fallbackWindow()
{
    startMonitor();
    frmTaskSample* icon = Forms::loadedForm<frmTaskSample>();
    // Null when no frmTaskSample is loaded after startMonitor, which fails the test's non-null
    // check.
    return icon ? icon->fallbackWindow() : nullptr;
}

const LayoutCase Windows[] = {
    {"Form1", opens<Form1>(), {{"Command2", "Command1", "the buttons are placed 15 twips over each other"}}},
    {"Form2", opens<Form2>(), sidebarPlacements()},
    {"exitme", opens<exitme>(), {{"Label1", {}, "the question's box reaches 105 twips past the window's edge; its text ends inside"}, {"Label1", "Command1", "the question (120 + 255 twips) reaches 15 twips into the buttons at 360"}, {"Label1", "Command2", "the question (120 + 255 twips) reaches 15 twips into the buttons at 360"}}},
    {"frmAbout", opens<frmAbout>(), {{"Line1", "Label1", "the title starts on the rule"}, {"Label1", "Label2", "the version lies over the title's box, right of its text"}}},
    {"TrayFallbackWindow", fallbackWindow, {}},
};

class WindowLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override
    {
        Forms::setLastUnloadedHandler([] {});
        ASSERT_EQ(Registry::createKey(Registry::Hive::LocalMachine, "Software\\Tessivar Software\\Orvane\\Monitor"), 0);
    }
    void TearDown() override
    {
        // Repeats for forms still loaded after a round, at most three rounds, so teardown always
        // ends.
        for (int round = 0; round < 3 && !Forms::loaded().isEmpty(); ++round) {
            for (const QString& name : Forms::loaded())
                Forms::Unload(name);
        }
        settle();
        // Restores the handler that leaves the event loop with 0 once the last form is unloaded.
        Forms::setLastUnloadedHandler([] { QCoreApplication::exit(0); });
    }

    TempRegistry m_registry;
};

TEST_P(WindowLayout, ControlsLieInsideTheirFramesApartAndUncut)
{
    QWidget* window = GetParam().open();
    ASSERT_NE(window, nullptr);
    // The window must be shown and active before it is measured, so pending events are run first.
    settle();
    ASSERT_TRUE(window->isVisible());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(LayoutCheck::soundLayout(window, QStringLiteral("monitor-") + GetParam().name, GetParam().placed));
}

INSTANTIATE_TEST_SUITE_P(Monitor, WindowLayout, ::testing::ValuesIn(Windows),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

} // namespace
