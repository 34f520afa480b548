#include "reports/common/ListSorting.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Reports;

namespace {

QStringList column(const QTreeWidget& list, int c)
{
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts << list.topLevelItem(i)->text(c);
    return texts;
}

// One direction for the whole list, reversed at every click whichever
// column is clicked; the text order is plain text ("10" before "9").
TEST(ListSorting, EveryHeaderClickReversesTheOneDirection)
{
    QTreeWidget list;
    list.setColumnCount(2);
    for (auto [name, number] : {std::pair{"bob", "9"}, {"ann", "10"}, {"cy", "2"}})
        list.addTopLevelItem(new QTreeWidgetItem({name, number}));
    sortOnHeaderClick(&list);

    emit list.header()->sectionClicked(0);
    EXPECT_EQ(column(list, 0), QStringList({"cy", "bob", "ann"}));
    emit list.header()->sectionClicked(0);
    EXPECT_EQ(column(list, 0), QStringList({"ann", "bob", "cy"}));
    emit list.header()->sectionClicked(1);
    EXPECT_EQ(column(list, 1), QStringList({"9", "2", "10"}));
}

} // namespace
