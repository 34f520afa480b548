/*
 * Runs once per server type: each case in the test's list stores a value three characters longer
 * than its box's limit, opens the window holding that box, types at the box's end, saves, and
 * reads the value back. The fixture gives each run a scratch installation, a shared database and
 * an emptied site table, and removes the test's extension row before and after. Each LimitedBox
 * bundles the four steps for one box as lambdas, so the test body runs the same steps for every
 * box.
 */
#include "reports/options/Form2.h"
#include "reports/sites/Form14.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "support/EmptySiteTable.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace Reports;

// Every box of the reports tool whose length limit bounds typing, on both
// real servers: a longer stored value is shown whole in the active window,
// typing cannot lengthen it, and saved unchanged it is stored unchanged.
namespace {

using TestDatabase::onSharedConnection;

// Key of the one extension row the test writes; SetUp and TearDown both delete it, so a row left
// by an earlier run cannot clash with the insert.
const QString ExtensionNo = QStringLiteral("H3901");

class TypingLimitDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        m_installation = std::make_unique<ScratchInstallation>();
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        m_sites = std::make_unique<EmptySiteTable>();
        ASSERT_TRUE(m_sites->ready());
        // The leftover row is removed while the database is open; it is then closed again before
        // any window is shown.
        Recordset(DbConnection).execute("DELETE FROM tblextensions WHERE ExtensionNo = ?", {ExtensionNo});
        CloseDatabase();
        m_session.AccessRights = Rights(QString(42, '1'));
        m_session.LoggedInUser = QStringLiteral("H3 typing limits");
    }

    void TearDown() override
    {
        // Windows are unloaded before the database is reopened for cleanup; m_sites is reset while
        // the connection is open, and if opening fails it is left to the member's own destruction.
        unloadAll();
        if (OpenDatabase()) {
            Recordset(DbConnection).execute("DELETE FROM tblextensions WHERE ExtensionNo = ?", {ExtensionNo});
            m_sites.reset();
            CloseDatabase();
        }
        ReportsWindowTest::TearDown();
        m_installation.reset();
    }

public:
    // The wait for activation is an EXPECT, so the window is returned even if it never becomes
    // active.
    template <class T>
    T* showActive()
    {
        T* window = show<T>();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    // A click (or a double-click) on the list row whose first column is text.
    static void clickRow(QTreeWidget* list, const QString& text, bool twice = false)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == text) {
                const QRect row = list->visualItemRect(list->topLevelItem(i));
                // Clicks 10 pixels in from the row's left edge at its vertical centre, so the
                // click lands in the first column.
                const QPoint at(row.left() + 10, row.center().y());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                // A double-click, when asked for, follows the single click on the same point.
                if (twice)
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                settle();
                return;
            }
        }
        // With no matching row the failure is recorded but the test goes on.
        ADD_FAILURE() << "no list row " << text.toStdString();
    }
    static void click(QWidget* window, const char* name) { QTest::mouseClick(child(window, name), Qt::LeftButton); }

protected:
    TempRegistry m_registry;
    std::unique_ptr<ScratchInstallation> m_installation;
    std::unique_ptr<EmptySiteTable> m_sites;
};

// How one limited box's value is stored, edited and read back.
struct LimitedBox {
    const char* box;
    int limit;
    // Writes value into the database row the box will show.
    std::function<void(const QString& value)> store;
    // Shows the window and opens the editor on the stored row.
    std::function<QWidget*(TypingLimitDb* test)> open;
    std::function<void(QWidget* window)> save;
    // Reads the stored value back; it returns texts such as "2 rows" or "no row" instead, so a
    // missing or extra row shows up as a value mismatch.
    std::function<QString()> stored;
};

// A fixed one-site row with only one column replaced: "VM" sets VM, and any other name sets Area.
SiteRow siteWith(const char* column, const QString& value)
{
    SiteRow row{1, "Head office", "", "", "", "", "", "", "01234", "123",
                "10.0.0.9", "1752", "Mitel 3300", "1", "0", "", "", ""};
    (QLatin1String(column) == QLatin1String("VM") ? row.VM : row.Area) = value;
    return row;
}

