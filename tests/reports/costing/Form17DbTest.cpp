/*
 * Runs the call costings window (Form17) against each real server type and checks what reaches the
 * tblcosts table, the Billing product value and the access log. SetUp saves the existing tariff,
 * seeds three rows, clears this tester's audit rows and closes the connection before any window
 * opens. TearDown puts the saved tariff back and clears the audit rows again. The helpers
 * tariffRows and setTariff read and rewrite the table. The window helpers fill the Text2/Text3
 * boxes and click buttons by object name, and the tests compare list text, message boxes and table
 * contents before and after.
 */
#include "reports/costing/Form17.h"
#include "shared/Recordset.h"

#include <QSqlDatabase>
#include "support/AccessLogRows.h"
#include "support/RefusingCheck.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

using namespace Reports;

// The call costings window on the real servers: load, the checks before
// Save, the one-transaction save with Billing and the audit row after it,
// and tariff files. The tariffs found before are put back afterwards.
namespace {

const QString Tester = QStringLiteral("C20 costings tester");

class CallCostingsWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        m_session.AccessRights = Rights(QString(42, '1'));
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        m_savedTariff = tariffRows();
        setTariff({{"0800", "2.00", "99"}, {"Default", "1.50", "21"}, {"0771", "3.00", "99"}});
        removeAuditRows();
        // Closed here so the window opens its own connection. Helpers that find it closed open and
        // close one themselves.
        CloseDatabase();
        m_registry.setProductValue("Billing", "S");
        m_session.LoggedInUser = Tester;
        // Set last: if an ASSERT above returns early, the flag stays false and TearDown does not
        // write back a tariff that was never saved.
        m_opened = true;
    }

    void TearDown() override
    {
        unloadAll();
        // Restores only when SetUp finished and the database opens again.
        if (m_opened && OpenDatabase()) {
            setTariff(m_savedTariff);
            removeAuditRows();
        }
        ReportsWindowTest::TearDown();
    }

    static void removeAuditRows() { AccessLogRows::remove(Tester); }
    static QStringList auditRows()
    {
        return TestDatabase::onSharedConnection([] { return AccessLogRows::of(Tester); });
    }

    // tblcosts as Number, Cost, CostID rows, sorted.
    static QList<QStringList> tariffRows()
    {
        // "opened" means opened here. With no connection name or a closed connection, the helper
        // opens one and closes it again at the end. Otherwise it reads on the open connection and
        // leaves it open.
        const bool opened = DbConnection.isEmpty() || !Database::connection(DbConnection).isOpen();
        if (opened) {
            EXPECT_TRUE(OpenDatabase());
        }
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT Number, Cost, CostID FROM tblcosts"));
        QList<QStringList> rows;
        for (; !rs.eof(); rs.moveNext())
            rows.append({rs.field("Number"), rs.field("Cost"), rs.field("CostID")});
        if (opened)
            CloseDatabase();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static void setTariff(const QList<QStringList>& rows)
    {
        // Needs an open connection. It deletes every row before inserting, so an empty list leaves
        // the table empty.
        Recordset sql(DbConnection);
        ASSERT_TRUE(sql.execute("DELETE FROM tblcosts"));
        for (const QStringList& row : rows)
            ASSERT_TRUE(sql.execute("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)", {row[0], row[1], row[2]}));
    }

    Form17* window() { return show<Form17>(); }
    static QTreeWidget* list(Form17* w) { return child<QTreeWidget>(w, "ListView1"); }
    static QStringList listed(Form17* w)
    {
        QStringList rows;
        for (int i = 0; i < list(w)->topLevelItemCount(); ++i)
            rows << list(w)->topLevelItem(i)->text(0) + "=" + list(w)->topLevelItem(i)->text(1);
        return rows;
    }
    static void addRow(Form17* w, const QString& number, const QString& cost)
    {
        child<QLineEdit>(w, "Text2")->setText(number);
        child<QLineEdit>(w, "Text3")->setText(cost);
        QTest::mouseClick(child(w, "Command5"), Qt::LeftButton);
    }
    static void save(Form17* w) { QTest::mouseClick(child(w, "Command2"), Qt::LeftButton); }

    TempRegistry m_registry;
    QList<QStringList> m_savedTariff;
    bool m_opened = false;
};

