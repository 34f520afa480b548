/*
 * Opens each window of the reports tool in a scratch installation, under an Administrator session,
 * and checks it once it has settled. The WindowLayout suite runs one case per window and one per
 * tab of the options window. Each case passes LayoutCheck::soundLayout the overlaps its window has
 * on purpose. WindowPictures checks that named labels carry a pixmap of an exact size. A last
 * plain test checks which control a few frames and buttons sit in. Every case gets its own
 * temporary registry, installation and session from the OpenedWindowTest fixture.
 */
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
#include "reports/costing/Form17.h"
#include "reports/costing/Form19.h"
#include "support/LayoutCheck.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/TempRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace Reports;

// Every window of the reports tool as a user first sees it, with every
// right: each control inside its window and frame, none over another
// unless placed so, and no caption cut.
namespace {

// One layout case. name also becomes the test's name once its hyphens are dropped. open builds and
// shows the window for a session. placed lists the overlaps soundLayout must accept for that
// window.
struct LayoutCase {
    const char* name;
    std::function<QWidget*(Session&)> open;
    QList<LayoutCheck::Placement> placed;
};

// Lets gtest print a case as its name, instead of dumping the bytes of a struct that holds a
// std::function.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The main windows' item and Exit actions lie below the visible client area.
const QList<LayoutCheck::Placement> HiddenActions = [] {
    // Command1 to Command7 are each listed with no partner control and the same reason. The main
    // menu and statistics lists both start from this one.
    QList<LayoutCheck::Placement> placed;
    for (int n = 1; n <= 7; ++n)
        placed.append({QStringLiteral("Command%1").arg(n), {}, "an action button below the visible client area"});
    return placed;
}();

template <class T>
std::function<QWidget*(Session&)> opens()
{
    // The lambda captures nothing, so showWindow only builds the window when a case calls the
    // opener, not when the case table is made.
    return [](Session& session) { return showWindow<T>(session); };
}

// The options window on one of its tabs.
std::function<QWidget*(Session&)> optionsTab(int tab)
{
    // The tab index is captured by value, because the opener runs long after optionsTab has
    // returned.
    return [tab](Session& session) {
        Form2* options = showWindow<Form2>(session);
        // The tab widget is found by its object name SSTab1, so every Form2 case depends on that
        // name.
        options->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(tab);
        return options;
    };
}

QList<LayoutCheck::Placement> mainMenuPlacements()
{
    // n + 6 pairs each cover picture with an item picture: n = 3 gives Image3 over Image9, and n =
    // 8 gives Image8 over Image14, six pairs in all.
    QList<LayoutCheck::Placement> placed = HiddenActions;
    for (int n = 3; n <= 8; ++n)
        placed.append({QStringLiteral("Image%1").arg(n), QStringLiteral("Image%1").arg(n + 6),
                       "the cover picture lies on the item's picture"});
    return placed;
}

QList<LayoutCheck::Placement> statisticsPlacements()
{
    QList<LayoutCheck::Placement> placed = HiddenActions;
    // Each caption is paired with the next one, from Label3/Label4 to Label7/Label8. That makes
    // five pairs, because the loop stops before n reaches 8.
    for (int n = 3; n < 8; ++n)
        placed.append({QStringLiteral("Label%1").arg(n), QStringLiteral("Label%1").arg(n + 1),
                       "captions 495 twips high stand 480 twips apart"});
    placed.append({"Frame2", "Frame1", "the wait panel covers the statistics"});
    placed.append({"Frame2", "MSChart1", "the wait panel covers the chart"});
    placed.append({"MSChart1", "Frame1", "the chart lies over the panel's graph box"});
    return placed;
}

// One test instance per entry. Form2 appears eight times, once for each tab index from 0 to 7.
const LayoutCase Windows[] = {
    {"Form1", opens<Form1>(), mainMenuPlacements()},
    {"Form2-tab0", optionsTab(0), {}},
    {"Form2-tab1", optionsTab(1), {}},
    {"Form2-tab2", optionsTab(2), {}},
    {"Form2-tab3", optionsTab(3), {}},
    {"Form2-tab4", optionsTab(4), {}},
    {"Form2-tab5", optionsTab(5), {}},
    {"Form2-tab6", optionsTab(6), {}},
    {"Form2-tab7", optionsTab(7), {}},
    {"Form3", opens<Form3>(), {}},
    {"Form4", opens<Form4>(), {{"Label11", "Frame1", "the no-access notice lies behind the backup frame"}, {"Label12", "Frame2", "the no-access notice lies behind the restore frame"}}},
    {"Form5", opens<Form5>(), {}},
    {"Form6", opens<Form6>(), {}},
    {"Form7", opens<Form7>(), {}},
    {"Form8", opens<Form8>(), {{"Frame1", "WebBrowser1", "the wait panel lies over the browser"}}},
    {"Form9", opens<Form9>(), {}},
    {"Form10", opens<Form10>(), {}},
    {"Form11", opens<Form11>(), {}},
    {"Form13", opens<Form13>(), {{"Label2", "Frame1", "the version line (960 + 375 twips) reaches 15 twips into the frame at 1320"}}},
    {"Form14", opens<Form14>(), {}},
    {"Form15", opens<Form15>(), {}},
    {"Form16", opens<Form16>(), {}},
    {"Form17", opens<Form17>(), {}},
    {"Form18", opens<Form18>(), statisticsPlacements()},
    {"Form19", opens<Form19>(), {}},
    {"Form20", opens<Form20>(), {}},
};

// A window of the reports tool opened as a user first sees it, with every right.
class OpenedWindowTest : public NoServerWindowTest {
protected:
    void SetUp() override
    {
        // The base setup runs first. Then the reports folder of a new scratch installation gets
        // Reports/Scheduled, and a failed mkpath stops the case before any window opens.
        NoServerWindowTest::SetUp();
        m_installation = std::make_unique<ScratchInstallation>();
        ASSERT_TRUE(QDir(m_installation->reportsFolder()).mkpath("Reports/Scheduled"));
        m_session.LoggedInUser = "Administrator";
        // Rights built from 42 '1' characters, which is the all-rights session these windows are
        // checked under.
        m_session.AccessRights = Rights(QString(42, '1'));
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the base fixture first, then the
        // installation is destroyed.
        NoServerWindowTest::TearDown();
        m_installation.reset();
    }

