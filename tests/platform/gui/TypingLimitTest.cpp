/*
 * Tests TypingLimit, which caps how many characters can be typed into a line edit. A value set
 * through TypingLimit::show is always shown whole, even when it is longer than the cap. Also tests
 * showStarsForCharacters, which makes the box display one star per character while its text stays
 * as typed.
 */
#include "platform/gui/PasswordBox.h"
#include "platform/gui/TypingLimit.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

// A box's length limit bounds what is typed, never what is shown.
namespace {

TEST(TypingLimit, BoundsTypingButShowsAStoredValueWhole)
{
    QLineEdit box;
    TypingLimit::set(&box, 6);
    box.show();
    box.activateWindow();
    // The box is made the active window before typing, so the key clicks act as typed input.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));

    const struct {
        const char* why;
        const char* shown;
        const char* typed; // at the end of the text
        const char* after;
    } cases[] = {
        {"typing stops at the limit", "", "12345678", "123456"},
        {"a short value takes typing up to the limit", "12", "3456789", "123456"},
        {"a longer value is shown whole, typing adds nothing", "1234567890", "x", "1234567890"},
        {"emptied, the box takes the limit again", "", "abcdefgh", "abcdef"},
    };
    // Each case shows a value, moves to the end and types. For example "12" plus "3456789" stops
    // at "123456", six characters, and "1234567890" with "x" stays unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TypingLimit::show(&box, QString::fromLatin1(c.shown));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.shown));
        QTest::keyClick(&box, Qt::Key_End);
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.after));
    }

    // A longer value can be shortened, and cleared it is bounded again.
    TypingLimit::show(&box, QStringLiteral("1234567890"));
    // Deleting still works on a value above the limit: ten characters become nine.
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), "123456789");
    // Once cleared, typing is capped at six characters again.
    box.clear();
    QTest::keyClicks(&box, "abcdefgh");
    EXPECT_EQ(box.text(), "abcdef");
}

TEST(PasswordBox, ShowsAStarForEachCharacter)
{
    QLineEdit box;
    showStarsForCharacters(&box);
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QTest::keyClicks(&box, "s3cret!");
    EXPECT_EQ(box.text(), "s3cret!");
    // displayText shows seven stars while text() keeps the seven characters typed.
    EXPECT_EQ(box.displayText(), "*******");
}

} // namespace
