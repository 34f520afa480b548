#pragma once

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/common/Navigation.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/common/WindowPlacement.h"
#include "reports/shell/MainWindows.h"
#include "shared/Database.h"
#include "support/Settle.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace Reports {

// Rights strings and which of the main window's six items they show, as "1"/"0".
struct ItemRights {
    QString rights;
    const char* shown;
};
inline const ItemRights ItemRightsCases[] = {
    {"", "000000"},
    {"000100", "000100"},
    {QString("111111").leftJustified(42, '0'), "111111"},
    {"1101", "110100"},
    {"10101", "101010"}, // a short string: the missing positions are not granted
    {"0x1 11", "001011"},
};

// Window tests of the reports tool: a temporary program folder with the
// installation's folders, a session of its own that the windows are given
// and return to the main windows with, no quitting when the last window
// goes, and every window unloaded again afterwards.
class ReportsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        for (const char* sub : {"Reports/Standard", "Company Docs"})
            ASSERT_TRUE(QDir(m_folder.path()).mkpath(QLatin1String(sub)));
        setProgramFolder(m_folder.path());
        registerMainWindows(m_session);
        WindowPlacement::forgetAll();
        m_lastUnloaded = 0;
        Forms::setLastUnloadedHandler([this] { ++m_lastUnloaded; });
        MessageBox::clearScript();
    }

    void TearDown() override
    {
        unloadAll();
        setProgramFolder({});
        MessageBox::clearScript();
        Navigation::setShowers({});
        m_session = Session();
        CloseDatabase();
    }

    // Unloads every window (a query-unload may show another: it goes too).
    static void unloadAll()
    {
        for (int round = 0; round < 5 && !Forms::loaded().isEmpty(); ++round) {
            for (const QString& name : Forms::loaded())
                Forms::Unload(name);
        }
        settle();
    }

    QString folder() const { return m_folder.path(); }

    // The boxes shown but one: that of an options window loaded afresh where
    // a window goes back to it without a server, which says that its lists
    // could not be read.
    static QList<MessageBox::Shown> shownButOptionsLists()
    {
        QList<MessageBox::Shown> shown = MessageBox::shown();
        shown.removeIf([](const MessageBox::Shown& box) {
            return box.text.startsWith(QLatin1String("Could not be read from the database: the site count"));
        });
        return shown;
    }

    // The main window of that class, shown to the Administrator connected to
    // 10.1.2.3, with these rights.
    template <class MainWindow>
    MainWindow* showMainWindow(const QString& rights)
    {
        m_session.AccessRights = Rights(rights);
        m_session.LoggedInUser = "Administrator";
        DBIP = "10.1.2.3";
        return showWindow<MainWindow>(m_session);
    }
    // The window of class T, shown and given this test's session.
    template <class T>
    T* show()
    {
        return showWindow<T>(m_session);
    }
    // The same, then made the active window, as a window manager hands it
    // to the user: the focus is given and the lists react to it. (A window
    // that closes itself as it opens is gone once the events have run.)
    template <class T>
    T* showActive()
    {
        return activated(show<T>());
    }
    template <class T>
    static T* activated(T* window)
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString() << " is not active";
        return window;
    }
    // A left click on the list's entry, where the entry is drawn.
    static void clickEntry(QListWidget* list, QListWidgetItem* entry)
    {
        list->scrollToItem(entry);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
    }

    template <class T = QWidget>
    static T* child(QWidget* window, const QString& name)
    {
        return window->findChild<T*>(name);
    }
    static QColor colour(QWidget* w) { return w->palette().color(QPalette::WindowText); }
    // The pointer moving over the widget at that point, as the window sees it.
    static void moveOver(QWidget* widget, QPoint at = {2, 2})
    {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }
    // A left click on the window's control opens the named window in its place.
    static ::testing::AssertionResult clickOpens(QWidget* window, const QString& control, const QString& opened)
    {
        QTest::mouseClick(child(window, control), Qt::LeftButton);
        const QWidget* shown = Forms::find(opened);
        if (!shown || !shown->isVisible())
            return ::testing::AssertionFailure() << opened.toStdString() << " is not shown";
        if (window->isVisible())
            return ::testing::AssertionFailure() << "the window is still shown beside " << opened.toStdString();
        return ::testing::AssertionSuccess();
    }
    // The named window is loaded and shown.
    static ::testing::AssertionResult isShown(const QString& name)
    {
        if (!Forms::isLoaded(name) || !Forms::find(name)->isVisible())
            return ::testing::AssertionFailure() << name.toStdString() << " is not shown";
        return ::testing::AssertionSuccess();
    }
    // Which of the main window's six item captions Label3..Label8 are shown, as "1"/"0".
    static QString shownItems(QWidget* window) { return shownFlags(window, QStringLiteral("Label%1"), 3); }
    // Which of their underlines Line2..Line7 are shown, as "1"/"0".
    static QString shownUnderlines(QWidget* window) { return shownFlags(window, QStringLiteral("Line%1"), 2); }

    QTemporaryDir m_folder;
    Session m_session;
    int m_lastUnloaded = 0;

private:
    static QString shownFlags(QWidget* window, const QString& name, int first)
    {
        QString flags;
        for (int n = first; n < first + 6; ++n)
            flags += child(window, name.arg(n))->isVisible() ? '1' : '0';
        return flags;
    }
};

// Window tests whose database calls fail at once: no server has DBType "4".
class NoServerWindowTest : public ReportsWindowTest {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        DBType = "4";
    }
    void TearDown() override
    {
        ReportsWindowTest::TearDown();
        DBType.clear();
    }
};

} // namespace Reports
