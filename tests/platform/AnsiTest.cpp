/*
 * Checks the single-byte code page conversion in Ansi. Each of the 256 bytes maps to one character
 * and back, and a character with no byte becomes '?' and clears ok. Dates and times use the fixed
 * forms dd/MM/yyyy and HH:mm:ss, and a date in another form parses as invalid. Also checks that
 * Clock can be fixed and reset.
 */
#include "platform/Ansi.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Ansi, EveryByteRoundTripsToOneCharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = Ansi::toUnicode(all);
    ASSERT_EQ(text.size(), 256);
    bool ok = false;
    EXPECT_EQ(Ansi::fromUnicode(text, &ok), all);
    EXPECT_TRUE(ok);
    QByteArray appended("x");
    // appendTo must give the same bytes as fromUnicode, added after what the array already holds.
    Ansi::appendTo(appended, text); // the report files' way
    EXPECT_EQ(appended, "x" + all);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(Ansi::code(text[b]), b) << "byte " << b;
}

TEST(Ansi, Windows1252CharactersAndUnmappable)
{
    struct Row {
        char16_t unicode;
        int byte;
    };
    // code answers -1 for a character with no byte. U+0081 still maps to 0x81, so every byte
    // round-trips.
    const Row rows[] = {
        {u'A', 0x41},
        {u'\u00A3', 0xA3} /* pound */,
        {u'\u20AC', 0x80} /* euro */,
        {u'\u2019', 0x92},
        {u'\u0178', 0x9F},
        {u'\u0081', 0x81},
        {u'\u00FF', 0xFF},
        {u'\u0100', -1},
        {u'\u4E2D', -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Ansi::code(QChar(r.unicode)), r.byte) << int(r.unicode);

    bool ok = true;
    // An unmappable character becomes '?' and ok is set false.
    EXPECT_EQ(Ansi::fromUnicode(QStringLiteral("a\u4E2Db"), &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok);
    QByteArray appended;
    Ansi::appendTo(appended, u"a\u4E2D\u20ACb");
    EXPECT_EQ(appended, QByteArray("a?\x80"
                                   "b"));
}

TEST(Ansi, FixedDateAndTimeForms)
{
    EXPECT_EQ(Ansi::shortDate(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(Ansi::timeText(QTime(9, 7, 45)), "09:07:45");
    EXPECT_EQ(Ansi::parseShortDate("31/12/2026"), QDate(2026, 12, 31));
    EXPECT_EQ(Ansi::parseTimeText("23:59:01"), QTime(23, 59, 1));
    EXPECT_FALSE(Ansi::parseShortDate("2026-12-31").isValid());
}

TEST(Clock, CanBeSetAndReset)
{
    const QDateTime moment(QDate(2026, 12, 31), QTime(23, 59));
    Clock::setFixed(moment);
    EXPECT_EQ(Clock::now(), moment);
    Clock::reset();
    // After reset the clock reads the real time again.
    EXPECT_NE(Clock::now(), moment);
}
