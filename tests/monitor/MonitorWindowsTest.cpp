#include "monitor/Form1.h"
#include "monitor/Form2.h"
#include "monitor/MonitorProgram.h"
#include "monitor/RegistryProcedures.h"
#include "monitor/AutostartEntry.h"
#include "monitor/SidebarCadence.h"
#include "monitor/SystemInfo.h"
#include "monitor/TrayFallbackWindow.h"
#include "monitor/WorkArea.h"
#include "monitor/exitme.h"
#include "monitor/frmAbout.h"
#include "monitor/frmTaskSample.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "shared/Database.h"
#include "support/EventWait.h"
#include "support/Screenshot.h"
#include "support/Settle.h"
#include "support/TempRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Monitor;

namespace {

// The monitor's windows offscreen, where the desktop has no notification
// area: the stand-in window shows the icon. The registry is a temporary one
// holding the Monitor key, as the installation leaves it; no database
// server answers (DBType unset).
class MonitorWindows : public ::testing::Test {
protected:
    // The script is cleared and RecCount reset on both sides of each test, so nothing recorded
    // leaks between tests.
    void SetUp() override
    {
        MessageBox::clearScript();
        Forms::setLastUnloadedHandler([this] { ++m_lastUnloaded; });
        ASSERT_EQ(Registry::createKey(Registry::Hive::LocalMachine, "Software\\Tessivar Software\\Orvane\\Monitor"), 0);
        RecCount = 0;
    }

    void TearDown() override
    {
        unloadAll();
        Forms::setLastUnloadedHandler([] { QCoreApplication::exit(0); });
        MessageBox::clearScript();
        RecCount = 0;
    }

    static void unloadAll()
    {
        // Up to three rounds, stopping once no form is loaded.
        for (int round = 0; round < 3 && !Forms::loaded().isEmpty(); ++round) {
            for (const QString& name : Forms::loaded())
                Forms::Unload(name);
        }
        settle();
    }

