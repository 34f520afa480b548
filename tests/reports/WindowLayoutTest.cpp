#include "reports/backup/Form4.h"
#include "reports/backup/Form9.h"
#include "reports/options/Form2.h"
#include "reports/options/Form20.h"
#include "reports/reports/Form10.h"
#include "reports/reports/Form3.h"
#include "reports/reports/Form7.h"
#include "reports/reports/Form8.h"
#include "reports/scheduled/Form16.h"
#include "reports/shell/Form1.h"
#include "reports/shell/Form11.h"
#include "reports/shell/Form13.h"
#include "reports/shell/Form18.h"
#include "reports/shell/Form5.h"
#include "reports/shell/Form6.h"
#include "reports/sites/Form14.h"
#include "reports/sites/Form15.h"
#include "reports/sites/Form17.h"
#include "reports/sites/Form19.h"
#include "support/LayoutCheck.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/TempRegistry.h"

#include <QTabWidget>

// Every window of the reports tool as a user first sees it, with every
// right: each control inside its window and frame, none over another
// unless placed so, and no caption cut.
namespace {

struct LayoutCase {
    const char* name;
    std::function<QWidget*(Session&)> open;
    QList<LayoutCheck::Overlap> overlaps;
};

template <class T>
std::function<QWidget*(Session&)> opens()
{
    return [](Session& session) { return showWindow<T>(session); };
}

// The options window on one of its tabs.
std::function<QWidget*(Session&)> optionsTab(int tab)
{
    return [tab](Session& session) {
        Form2* options = showWindow<Form2>(session);
        options->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(tab);
        return options;
    };
}

const LayoutCase Windows[] = {
    {"Form1", opens<Form1>(), {}},
    {"Form2-tab0", optionsTab(0), {}},
    {"Form2-tab1", optionsTab(1), {}},
    {"Form2-tab2", optionsTab(2), {}},
    {"Form2-tab3", optionsTab(3), {}},
    {"Form2-tab4", optionsTab(4), {}},
    {"Form2-tab5", optionsTab(5), {}},
    {"Form2-tab6", optionsTab(6), {}},
    {"Form2-tab7", optionsTab(7), {}},
    {"Form3", opens<Form3>(), {}},
    {"Form4", opens<Form4>(), {}},
    {"Form5", opens<Form5>(), {}},
    {"Form6", opens<Form6>(), {}},
    {"Form7", opens<Form7>(), {}},
    {"Form8", opens<Form8>(), {}},
    {"Form9", opens<Form9>(), {}},
    {"Form10", opens<Form10>(), {}},
    {"Form11", opens<Form11>(), {}},
    {"Form13", opens<Form13>(), {}},
    {"Form14", opens<Form14>(), {}},
    {"Form15", opens<Form15>(), {}},
    {"Form16", opens<Form16>(), {}},
    {"Form17", opens<Form17>(), {}},
    {"Form18", opens<Form18>(), {}},
    {"Form19", opens<Form19>(), {}},
    {"Form20", opens<Form20>(), {}},
};

class WindowLayout : public NoServerWindowTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        m_installation = std::make_unique<ScratchInstallation>();
        ASSERT_TRUE(QDir(m_installation->reportsFolder()).mkpath("Reports/Scheduled"));
        m_session.LoggedInUser = "Administrator";
        m_session.AccessRights = Rights(QString(42, '1'));
    }
    void TearDown() override
    {
        NoServerWindowTest::TearDown();
        m_installation.reset();
    }

    TempRegistry m_registry;
    std::unique_ptr<ScratchInstallation> m_installation;
};

TEST_P(WindowLayout, ControlsLieInsideTheirFramesApartAndUncut)
{
    QWidget* window = GetParam().open(m_session);
    ASSERT_NE(window, nullptr);
    settle();
    ASSERT_TRUE(window->isVisible()) << "the window closed: " << MessageBox::shown().value(0).text.toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(LayoutCheck::soundLayout(window, GetParam().name, GetParam().overlaps));
}

INSTANTIATE_TEST_SUITE_P(ReportsTool, WindowLayout, ::testing::ValuesIn(Windows),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return QString::fromLatin1(info.param.name).remove('-').toStdString();
                         });

} // namespace