TEST_P(CallCostingsWindowDb, LoadsTheTariffAndBilling)
{
    Form17* w = window();
    EXPECT_EQ(w->windowTitle(), "Orvane Reports Tool - Call Costings");
    EXPECT_EQ(listed(w), QStringList({"0800=2.00", "0771=3.00"}));
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), "1.50");
    EXPECT_TRUE(child<QRadioButton>(w, "Option2")->isChecked());
    EXPECT_EQ(list(w)->headerItem()->text(0), "Destination");
    EXPECT_EQ(list(w)->headerItem()->text(1), "Cost");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    saveScreenshot(w, "form17-call-costings");
}

TEST_P(CallCostingsWindowDb, EachRefusalNamesTheRowAndWritesNothing)
{
    struct Case {
        QString number;
        QString cost;
        QString standard;
        QString message; // a part of the message
    };
    // Each file row follows the two seeded rows, so the row errors name row 3. The last two cases
    // break the Standard Cost box instead of the row.
    const Case cases[] = {
        {"08 00", "2.00", "1.50", "Row 3: the destination \"08 00\" holds blanks."},
        {"default", "2.00", "1.50", "Row 3: \"Default\" is not a destination"},
        {"0800", "1.00", "1.50", "Row 3: the destination \"0800\" is listed twice (first in row 1)."},
        {"0900", "abc", "1.50", "Row 3: the cost \"abc\""},
        {"0900", "1.23456", "1.50", "Row 3: the cost \"1.23456\""},
        {"0900", "-1", "1.50", "Row 3: the cost \"-1\""},
        {"0900", "1.00", "", "Standard Cost: the cost \"\""},
        {"0900", "1.00", "x", "Standard Cost: the cost \"x\""},
    };
    const QList<QStringList> before = tariffRows();
    QTemporaryDir files;
    for (const Case& c : cases) {
        Form17* w = window();
        // From a tariff file: Add refuses a bad rate as it is typed.
        const QString path = files.filePath("case.costing");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Tariff file line format: a leading field, the destination and the cost, ending in CRLF.
        file.write(("1," + c.number + "," + c.cost + "\r\n").toUtf8());
        file.close();
        w->populateFromFile(path);
        child<QLineEdit>(w, "Text1")->setText(c.standard);
        child<QRadioButton>(w, "Option1")->setChecked(true);
        MessageBox::clearScript();
        save(w);
        ASSERT_EQ(MessageBox::shown().size(), 1) << c.number.toStdString();
        EXPECT_TRUE(MessageBox::shown()[0].text.startsWith(c.message)) << MessageBox::shown()[0].text.toStdString();
        EXPECT_EQ(MessageBox::shown()[0].title, "Orvane Reports");
        // Only the row refusals select the offending row, here index 2 (row 3). The empty and "x"
        // cases fail on the Standard Cost box instead.
        if (!c.standard.isEmpty() && c.standard != "x") {
            EXPECT_EQ(list(w)->currentItem(), list(w)->topLevelItem(2));
        }
        EXPECT_EQ(tariffRows(), before);
        EXPECT_EQ(m_registry.productValue("Billing"), "S");
        unloadAll();
    }
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_P(CallCostingsWindowDb, EmptyDestinationIsRefused)
{
    Form17* w = window();
    // Blanks the second row, so the message counts rows from 1: index 1 gives "Row 2".
    list(w)->topLevelItem(1)->setText(0, "");
    save(w);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, "Row 2: the destination is empty.");
    EXPECT_EQ(list(w)->currentItem(), list(w)->topLevelItem(1));
}

TEST_P(CallCostingsWindowDb, SaveRewritesTheTariffThenBillingThenSaysSo)
{
    Form17* w = window();
    addRow(w, "01", "1.5");
    addRow(w, "0845", ".25");
    child<QLineEdit>(w, "Text1")->setText("1");
    child<QRadioButton>(w, "Option1")->setChecked(true);
    save(w);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, "Costings saved!");
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Information);
    const QList<QStringList> expected = {{"01", "1.50", "99"}, {"0771", "3.00", "99"}, {"0800", "2.00", "99"}, {"0845", "0.25", "99"}, {"Default", "1.00", "21"}};
    EXPECT_EQ(tariffRows(), expected);
    EXPECT_EQ(m_registry.productValue("Billing"), "M");
    EXPECT_EQ(auditRows(), QStringList({"Saved Call Costings"}));
    // After the save, the list keeps the order rows were added in, not the sorted table order.
    EXPECT_EQ(listed(w), QStringList({"0800=2.00", "0771=3.00", "01=1.50", "0845=0.25"}));
}

