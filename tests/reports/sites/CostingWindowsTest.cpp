#include "reports/sites/Form17.h"
#include "reports/sites/Form19.h"
#include "support/ReportsWindows.h"

#include <QTreeWidget>

// The costing windows when the database cannot be read: each says so, opens
// with an empty list and closes normally.
namespace {

using CostingWindowsWithoutServer = NoServerWindowTest;

TEST_F(CostingWindowsWithoutServer, Form17OpensEmptyAndSaysWhy)
{
    Form17* w = show<Form17>();
    EXPECT_EQ(child<QTreeWidget>(w, "ListView1")->topLevelItemCount(), 0);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].title, "Orvane Reports");
    QTest::mouseClick(child(w, "Command1"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form17"));
}

TEST_F(CostingWindowsWithoutServer, Form19OpensEmptyAndSaysWhy)
{
    Form19* w = show<Form19>();
    EXPECT_EQ(child<QTreeWidget>(w, "ListView1")->topLevelItemCount(), 0);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    QTest::mouseClick(child(w, "Command1"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form19"));
}

} // namespace