LimitedBox siteBox(const char* box, int limit, const char* column)
{
    return {box, limit,
            [column](const QString& value) {
                onSharedConnection([&] {
                    // tblsite is emptied first, so the list holds just the row "1" that open
                    // clicks and stored counts.
                    return PreparedStatement(DbConnection).run("DELETE FROM tblsite")
                        && SiteTable(DbConnection).insert(siteWith(column, value));
                });
            },
            [](TypingLimitDb* test) -> QWidget* {
                QWidget* sites = test->showActive<Form14>();
                TypingLimitDb::clickRow(sites->findChild<QTreeWidget*>("ListView1"), "1");
                TypingLimitDb::click(sites, "Command15");
                return sites;
            },
            [](QWidget* sites) { TypingLimitDb::click(sites, "Command2"); },
            [column] {
                const QList<SiteRow> rows = onSharedConnection([] { return EmptySiteTable::rows(); });
                if (rows.size() != 1)
                    return QStringLiteral("%1 rows").arg(rows.size());
                return QLatin1String(column) == QLatin1String("VM") ? rows.first().VM : rows.first().Area;
            }};
}

LimitedBox extensionNameBox()
{
    return {"Text9", 45,
            [](const QString& value) {
                onSharedConnection([&] {
                    return Recordset(DbConnection)
                        .execute("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {ExtensionNo, value});
                });
            },
            [](TypingLimitDb* test) -> QWidget* {
                QWidget* options = test->showActive<Form2>();
                QTabBar* tabs = options->findChild<QTabWidget*>("SSTab1")->tabBar();
                // The third tab, index 2, is the Extensions page.
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center()); // Extensions
                // A double-click on the row opens the editor.
                TypingLimitDb::clickRow(options->findChild<QTreeWidget*>("ListView1"), ExtensionNo, true);
                return options;
            },
            [](QWidget* options) {
                // Command8 and then Command1 are pressed, followed by a settle, before the row is
                // read back.
                TypingLimitDb::click(options, "Command8");
                TypingLimitDb::click(options, "Command1");
                settle();
            },
            [] {
                return onSharedConnection([] {
                    Recordset rs(DbConnection);
                    if (!rs.open("SELECT Name FROM tblextensions WHERE ExtensionNo = ?", {ExtensionNo}) || rs.eof())
                        return QStringLiteral("no row");
                    return rs.field(0);
                });
            }};
}

TEST_P(TypingLimitDb, ALongerStoredValueIsShownWholeAndStoredUnchanged)
{
    const LimitedBox boxes[] = {
        siteBox("Text13", 6, "VM"),
        siteBox("Text14", 5, "Area"),
        extensionNameBox(),
    };
    for (const LimitedBox& b : boxes) {
        SCOPED_TRACE(b.box);
        // "0123456789" repeated five times gives 50 characters. For VM (limit 6) left(9) gives
        // "012345678", for Area (limit 5) "01234567", and for the name (limit 45) 48 characters
        // ending "4567".
        const QString value = QString("0123456789").repeated(5).left(b.limit + 3);
        b.store(value);
        QWidget* window = b.open(this);
        auto* box = child<QLineEdit>(window, b.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), value);
        // Typing at its end adds nothing.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        // The cursor is at the end of a value already past the limit; the expectation is that both
        // typed characters are refused.
        QTest::keyClicks(box, "xy");
        EXPECT_EQ(box->text(), value);
        b.save(window);
        EXPECT_EQ(b.stored(), value);
        // Closes the windows, so the next box opens a fresh one.
        unloadAll();
    }
}

// Each instance is named after its server type, so a failure shows which server it ran on.
INSTANTIATE_TEST_SUITE_P(Servers, TypingLimitDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