TEST_P(CallCostingsWindowDb, AFailingInsertKeepsTariffAndBilling)
{
    const QList<QStringList> before = tariffRows();
    RefusingCheck refuse(GetParam(), "tblcosts", "Number", "0999");
    ASSERT_TRUE(refuse.added());
    Form17* w = window();
    addRow(w, "0998", "1.00");
    addRow(w, "0999", "1.00");
    child<QRadioButton>(w, "Option1")->setChecked(true);
    save(w);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown()[0].text.contains("could not be saved")) << MessageBox::shown()[0].text.toStdString();
    EXPECT_EQ(tariffRows(), before);
    EXPECT_EQ(m_registry.productValue("Billing"), "S");
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_P(CallCostingsWindowDb, TariffFileLinesAppend)
{
    const QString path = QDir(folder()).filePath("rates.costing");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Traced: 0845=2.00. " 0870 " and "3.00 " are trimmed. "1,0871" gives a row with no cost. The
    // empty line and "nothing" add no row. The fourth field on the 0872 line is ignored.
    file.write("1,0845,2.00\r\n1, 0870 ,3.00 \r\n1,0871\r\n\r\nnothing\r\n1,0872,4.00,ignored\r\n");
    file.close();
    Form17* w = window();
    w->populateFromFile(path);
    EXPECT_EQ(listed(w), QStringList({"0800=2.00", "0771=3.00", "0845=2.00", "0870=3.00", "0871=", "0872=4.00"}));
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown()[0].text.startsWith("Costings file has been imported!\n\nPlease be aware"));
    // Index 4 is 0871, after 0800, 0771, 0845 and 0870.
    EXPECT_FALSE(w->listedRows()[4].hasCost);

    // A rate-less row cannot be saved until it is given a rate.
    MessageBox::clearScript();
    save(w);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    // That cost-less 0871 row is row 5 when counted from 1.
    EXPECT_TRUE(MessageBox::shown()[0].text.startsWith("Row 5: the cost")) << MessageBox::shown()[0].text.toStdString();

    MessageBox::clearScript();
    // A file that does not exist gives one message and no exception.
    w->populateFromFile(QDir(folder()).filePath("missing.costing"));
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown()[0].text.contains("could not be read"));
}

TEST_P(CallCostingsWindowDb, AddDeleteAndCreateNew)
{
    Form17* w = window();
    // Both boxes keep their text after the refused Add.
    addRow(w, "0900", ""); // an empty box: nothing added, both kept
    EXPECT_EQ(list(w)->topLevelItemCount(), 2);
    EXPECT_EQ(child<QLineEdit>(w, "Text2")->text(), "0900");
    // With no current item, Command6 removes nothing.
    QTest::mouseClick(child(w, "Command6"), Qt::LeftButton); // nothing selected
    EXPECT_EQ(list(w)->topLevelItemCount(), 2);
    list(w)->setCurrentItem(list(w)->topLevelItem(0));
    QTest::mouseClick(child(w, "Command6"), Qt::LeftButton);
    EXPECT_EQ(listed(w), QStringList({"0771=3.00"}));
    // Command4 empties the list, sets Text1 to "0.00" and checks Option2. The table is not
    // written.
    QTest::mouseClick(child(w, "Command4"), Qt::LeftButton);
    EXPECT_EQ(list(w)->topLevelItemCount(), 0);
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), "0.00");
    EXPECT_TRUE(child<QRadioButton>(w, "Option2")->isChecked());
}

TEST_P(CallCostingsWindowDb, ClosingReturnsToTheOptionsWindowWithoutSaving)
{
    const QList<QStringList> before = tariffRows();
    Form17* w = window();
    addRow(w, "0900", "1.00");
    QTest::mouseClick(child(w, "Command1"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form17"));
    EXPECT_EQ(tariffRows(), before);
}

// Each test is instantiated once per server type in TestDatabase::ServerTypes.
INSTANTIATE_TEST_SUITE_P(Servers, CallCostingsWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
