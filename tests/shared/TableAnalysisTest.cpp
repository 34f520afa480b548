#include "shared/TableAnalysis.h"

#include <gtest/gtest.h>

// Which writes the rule analyses for: at least 50 rows written, and at least
// a tenth of the rows the statistics count; a rewritten table's old rows
// count as written.
TEST(TableAnalysis, RuleAnalysesWhereATenthOfTheTableOrMoreWasWritten)
{
    const struct {
        qint64 written;
        bool rewritten;
        qint64 estimated;
        bool wanted;
    } cases[] = {
        {0, false, 0, false},
        {49, false, -1, false}, // a table never counted: the minimum still holds
        {50, false, -1, true},
        {50, false, 0, true},
        {1000, false, 10000, true}, // exactly a tenth
        {999, false, 10000, false},
        {100000, false, 1000000, true},
        {99999, false, 1000000, false},
        {0, true, 49, false},      // an emptied table of few rows
        {0, true, 1000, true},     // an emptied table: every row counted went
        {10, true, 1000000, true}, // a small table written over a large one
        {30, true, 20, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TableAnalysis::wanted({QStringLiteral("tblphonedata"), c.written, c.rewritten}, c.estimated), c.wanted)
            << c.written << (c.rewritten ? " rewritten" : "") << " over " << c.estimated;
}
