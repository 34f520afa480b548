#include "reports/common/WindowPlacement.h"
#include "reports/shell/Form1.h"
#include "reports/shell/Form13.h"
#include "reports/shell/Form18.h"
#include "support/ReportsWindows.h"
#include "support/TempRegistry.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

using namespace Reports;

namespace Reports {
namespace {
// A window of the reports tool without an objectName of its own.
class UnnamedWindow : public QWidget {
    Q_OBJECT
};
} // namespace
} // namespace Reports

// Where the windows appear: centred the first time, back where they were
// left when shown again, always on the screen.
namespace {

TEST(WindowPlacement, CentredInTheAvailableArea)
{
    const struct {
        QSize frame;
        QRect available;
        QPoint at;
    } cases[] = {
        {{583, 341}, {0, 0, 800, 600}, {108, 129}},
        {{583, 341}, {1920, 24, 1280, 1000}, {1920 + 348, 24 + 329}},
        {{900, 700}, {0, 0, 800, 600}, {0, 0}}, // larger than the screen: its top left shows
        {{900, 300}, {10, 20, 800, 600}, {10, 170}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::centred(c.frame, c.available), c.at) << c.frame.width() << "x" << c.frame.height();
}

TEST(WindowPlacement, LeftPlaceKeptOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const QSize frame(300, 200);
    const struct {
        QPoint left;
        QPoint at;
    } cases[] = {
        {{40, 50}, {40, 50}},
        {{500, 400}, {500, 400}}, // just inside
        {{700, 550}, {500, 400}}, // partly off the right and the bottom
        {{-120, -30}, {0, 0}},    // off the left and the top
        {{5000, -9}, {500, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::within(c.left, frame, screen), c.at) << c.left.x() << "," << c.left.y();
    EXPECT_EQ(WindowPlacement::within({90, 90}, {900, 700}, screen), QPoint(0, 0));
}

class PlacedWindows : public NoServerWindowTest {
protected:
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QPoint centredOnScreen(QWidget* window)
    {
        return WindowPlacement::centred(window->frameGeometry().size(), screen());
    }

    TempRegistry m_registry;
};

TEST_F(PlacedWindows, MainWindowsOpenCentredAndComeBackWhereLeft)
{
    for (const bool stats : {false, true}) {
        SCOPED_TRACE(stats ? "Form18" : "Form1");
        m_session.UseStatsMainForm = stats;
        const auto showMain = [this, stats]() -> QWidget* {
            if (stats)
                return showMainWindow<Form18>("111111");
            return showMainWindow<Form1>("111111");
        };
        QWidget* window = showMain();
        EXPECT_EQ(window->pos(), centredOnScreen(window));

        // Hidden while the About window is open, shown again by its Close.
        window->move(40, 50);
        QTest::mouseClick(child(window, "Label9"), Qt::LeftButton, {}, QPoint(2, 2));
        ASSERT_FALSE(window->isVisible());
        QWidget* about = Forms::find("Form13");
        ASSERT_NE(about, nullptr);
        QTest::mouseClick(child(about, "Command1"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->pos(), QPoint(40, 50));

        // Unloaded and loaded again in the same run: the same place.
        unloadAll();
        window = showMain();
        EXPECT_EQ(window->pos(), QPoint(40, 50));
        unloadAll();
    }
}

// A window without an objectName is remembered under its class name, without
// the program's namespace, as the windows of the form registry are.
TEST_F(PlacedWindows, WindowWithoutANameRememberedByItsClassName)
{
    UnnamedWindow window;
    window.resize(200, 100);
    WindowPlacement::manage(&window);
    window.show();
    activated(&window)->move(30, 40);
    window.hide();
    EXPECT_EQ(WindowPlacement::remembered("UnnamedWindow"), window.frameGeometry().topLeft());
    EXPECT_FALSE(WindowPlacement::remembered("Reports::UnnamedWindow").has_value());

    UnnamedWindow again;
    again.resize(200, 100);
    WindowPlacement::manage(&again);
    again.show();
    EXPECT_EQ(activated(&again)->frameGeometry().topLeft(), window.frameGeometry().topLeft());
}

TEST_F(PlacedWindows, AboutWindowComesBackWhereLeftAndOnTheScreen)
{
    Form13* about = show<Form13>();
    EXPECT_EQ(about->pos(), centredOnScreen(about));
    const struct {
        QPoint left;
        QPoint back;
    } cases[] = {
        {{12, 34}, {12, 34}},
        {{screen().right() - 20, screen().bottom() - 20},
         {screen().right() + 1 - about->frameGeometry().width(), screen().bottom() + 1 - about->frameGeometry().height()}},
    };
    for (const auto& c : cases) {
        about->move(c.left);
        QTest::mouseClick(child(about, "Command1"), Qt::LeftButton);
        settle();
        ASSERT_FALSE(Forms::isLoaded("Form13"));
        about = show<Form13>();
        EXPECT_EQ(about->pos(), c.back) << c.left.x() << "," << c.left.y();
    }
}

} // namespace

#include "WindowPlacementTest.moc"