    // Calls settle() before returning the window, so every check sees it after that step rather
    // than straight out of the opener.
    QWidget* opened(const std::function<QWidget*(Session&)>& open)
    {
        QWidget* window = open(m_session);
        settle();
        return window;
    }

    // As a member, the registry is made before SetUp and destroyed after TearDown, giving each
    // case its own.
    TempRegistry m_registry;
    std::unique_ptr<ScratchInstallation> m_installation;
};

class WindowLayout : public OpenedWindowTest, public ::testing::WithParamInterface<LayoutCase> { };

TEST_P(WindowLayout, ControlsLieInsideTheirFramesApartAndUncut)
{
    QWidget* window = opened(GetParam().open);
    ASSERT_NE(window, nullptr);
    // QList::value(0) yields an empty entry when no message box was shown, so the failure text is
    // empty rather than undefined.
    ASSERT_TRUE(window->isVisible()) << "the window closed: " << MessageBox::shown().value(0).text.toStdString();
    // The layout is only checked once the window is reported active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(LayoutCheck::soundLayout(window, GetParam().name, GetParam().placed));
}

INSTANTIATE_TEST_SUITE_P(ReportsTool, WindowLayout, ::testing::ValuesIn(Windows),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             // gtest test names allow only letters, digits and underscores, so
                             // Form2-tab3 becomes Form2tab3.
                             return QString::fromLatin1(info.param.name).remove('-').toStdString();
                         });

// The windows' pictures: each shows its picture at the control's size.
struct PictureCase {
    // window and control name the QLabel to check. size is what both the label and its pixmap must
    // measure.
    const char* window;
    std::function<QWidget*(Session&)> open;
    const char* control;
    QSize size;
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.window << "." << c.control;
}

// Eight cases: four pictures on Form9 and two each on Form7 and Form11.
const PictureCase Pictures[] = {
    {"Form11", opens<Form11>(), "Image1", {204, 54}},
    {"Form11", opens<Form11>(), "Image2", {46, 46}},
    {"Form7", opens<Form7>(), "Image1", {204, 54}},
    {"Form7", opens<Form7>(), "Image2", {46, 46}},
    {"Form9", opens<Form9>(), "Image2", {46, 46}},
    {"Form9", opens<Form9>(), "Picture1", {36, 36}},
    {"Form9", opens<Form9>(), "Picture3", {32, 32}},
    {"Form9", opens<Form9>(), "Picture4", {32, 32}},
};

class WindowPictures : public OpenedWindowTest, public ::testing::WithParamInterface<PictureCase> { };

TEST_P(WindowPictures, ShowTheirPictureAtTheirSize)
{
    QWidget* window = opened(GetParam().open);
    ASSERT_NE(window, nullptr);
    // The pictures are looked up as QLabel. A control of another type makes findChild return null,
    // and the next line fails the case.
    auto* picture = window->findChild<QLabel*>(GetParam().control);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->size(), GetParam().size);
    // A null pixmap means no picture was set. The pixmap's size must also match the control
    // exactly, so a picture shown at its own size in a larger or smaller label fails.
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(picture->pixmap().size(), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(ReportsTool, WindowPictures, ::testing::ValuesIn(Pictures),
                         [](const ::testing::TestParamInfo<WindowPictures::ParamType>& info) {
                             // Joins the window and control names, e.g. Form9Picture3. No pair
                             // repeats in Pictures, so the names stay unique.
                             return std::string(info.param.window) + info.param.control;
                         });

// The controls that hold others or draw a frame without a picture.
TEST_F(OpenedWindowTest, HoldersAndFramesAreInPlace)
{
    // Frame3 of the backup window must be visible and sit directly inside Frame1, not on the
    // window itself.
    QWidget* archive = opened(opens<Form9>());
    auto* divider = archive->findChild<QFrame*>("Frame3");
    ASSERT_NE(divider, nullptr);
    EXPECT_TRUE(divider->isVisible());
    EXPECT_EQ(divider->parentWidget()->objectName(), "Frame1");

    // The same case then opens the options window on tab 6. Its buttons Command47 and Command48
    // must be direct children of Picture21.
    QWidget* options = opened(optionsTab(6));
    for (const char* button : {"Command47", "Command48"}) {
        auto* control = options->findChild<QPushButton*>(button);
        ASSERT_NE(control, nullptr) << button;
        EXPECT_EQ(control->parentWidget()->objectName(), "Picture21") << button;
        EXPECT_TRUE(control->isVisible()) << button;
    }
}

} // namespace
