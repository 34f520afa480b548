/*
 * Runs the call cost mappings window (Form19) against each real server type and checks tblcostmap
 * around it. SetUp saves the existing map, seeds two rows and closes the connection. TearDown
 * writes the saved rows back only if SetUp reached its end. The tests add rows straight into the
 * tree, click buttons by object name and compare the sorted table rows and the window's
 * listedRows() with expected values.
 */
#include "reports/costing/Form19.h"
#include "shared/Recordset.h"

#include <QSqlDatabase>
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QTreeWidget>

using namespace Reports;

// The call cost mappings window on the real servers: load, Populate From
// DB, and a Save that checks every charge before it writes anything.
namespace {

class CostMapWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        m_session.AccessRights = Rights(QString(42, '1'));
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        m_saved = mapRows();
        setMap({{"0113", "L", "1"}, {"07", "M", "1"}});
        CloseDatabase();
        // Set last so that an early ASSERT return in SetUp keeps TearDown from writing an empty
        // saved map.
        m_opened = true;
    }

    void TearDown() override
    {
        unloadAll();
        if (m_opened && OpenDatabase())
            setMap(m_saved);
        ReportsWindowTest::TearDown();
    }

    static QList<QStringList> mapRows()
    {
        // Opens and closes the connection only when none is open. Otherwise it reads on the open
        // one and leaves it open.
        const bool opened = DbConnection.isEmpty() || !Database::connection(DbConnection).isOpen();
        if (opened) {
            EXPECT_TRUE(OpenDatabase());
        }
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT Carrier, Package, CostID FROM tblcostmap"));
        QList<QStringList> rows;
        for (; !rs.eof(); rs.moveNext())
            rows.append({rs.field("Carrier"), rs.field("Package"), rs.field("CostID")});
        if (opened)
            CloseDatabase();
        // Sorted so "0113" < "0114" < "0115" < "07" regardless of server order.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static void setMap(const QList<QStringList>& rows)
    {
        Recordset sql(DbConnection);
        ASSERT_TRUE(sql.execute("DELETE FROM tblcostmap"));
        for (const QStringList& row : rows)
            ASSERT_TRUE(sql.execute("INSERT INTO tblcostmap (Carrier, Package, CostID) VALUES (?, ?, ?)",
                                    {row[0], row[1], row[2]}));
    }
    static int areaCodeCount()
    {
        EXPECT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT COUNT(*) AS n FROM tblareaproviders"));
        const int count = rs.field("n").toInt();
        CloseDatabase();
        return count;
    }

    static QTreeWidget* list(Form19* w) { return child<QTreeWidget>(w, "ListView1"); }
    static void save(Form19* w) { QTest::mouseClick(child(w, "Command2"), Qt::LeftButton); }

    TempRegistry m_registry;
    QList<QStringList> m_saved;
    bool m_opened = false;
};

TEST_P(CostMapWindowDb, LoadsTheMap)
{
    Form19* w = show<Form19>();
    EXPECT_EQ(w->windowTitle(), "Orvane Reports Tool - Call Cost Mappings");
    // listedRows() holds carrier and charge only; CostID is not part of the list.
    EXPECT_EQ(w->listedRows(), (QList<CostMapRow>{{"0113", "L"}, {"07", "M"}}));
    EXPECT_FALSE(child(w, "Frame2")->isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    saveScreenshot(w, "form19-call-cost-mappings");
}

TEST_P(CostMapWindowDb, ABadChargeLeavesTheTableAsItWas)
{
    const QList<QStringList> before = mapRows();
    for (const char* charge : {"LL", ""}) {
        Form19* w = show<Form19>();
        auto* item = new QTreeWidgetItem(list(w), {"0114", QString::fromLatin1(charge)});
        // A valid row after the bad one. The table matching "before" shows it was not written
        // either.
        new QTreeWidgetItem(list(w), {"0115", "N"});
        MessageBox::clearScript();
        save(w);
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown()[0].text, CostMapService::CostMapError);
        EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Critical);
        // The refused row becomes the current item.
        EXPECT_EQ(list(w)->currentItem(), item);
        EXPECT_EQ(mapRows(), before);
        for (const char* button : {"Command1", "Command2", "Command3", "Command4"})
            EXPECT_TRUE(child(w, button)->isEnabled());
        unloadAll();
    }
}

TEST_P(CostMapWindowDb, SaveWritesEveryRowThenSaysSo)
{
    Form19* w = show<Form19>();
    new QTreeWidgetItem(list(w), {"0114", "n"});
    new QTreeWidgetItem(list(w), {"0115", "7"});
    save(w);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, "Cost map saved!");
    const QList<QStringList> expected = {{"0113", "L", "1"}, {"0114", "n", "1"}, {"0115", "7", "1"}, {"07", "M", "1"}};
    EXPECT_EQ(mapRows(), expected);

    // Create New, then Save: the table emptied.
    QTest::mouseClick(child(w, "Command4"), Qt::LeftButton);
    save(w);
    EXPECT_TRUE(mapRows().isEmpty());
}

TEST_P(CostMapWindowDb, PopulateFromDbAppendsEveryAreaCodeAsLocal)
{
    // Counted before the window opens, because the helper closes the connection it opens.
    const int codes = areaCodeCount();
    Form19* w = show<Form19>();
    QTest::mouseClick(child(w, "Command3"), Qt::LeftButton);
    const QList<CostMapRow> rows = w->listedRows();
    // The two seeded rows stay first and one row per tblareaproviders row follows. Each appended
    // row is charged "L".
    ASSERT_EQ(rows.size(), 2 + codes);
    EXPECT_EQ(rows[1], (CostMapRow{"07", "M"}));
    for (int i = 2; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].charge, "L");
}

INSTANTIATE_TEST_SUITE_P(Servers, CostMapWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