    template <class T = QWidget>
    static T* child(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    // Loaded and visible, since some forms stay loaded while hidden.
    static bool shown(const char* name) { return Forms::isLoaded(name) && Forms::find(name)->isVisible(); }
    static QString autostartEntry() { return AutostartEntry::fileFor(RunValueName); }
    static frmTaskSample* tray() { return Forms::loadedForm<frmTaskSample>(); }
    static QStringList boxes()
    {
        QStringList texts;
        for (const MessageBox::Shown& box : MessageBox::shown())
            texts.append(box.title + ": " + box.text);
        return texts;
    }

    TempRegistry m_reg;
    int m_lastUnloaded = 0;
};

TEST_F(MonitorWindows, StartupWritesItsValuesAndOpensTheRealtimeView)
{
    startMonitor();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(m_reg.productValue("Version", "Monitor"), "1.16.0");
    QFile entry(autostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(
        "\nExec=" + AutostartEntry::execValue(programPath(), Registry::childEnvironment()).toUtf8() + "\n"));
    EXPECT_TRUE(shown("Form1"));
    ASSERT_NE(tray(), nullptr);
    EXPECT_FALSE(tray()->isVisible());
    EXPECT_FALSE(tray()->usesTray());
    EXPECT_TRUE(tray()->fallbackWindow()->isVisible());
    EXPECT_EQ(child<QLabel>(tray()->fallbackWindow(), "TrayToolTip")->text(), " Orvane Monitor ");
    saveScreenshot(tray()->fallbackWindow(), "monitor-fallback-idle");
}

TEST_F(MonitorWindows, StartupWithoutTheMonitorKeyReportsAndGoesOn)
{
    ASSERT_EQ(Registry::deleteKey(Registry::Hive::LocalMachine, "Software\\Tessivar Software\\Orvane\\Monitor"), 0);
    startMonitor();
    // Without the key, the open fails and then the write fails; each shows a box in that order,
    // Version stays empty, and start-up still opens the realtime view.
    EXPECT_EQ(boxes(), (QStringList{"orvane_monitor: RegOpenKey error - 2", "orvane_monitor: SetValue error - 6"}));
    EXPECT_EQ(m_reg.productValue("Version", "Monitor"), "");
    EXPECT_TRUE(shown("Form1"));
}

// Settings that cannot be read stop the start-up before it writes anything.
TEST_F(MonitorWindows, UnreadableSettingsStopTheStartupBeforeAnyWrite)
{
    // Replacing the hive file with a folder makes the settings unreadable; start-up returns false
    // with one box naming that path, writes no autostart entry and leaves no form loaded.
    const QString hive = Registry::hiveFile(Registry::Hive::LocalMachine);
    ASSERT_TRUE(QFile::remove(hive));
    ASSERT_TRUE(QDir().mkpath(hive));
    ASSERT_FALSE(QFile::exists(autostartEntry()));
    EXPECT_FALSE(startMonitor());
    ASSERT_EQ(boxes().size(), 1) << boxes().join('\n').toStdString();
    EXPECT_TRUE(boxes().first().startsWith("orvane_monitor: ")) << boxes().first().toStdString();
    EXPECT_TRUE(boxes().first().contains(hive)) << boxes().first().toStdString();
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    EXPECT_TRUE(Forms::loaded().isEmpty());
    ASSERT_TRUE(QDir(hive).removeRecursively());
}

TEST_F(MonitorWindows, MonitorBarOneOpensNoRealtimeView)
{
    const struct {
        const char* value;
        bool realtime;
    } cases[] = {{"1", false}, {"", true}, {"0", true}, {"2", true}};
    // Only "1" suppresses the realtime view; all forms are unloaded between cases so each start is
    // fresh.
    for (const auto& c : cases) {
        m_reg.setProductValue("MonitorBar", c.value);
        startMonitor();
        EXPECT_EQ(shown("Form1"), c.realtime) << c.value;
        EXPECT_TRUE(tray()->fallbackWindow()->isVisible());
        unloadAll();
    }
}

TEST_F(MonitorWindows, FeedWatchShowsTheBalloonEveryTenTicks)
{
    m_reg.setProductValue("FeedOn", "0");
    m_reg.setProductValue("MonitorBar", "1");
    startMonitor();
    // tmrSysCheck ticks every second; a 5 ms interval brings two balloons quickly.
    auto* timer = child<QTimer>(tray(), "tmrSysCheck");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    timer->setInterval(5);
    ASSERT_TRUE(waitUntil([] { return tray()->balloonCount() >= 2; }));
    EXPECT_EQ(tray()->picture(), 1);
    // After a balloon the count has been reset below 10.
    EXPECT_EQ(tray()->feedWatch().CheckCount() < 10, true);
    TrayFallbackWindow* window = tray()->fallbackWindow();
    EXPECT_EQ(child<QLabel>(window, "BalloonTitle")->text(), "SMDR Feed Failed!");
    EXPECT_TRUE(child<QLabel>(window, "BalloonText")->text().startsWith("Orvane cannot detect an SMDR data feed"));
    saveScreenshot(window, "monitor-fallback-failed");

    m_reg.setProductValue("FeedOn", "1");
    ASSERT_TRUE(waitUntil([] { return tray()->picture() == 7; }));
    saveScreenshot(window, "monitor-fallback-live");
    // A value other than "0" or "1" shows the idle picture and brings no further balloon.
    m_reg.setProductValue("FeedOn", "2");
    const int balloons = tray()->balloonCount();
    ASSERT_TRUE(waitUntil([] { return tray()->picture() == 0; }));
    timer->stop();
    EXPECT_EQ(tray()->balloonCount(), balloons);
}

TEST_F(MonitorWindows, AnimationRunsThroughTheEightPictures)
{
    m_reg.setProductValue("MonitorBar", "1");
    startMonitor();
    QList<int> pictures;
    for (int i = 0; i < 10; ++i) {
        tray()->animate();
        pictures.append(tray()->picture());
    }
    // animate advances through pictures 0 to 7 and wraps, so ten calls end on 0 and 1.
    EXPECT_EQ(pictures, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

TEST_F(MonitorWindows, FallbackButtonsOpenTheIconsWindows)
{
    m_reg.setProductValue("MonitorBar", "1");
    startMonitor();
    QStringList items;
    for (QAction* action : child<QMenu>(tray(), "mnuRightClick")->actions())
        items.append(action->objectName() + "=" + action->text());
    // The menu holds exactly these two actions, in this order.
    EXPECT_EQ(items, (QStringList{"mnuAbout=About", "mnuExit=Exit"}));
    TrayFallbackWindow* window = tray()->fallbackWindow();
    QTest::mouseClick(child(window, "ShowSidebar"), Qt::LeftButton);
    EXPECT_TRUE(shown("Form2"));
    QTest::mouseClick(child(window, "ShowAbout"), Qt::LeftButton);
    EXPECT_TRUE(shown("frmAbout"));
    QTest::mouseClick(child(window, "ShowExit"), Qt::LeftButton);
    EXPECT_TRUE(shown("exitme"));
    Forms::Unload("exitme");
    // Closing the stand-in window asks the exit dialog; the monitor runs on.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(shown("exitme"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MonitorWindows, ExitDialogTogglesTheAutostartEntry)
{
    startMonitor();
    ASSERT_TRUE(QFile::exists(autostartEntry()));
    tray()->showExit();
    auto* dialog = Forms::loadedForm<exitme>();
    ASSERT_NE(dialog, nullptr);
    // The dialog keeps a fixed size of 266 by 87.
    EXPECT_EQ(dialog->size(), QSize(266, 87));
    auto* check = child<QCheckBox>(dialog, "Check1");
    EXPECT_TRUE(check->isChecked());
    saveScreenshot(dialog, "monitor-exitme");

    // Each click on Check1 removes or writes the entry at once, before any button is pressed.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(autostartEntry()));
    QTest::mouseClick(check, Qt::LeftButton);
    // "&No" unloads only the dialog: the entry stays as the check left it, the tray form remains
    // and the handler is not called.
    QTest::mouseClick(child(dialog, "Command2"), Qt::LeftButton); // "&No"
    settle();
    EXPECT_FALSE(Forms::isLoaded("exitme"));
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    EXPECT_NE(tray(), nullptr);
    EXPECT_EQ(m_lastUnloaded, 0);

    // Ticked at every opening, whatever the entry.
    tray()->showExit();
    EXPECT_TRUE(child<QCheckBox>(Forms::loadedForm<exitme>(), "Check1")->isChecked());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(MonitorWindows, MenuItemsShowTheExitDialogsHiddenPictures)
{
    startMonitor();
    // Start-up loads the exit dialog hidden; its four 17-pixel pictures are the source of the
    // menu's icons.
    auto* dialog = Forms::loadedForm<exitme>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    for (const char* name : {"Image1", "Image2", "Image3", "Image4"}) {
        auto* picture = child<QLabel>(dialog, name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_FALSE(picture->isVisibleTo(dialog)) << name;
        EXPECT_EQ(picture->size(), QSize(17, 17)) << name; // 255 twips
        EXPECT_FALSE(picture->pixmap().isNull()) << name;
        EXPECT_EQ(picture->pixmap().size(), QSize(17, 17)) << name;
    }
    const struct {
        const char* item;
        const char* picture;
    } items[] = {{"mnuAbout", "Image1"}, {"mnuExit", "Image2"}};
    auto* menu = child<QMenu>(tray(), "mnuRightClick");
    for (const auto& item : items) {
        QAction* action = menu->findChild<QAction*>(item.item);
        ASSERT_NE(action, nullptr) << item.item;
        // The two menu icons match Image1 and Image2, which differ from each other.
        EXPECT_EQ(action->icon().pixmap(17).toImage(), child<QLabel>(dialog, item.picture)->pixmap().toImage())
            << item.item;
    }
    EXPECT_NE(child<QLabel>(dialog, "Image1")->pixmap().toImage(), child<QLabel>(dialog, "Image2")->pixmap().toImage());
    saveScreenshot(menu, "monitor-menu");
}

TEST_F(MonitorWindows, YesEndsTheProgram)
{
    startMonitor();
    tray()->showSidebar();
    tray()->showAbout();
    tray()->showExit();
    QPointer<TrayFallbackWindow> window = tray()->fallbackWindow();
    QTest::mouseClick(child(Forms::loadedForm<exitme>(), "Command1"), Qt::LeftButton); // "&Yes"
    settle();
    EXPECT_TRUE(Forms::loaded().isEmpty());
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(m_lastUnloaded, 1);
}

TEST_F(MonitorWindows, RealtimeView)
{
    startMonitor();
    auto* view = Forms::loadedForm<Form1>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), QSize(306, 195));
    EXPECT_EQ(view->windowTitle(), "Orvane Monitor - Realtime View");
    // The view sits in the bottom right corner of the work area, and its timer refreshes every 10
    // seconds.
    EXPECT_EQ(view->frameGeometry().bottomRight(), GetDesktopRectt().bottomRight());
    EXPECT_EQ(child<QTimer>(view, "Timer1")->interval(), 10000);

    // No database: a status line, and the next refresh tries again.
    view->refresh();
    // Without a database, a refresh shows a status line with a tooltip instead of failing.
    EXPECT_FALSE(child<QLabel>(view, "StatusLine")->text().isEmpty());
    EXPECT_FALSE(child<QLabel>(view, "StatusLine")->toolTip().isEmpty());
    child<QListWidget>(view, "ListView1")->addItems({"0001 12:00 201 T01 00:01:10", "0002 12:01 202 T01 00:00:00"});
    saveScreenshot(view, "monitor-realtime");

    // No close box: only its buttons and the exit dialog close it.
    EXPECT_FALSE(view->close());
    EXPECT_TRUE(shown("Form1"));
    // "Exit" unloads only the view; the tray form keeps running.
    QTest::mouseClick(child(view, "Command1"), Qt::LeftButton); // "Exit"
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form1"));
    EXPECT_NE(tray(), nullptr);
}

TEST_F(MonitorWindows, SwitchToSidebarIsForGood)
{
    startMonitor();
    tray()->showSidebar();
    // Command2 unloads the view and stores MonitorBar as "1", so later starts open no realtime
    // view; exactly one sidebar shows, even though one was already open.
    QTest::mouseClick(child(Forms::loadedForm<Form1>(), "Command2"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form1"));
    EXPECT_TRUE(shown("Form2"));
    EXPECT_EQ(m_reg.productValue("MonitorBar"), "1");
    int sidebars = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        sidebars += qobject_cast<Form2*>(w) && w->isVisible() ? 1 : 0;
    EXPECT_EQ(sidebars, 1);
}

TEST_F(MonitorWindows, SidebarStandsAtTheRightEdge)
{
    Form2* sidebar = Forms::Show<Form2>();
    const QRect area = GetDesktopRectt();
    // The sidebar is 97 pixels wide, fills the work area's height at its right edge, and shows
    // these texts when loaded.
    EXPECT_EQ(sidebar->width(), 97);
    EXPECT_EQ(sidebar->frameGeometry().topRight(), area.topRight());
    EXPECT_EQ(sidebar->frameGeometry().height(), area.height());
    EXPECT_EQ(sidebar->windowTitle(), "  Orvane");
    const struct {
        const char* name;
        const char* text;
    } loads[] = {{"Label76", "0"}, {"Label77", "0"}, {"Label78", "0"}, {"Label1", "00:00:00"}, {"Label3", "----"}, {"Label5", "000"}, {"Label73", "Not Yet Processed"}, {"Label74", "Answered"}, {"Label75", "Unanswered"}, {"Label2", "Longest Call Length"}, {"Label4", "Most Active Extension"}, {"Label6", "Longest Ring Number"}};
    for (const auto& l : loads)
        EXPECT_EQ(child<QLabel>(sidebar, l.name)->text().toStdString(), l.text) << l.name;
    EXPECT_TRUE(child<QRadioButton>(sidebar, "Option2")->isChecked());
    // Timer2 fires once after a second and Timer1 every six seconds, with "5 Minutes" (Option2)
    // chosen at load.
    EXPECT_EQ(child<QTimer>(sidebar, "Timer2")->interval(), 1000);
    EXPECT_TRUE(child<QTimer>(sidebar, "Timer2")->isSingleShot());
    EXPECT_EQ(child<QTimer>(sidebar, "Timer1")->interval(), 6000);
    auto* logo = child<QLabel>(sidebar, "Image1");
    // The logo's lower edge sits 31 pixels above the sidebar's bottom; bottom() + 1 is the first
    // row below it.
    EXPECT_EQ(logo->geometry().bottom() + 1, sidebar->height() - 31);
    saveScreenshot(sidebar, "monitor-sidebar");

    // Without a database the figures keep their texts; the most active
    // extension shows nothing.
    child<QRadioButton>(sidebar, "Option1")->click();
    // Choosing Option1 sets a one-minute pace.
    EXPECT_EQ(sidebar->pace(), RefreshPace::OneMinute);
    QSignalSpy refreshed(sidebar, &Form2::refreshed);
    sidebar->RefreshStatistics();
    ASSERT_TRUE(waitUntil([&] { return !refreshed.isEmpty(); }, 30000));
    EXPECT_EQ(child<QLabel>(sidebar, "Label1")->text(), "00:00:00");
    EXPECT_EQ(child<QLabel>(sidebar, "Label3")->text(), "");

    // Opened again: the load values and "5 Minutes"; RecCount kept.
    RecCount = 3;
    // Reloading brings back the load texts and "5 Minutes", while RecCount keeps its value.
    Forms::Unload(sidebar);
    settle();
    sidebar = Forms::Show<Form2>();
    EXPECT_TRUE(child<QRadioButton>(sidebar, "Option2")->isChecked());
    EXPECT_EQ(child<QLabel>(sidebar, "Label3")->text(), "----");
    EXPECT_EQ(RecCount, 3);
}

// A window manager moving the active sidebar (a drag on its title bar) does
// not take it from the right edge.
TEST_F(MonitorWindows, TheSidebarCannotBeMoved)
{
    Form2* sidebar = Forms::Show<Form2>();
    sidebar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sidebar));
    const QRect placed = sidebar->frameGeometry();
    // A move of 300 pixels to the left; the sidebar has up to two seconds to return to its place.
    sidebar->windowHandle()->setFramePosition(placed.topLeft() - QPoint(300, 0));
    settle(); // the move lands first
    EXPECT_TRUE(waitUntil([&] { return sidebar->frameGeometry() == placed; }, 2000))
        << sidebar->frameGeometry().x() << " instead of " << placed.x();
}

TEST_F(MonitorWindows, AboutBox)
{
    Forms::Show<frmAbout>();
    auto* about = Forms::loadedForm<frmAbout>();
    // The about box has a fixed size and shows the version written at start-up; cmdOK unloads it.
    EXPECT_EQ(about->size(), QSize(289, 171));
    EXPECT_EQ(about->windowTitle(), "About Orvane Monitor");
    EXPECT_EQ(child<QLabel>(about, "Label2")->text(), "Version 1.16.0");
    saveScreenshot(about, "monitor-about");
    QTest::mouseClick(child(about, "cmdOK"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(Forms::isLoaded("frmAbout"));
}

// The system information tool found through either registry value, or the
// message when neither names one that can be started.
TEST_F(MonitorWindows, SystemInfoBranches)
{
    // The fake tool is a shell script that creates a marker file when run; a copy named
    // MSINFO32.EXE is placed in "with", and "without" stays empty.
    QTemporaryDir dir;
    const QString marker = dir.filePath("started");
    const QString script = dir.filePath("msinfo.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(dir.path()).mkpath("with");
    QDir(dir.path()).mkpath("without");
    ASSERT_TRUE(QFile::copy(script, dir.filePath("with/MSINFO32.EXE")));

    const struct {
        const char* name;
        QString path;
        QString location;
        bool started;
    } cases[] = {
        {"the PATH value", script, {}, true},
        {"PATH before the location", script, dir.filePath("without"), true},
        {"the tool in the location's folder", {}, dir.filePath("with"), true},
        {"a location without the tool", {}, dir.filePath("without"), false},
        {"neither value", {}, {}, false},
        {"a PATH that names no program", dir.filePath("missing"), {}, false},
    };
    using Registry::Hive;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearScript();
        // The marker and both keys are removed at the start of each case, so nothing carries over
        // from the case before.
        QFile::remove(marker);
        Registry::deleteKey(Hive::LocalMachine, SystemInfo::PathKey);
        Registry::deleteKey(Hive::LocalMachine, SystemInfo::LocationKey);
        if (!c.path.isEmpty())
            Registry::setString(Hive::LocalMachine, SystemInfo::PathKey, "PATH", c.path);
        if (!c.location.isEmpty())
            Registry::setString(Hive::LocalMachine, SystemInfo::LocationKey, "MSINFO", c.location);
        StartSysInfo();
        if (c.started) {
            EXPECT_TRUE(waitUntil([&] { return QFile::exists(marker); }));
            EXPECT_TRUE(boxes().isEmpty());
        } else {
            // Every failing branch gives this same single box.
            EXPECT_EQ(boxes(), QStringList{"orvane_monitor: System Information Is Unavailable At This Time"});
        }
    }
}

TEST_F(MonitorWindows, GetKeyValueReadsTextAndNumbers)
{
    using Registry::Hive;
    // A DWORD whose four bytes hold 0x1f is read back as "&h1f"; a string of 1100 characters is
    // refused and leaves the value empty.
    const QString key = "SOFTWARE\\Test";
    Registry::setString(Hive::LocalMachine, key, "Text", "C:\\Tools\\msinfo32.exe");
    Registry::setValue(Hive::LocalMachine, key, Registry::Value{"Number", Registry::Dword, {}, QByteArray("\x1f\0\0\0", 4)});
    Registry::setString(Hive::LocalMachine, key, "Long", QString(1100, 'x'));
    QString value = "unchanged";
    EXPECT_TRUE(GetKeyValue(Hive::LocalMachine, key, "Text", value));
    EXPECT_EQ(value, "C:\\Tools\\msinfo32.exe");
    EXPECT_TRUE(GetKeyValue(Hive::LocalMachine, key, "Number", value));
    EXPECT_EQ(value, "&h1f");
    EXPECT_FALSE(GetKeyValue(Hive::LocalMachine, key, "Long", value));
    EXPECT_EQ(value, "");
    // A missing value or key also fails; for a missing value, the earlier "x" is cleared to empty.
    value = "x";
    EXPECT_FALSE(GetKeyValue(Hive::LocalMachine, key, "Missing", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(GetKeyValue(Hive::LocalMachine, "SOFTWARE\\Nothing", "Text", value));
}

} // namespace
