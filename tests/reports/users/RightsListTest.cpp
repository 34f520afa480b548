/*
 * Checks the rights checklist helpers. FillRightsList puts 42 unticked captions into a list in
 * position order. ApplyRightsString ticks items from a string of characters. ReadRightsString
 * turns the ticks back into a 42-character string of '0' and '1'.
 */
#include "reports/users/RightsList.h"

#include <QListWidget>
#include <gtest/gtest.h>

using namespace Reports;

namespace {

TEST(RightsList, FortyTwoCaptionsInPositionOrder)
{
    QListWidget list;
    FillRightsList(&list);
    ASSERT_EQ(list.count(), 42);
    EXPECT_EQ(list.item(0)->text(), "Main Menu > Preset Reports");
    EXPECT_EQ(list.item(31)->text(), "Options > Groups");
    EXPECT_EQ(list.item(41)->text(), "Special > Permissions");
    // A freshly filled list reads back as 42 zeros, so no right starts granted.
    EXPECT_EQ(ReadRightsString(&list), QString(42, '0'));
}

// Short strings read as denied past their end; what is read back always has 42 characters.
TEST(RightsList, ApplyAndReadRoundTrip)
{
    struct Case {
        QString applied;
        QString read;
    };
    const QString full = QStringLiteral("101100000000000111110000000001000100000001");
    // Any character other than '1' leaves its item unticked, so "1x2 1" reads back as "10001".
    // Characters past position 42 are dropped, so 50 ones read back as 42.
    const Case cases[] = {
        {full, full},
        {QStringLiteral("1101001"), QStringLiteral("1101001") + QString(35, '0')},
        {QString(), QString(42, '0')},
        {QString(50, '1'), QString(42, '1')},
        {QStringLiteral("1x2 1"), QStringLiteral("10001") + QString(37, '0')},
    };
    for (const Case& c : cases) {
        QListWidget list;
        FillRightsList(&list);
        ApplyRightsString(&list, c.applied);
        EXPECT_EQ(ReadRightsString(&list), c.read) << c.applied.toStdString();
    }
}

TEST(RightsList, ApplyKeepsItemsAlreadyTicked)
{
    QListWidget list;
    FillRightsList(&list);
    // Apply only ticks. After "1" and then "01", the list reads "110", so a '0' never clears an
    // earlier tick.
    ApplyRightsString(&list, QStringLiteral("1"));
    ApplyRightsString(&list, QStringLiteral("01"));
    EXPECT_EQ(ReadRightsString(&list).left(3), "110");
}

} // namespace
