#include "shared/RawLine.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* data;
    const char* cut;
};

class LayoutLine : public ::testing::TestWithParam<Case> {};

// The line whose characters a layout's positions count.
TEST_P(LayoutLine, LosesItsLineEndThenItsMarks)
{
    EXPECT_EQ(RawLine::asLayoutCutsIt(QString::fromLatin1(GetParam().data)), QString::fromLatin1(GetParam().cut));
}

INSTANTIATE_TEST_SUITE_P(Lines, LayoutLine,
                         ::testing::Values(Case{"", ""}, Case{"abc", "abc"}, Case{"abc\r\n", "abc"},
                                           Case{"abc\r\r\n\n", "abc"}, Case{"a#b?c#\r\n", "abc"},
                                           Case{"  12 \r\n", "  12 "}, Case{"a\rb\n", "a\rb"},
                                           Case{"x\r#", "x\r"}, Case{"#?\r\n", ""}));

TEST(RawLine, LineEndsIncludeNul)
{
    EXPECT_EQ(RawLine::withoutLineEnd(QString("ab") + QChar(0) + "\r\n" + QChar(0)), "ab");
}

} // namespace
