#include "shared/RawLine.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* data;
    const char* cut;
};

class LayoutLine : public ::testing::TestWithParam<Case> { };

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

namespace {

// The one line-end rule that the collector's framer cuts bytes at and the
// processor and the monitor strip stored rows by.
TEST(RawLine, LineEndsAreLfCrAndNulAlone)
{
    for (const char c : {'\n', '\r', '\0'}) {
        EXPECT_TRUE(RawLine::isLineEnd(c)) << int(c);
        EXPECT_TRUE(RawLine::isLineEnd(QChar(char16_t(c)))) << int(c);
    }
    for (const char c : {' ', '\t', '\f', '\v', 'a', '#', '\x85', '\x8D', '\xFF'}) {
        EXPECT_FALSE(RawLine::isLineEnd(c)) << int(c);
        EXPECT_FALSE(RawLine::isLineEnd(QChar(char16_t(static_cast<unsigned char>(c))))) << int(c);
    }
    // A character whose low byte is a line end is none.
    EXPECT_FALSE(RawLine::isLineEnd(QChar(0x010A)));
    EXPECT_FALSE(RawLine::isLineEnd(QChar(0x2028)));
}

struct EndCase {
    QString text;
    QString withoutEnd;  // trailing line ends dropped
    QString withoutEnds; // every line end dropped
};

TEST(RawLine, LineEndsDroppedFromTheEndOrEverywhere)
{
    const QChar nul(0);
    const EndCase cases[] = {
        {"", "", ""},
        {"abc", "abc", "abc"},
        {"abc\n", "abc", "abc"},
        {"abc\r\n", "abc", "abc"},
        {"abc\r", "abc", "abc"},
        {QString("abc") + nul, "abc", "abc"},
        {QString("abc\r\r\n") + nul + nul, "abc", "abc"},
        {"  12  \r\n", "  12  ", "  12  "}, // blanks stay, at either end
        {"\r\n", "", ""},
        {QString(nul) + "\n", "", ""},
        {"a\rb\nc\r\n", "a\rb\nc", "abc"},
        {QString("a") + nul + "b\t\r\n", QString("a") + nul + "b\t", "ab\t"},
    };
    for (const EndCase& c : cases) {
        EXPECT_EQ(RawLine::withoutLineEnd(c.text), c.withoutEnd) << c.text.toUtf8().toHex().constData();
        EXPECT_EQ(RawLine::withoutLineEnds(c.text), c.withoutEnds) << c.text.toUtf8().toHex().constData();
    }
}

} // namespace
