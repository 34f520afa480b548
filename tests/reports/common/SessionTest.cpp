/*
 * Tests the session helpers: Rights parsing, logIn, twips-to-pixels conversion, account-name
 * casing and the SQL word check.
 */
#include "reports/common/Session.h"
#include "reports/common/Twips.h"

#include <gtest/gtest.h>

using namespace Reports;

// The session's rights and the window grid's units.
namespace {

TEST(Rights, GrantedOnlyWhereTheCharacterIsOne)
{
    const struct {
        const char* text;
        const char* granted; // positions 0 to 7, "1" where HasRight is true
    } cases[] = {
        {"", "00000000"},
        {"1", "01000000"},
        {"0101", "00101000"},
        {"1x1 1Y11", "01010101"}, // anything but "1" is not granted
        {"111111", "01111110"},   // past the end is not granted
        {"1111111", "01111111"},
    };
    for (const auto& c : cases) {
        // Position p reads the character at index p - 1, so position 0 is never granted. For
        // example, "0101" grants positions 2 and 4.
        const Rights rights{QString(c.text)};
        QString granted;
        for (int p = 0; p < 8; ++p)
            granted += rights.HasRight(p) ? '1' : '0';
        EXPECT_EQ(granted, c.granted) << c.text;
    }
    const Rights full{QString(42, '1')};
    EXPECT_TRUE(full.HasRight(42));
    EXPECT_FALSE(full.HasRight(43));
    EXPECT_FALSE(full.HasRight(-1));
}

TEST(Session, LoginSetsUserAndRightsAndTheMainMenu)
{
    Session session;
    session.UseStatsMainForm = true;
    session.Currency = "$";
    session.logIn("Administrator", Rights("10"));
    EXPECT_EQ(session.LoggedInUser, "Administrator");
    EXPECT_TRUE(session.AccessRights.HasRight(1));
    EXPECT_FALSE(session.AccessRights.HasRight(2));
    // logIn resets UseStatsMainForm to false but keeps other start-up preferences.
    EXPECT_FALSE(session.UseStatsMainForm);
    EXPECT_EQ(session.Currency, "$"); // the start-up's preferences stay
}

TEST(Twips, FifteenToThePixelRounded)
{
    const struct {
        int twips;
        int pixels;
    } cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {900, 60}, {1000, 67}, {1440, 96}, {5330, 355}, {8745, 583}};
    for (const auto& c : cases)
        EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips;
}

TEST(AccountNames, AccountNameAndSqlWords)
{
    // Capitalises the first letter and lowers the rest, so "JOHN SMITH" becomes "John smith".
    EXPECT_EQ(accountName("aDMINISTRATOR"), "Administrator");
    EXPECT_EQ(accountName("JOHN SMITH"), "John smith");
    EXPECT_EQ(accountName(""), "");
    // The words match regardless of case and even inside other words, but not when a space splits
    // them.
    for (const char* text : {"Selectra", "xinsertx", "Delete", "a drop", "upDATE"})
        EXPECT_TRUE(containsSqlWord(text)) << text;
    for (const char* text : {"Administrator", "sel ect", "dro p"})
        EXPECT_FALSE(containsSqlWord(text)) << text;
}

} // namespace
