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

// Every window of the monitor as it first shows: each control inside its
// window and frame, none over another unless placed so, and no caption cut.
namespace {

struct LayoutCase {
    const char* name;
    std::function<QWidget*()> open;
    QList<LayoutCheck::Overlap> overlaps;
};

template <class T>
std::function<QWidget*()> opens()
{
    return [] { return Forms::Show<T>(); };
}

// Where the desktop has no notification area, the window that stands in for the icon.
QWidget* fallbackWindow()
{
    startMonitor();
    frmTaskSample* icon = Forms::loadedForm<frmTaskSample>();
    return icon ? icon->fallbackWindow() : nullptr;
}

const LayoutCase Windows[] = {
    {"Form1", opens<Form1>(), {}},
    {"Form2", opens<Form2>(), {}},
    {"exitme", opens<exitme>(), {}},
    {"frmAbout", opens<frmAbout>(), {}},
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
        for (int round = 0; round < 3 && !Forms::loaded().isEmpty(); ++round) {
            for (const QString& name : Forms::loaded())
                Forms::Unload(name);
        }
        settle();
        Forms::setLastUnloadedHandler([] { QCoreApplication::exit(0); });
    }

    TempRegistry m_registry;
};

TEST_P(WindowLayout, ControlsLieInsideTheirFramesApartAndUncut)
{
    QWidget* window = GetParam().open();
    ASSERT_NE(window, nullptr);
    settle();
    ASSERT_TRUE(window->isVisible());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(LayoutCheck::soundLayout(window, QStringLiteral("monitor-") + GetParam().name, GetParam().overlaps));
}

INSTANTIATE_TEST_SUITE_P(Monitor, WindowLayout, ::testing::ValuesIn(Windows),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

} // namespace
