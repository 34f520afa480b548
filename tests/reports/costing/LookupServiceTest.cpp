/*
 * Exercises LookupService with no database: fromRows builds a service straight from in-memory
 * LookupRow lists per table. The tests cover duration parsing, rate parsing, pence arithmetic,
 * money formatting, rate selection by prefix, exact lookups and use from two threads. Rates are
 * Rate values whose scaled field counts ten-thousandths of a penny, so 1.50 is 15000, and pence
 * multiplies billing units by that and rounds half to even. Most tests are tables of cases with
 * the input printed on failure.
 */
#include "reports/costing/LookupService.h"

#include <QString>
#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace Reports;

// The in-memory lookups and the money arithmetic of costing, without a
// database: tables of cases.
namespace {

// Converts a Latin-1 literal so the case tables can hold plain C strings.
std::optional<qint64> units(const char* duration, BillingUnit unit)
{
    return LookupService::billingUnits(QString::fromLatin1(duration), unit);
}

TEST(BillingUnits, PerMinuteAndPerSecond)
{
    struct Case {
        const char* duration;
        std::optional<qint64> perMinute;
        std::optional<qint64> perSecond;
    };
    // Durations must be HH:MM:SS with exactly two digits per part; trailing blanks pass, while
    // leading blanks, other separators, letters or three-digit hours give no value. Per minute
    // rounds a part minute up, so 01:02:03, which is 62 minutes and 3 seconds, bills 63; per
    // second it is 3600 + 120 + 3 = 3723.
    const Case cases[] = {
        {"01:02:03", 63, 3723},
        {"00:05:00", 5, 300},
        {"00:00:01", 1, 1},
        {"00:00:00", 0, 0},
        {"99:59:59", 99 * 60 + 59 + 1, 99 * 3600 + 59 * 60 + 59},
        {"00:01:00  ", 1, 60}, // trailing blanks of a padded column
        {"", std::nullopt, std::nullopt},
        {"1:02:03", std::nullopt, std::nullopt},
        {"01-02-03", std::nullopt, std::nullopt},
        {"01:0a:03", std::nullopt, std::nullopt},
        {"001:02:03", std::nullopt, std::nullopt},
        {" 01:02:03", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units(c.duration, BillingUnit::PerMinute), c.perMinute) << c.duration;
        EXPECT_EQ(units(c.duration, BillingUnit::PerSecond), c.perSecond) << c.duration;
    }
}

TEST(Rates, ParseAsDecimalsToFourPlaces)
{
    struct Case {
        const char* text;
        std::optional<qint64> scaled; // ten-thousandths of a penny
    };
    // Rates keep four decimal places and round the fifth half to even: 1.23455 sits halfway
    // between 12345 and 12346 and goes to the even 12346, while 1.23445 goes to 12344, and any
    // further digit, as in 1.234451, breaks the tie upward. Surrounding blanks pass, but signs,
    // commas, exponents, a lone dot or a huge value give no rate.
    const Case cases[] = {
        {"1.5", 15000}, // 1.50p, not 1p
        {"12", 120000},
        {"0.50", 5000},
        {"1.2345", 12345},
        {"1.23455", 12346},  // half to even: up to the even 6
        {"1.23445", 12344},  // half to even: stays on the even 4
        {"1.234451", 12345}, // more than half
        {"99999.99", 999999900},
        {".25", 2500},
        {"2.", 20000},
        {" 2.00 ", 20000},
        {"0", 0},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-1.5", std::nullopt},
        {"1,50", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e3", std::nullopt},
        {"99999999999999", std::nullopt}, // beyond any tariff
    };
    for (const Case& c : cases) {
        const std::optional<Rate> rate = Rate::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(rate.has_value(), c.scaled.has_value()) << c.text;
        if (rate) {
            EXPECT_EQ(rate->scaled, *c.scaled) << c.text;
        }
    }
    // orZero turns an unparsable rate into 0 instead of no value.
    EXPECT_EQ(Rate::orZero(u"abc").scaled, 0);
}

TEST(Pence, UnitsTimesRateRoundHalfToEven)
{
    struct Case {
        qint64 units;
        const char* rate;
        qint64 pence;
    };
    // Units times rate, rounded half to even: 3 at 1.50 is 4.5 and goes to 4, while 5 at 1.50 is
    // 7.5 and goes to 8. Products past 32 bits stay exact, and one past the qint64 maximum is
    // clipped to it rather than wrapping.
    const Case cases[] = {
        {3, "1.50", 4},  // 4.5
        {5, "1.50", 8},  // 7.5
        {7, "1.50", 10}, // 10.5
        {1, "0.50", 0},  // 0.5
        {3, "0.50", 2},  // 1.5
        {5, "0.50", 2},  // 2.5
        {600, "1.99", 1194},
        {1, "1.2345", 1},
        {4, "1.2345", 5}, // 4.938
        {0, "5.00", 0},
        {36000, "99999.99", 3'599'999'640},                                                       // past 32 bits, exact
        {359999, "99999.99", 35'999'896'400},                                                     // 35,999,896,400.01
        {std::numeric_limits<qint64>::max() / 2 + 1, "2.00", std::numeric_limits<qint64>::max()}, // clipped
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupService::pence(c.units, *Rate::parse(QString::fromLatin1(c.rate))), c.pence)
            << c.units << " x " << c.rate;
}

TEST(FormatPence, PoundsWithGroupedThousands)
{
    // Pence become pounds with two decimals and a comma every three digits of the pound part, so
    // 123456 is 1,234.56.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0.00"},
        {4, "0.04"},
        {42, "0.42"},
        {123, "1.23"},
        {1234, "12.34"},
        {99999, "999.99"},
        {100000, "1,000.00"},
        {123456, "1,234.56"},
        {1234567, "12,345.67"},
        {123456789012, "1,234,567,890.12"},
    };
    for (const auto& [pence, text] : cases)
        EXPECT_EQ(LookupService::FormatPence(pence), QString::fromLatin1(text)) << pence;
}

// Builds a service holding only a Costs table.
std::shared_ptr<const LookupService> tariff(const QList<LookupRow>& rows)
{
    return LookupService::fromRows({{LookupTable::Costs, rows}});
}

// A call's rate: the longest Number that begins the number, else Default.
TEST(RateSelection, LongestPrefixElseDefault)
{
    struct Case {
        QList<LookupRow> rates;
        const char* number;
        qint64 penceForTenUnits;
    };
    // Tariffs shared by several cases below, each ending in a Default row at 1.00.
    const QList<LookupRow> r0800 = {{"0800", "2.00"}, {"Default", "1.00"}};
    const QList<LookupRow> r08001 = {{"08001", "3.00"}, {"08002", "4.00"}, {"Default", "1.00"}};
    const QList<LookupRow> r0771 = {{"0771", "5.00"}, {"0772", "6.00"}, {"Default", "1.00"}};
    // Each case prices ten units, so the pence are ten times the chosen rate. The longest stored
    // code that begins the number wins: with 0, 01 and 012, the number 0129 takes 1.30 for 13
    // pence. % and _ are plain characters, trailing blanks on a code are ignored, and the first
    // row wins among equal codes or among Default rows that differ in case and blanks. An empty
    // Cost falls back to Default, but an unparsable Cost, or a missing or unparsable Default,
    // gives 0.
    const Case cases[] = {
        // Kept from before.
        {r0800, "08001234", 20},
        {r0800, "0800", 20},
        {r0800, "080", 10},
        {r0771, "0771234567", 50},
        {r0800, "", 10},
        // Changed: the longest prefix, not the one left at the shortest search.
        {r08001, "08001", 30},
        {r08001, "080012", 30},
        {{{"01239", "7.00"}, {"0800", "2.00"}, {"Default", "1.00"}}, "0123456", 10},
        {{{"01", "4.00"}, {"Default", "1.00"}}, "0123", 40}, // two characters count
        {{{"999", "9.00"}, {"Default", "1.00"}}, "999", 90}, // a short number equal to its rate
        {{{"0", "1.10"}, {"01", "1.20"}, {"012", "1.30"}, {"Default", "1.00"}}, "0129", 13},
        // Ordinary characters, case and blanks.
        {{{"08%", "5.00"}, {"Default", "1.00"}}, "08123", 10},
        {{{"0_", "5.00"}, {"Default", "1.00"}}, "01123", 10},
        {{{"08%", "5.00"}, {"Default", "1.00"}}, "08%123", 50},
        {{{"0800  ", "2.00"}, {"Default", "1.00"}}, "08001", 20},
        {{{"0800", "2.00"}, {"0800", "9.00"}, {"Default", "1.00"}}, "08001", 20},    // first row of a code
        {{{"0800", "2.00"}, {"DEFAULT ", "1.50"}, {"Default", "3.00"}}, "0900", 15}, // first Default row
        // The selected row's empty Cost takes the full Default rate.
        {{{"0800", ""}, {"Default", "1.50"}}, "08001", 15},
        {{{"0800", "abc"}, {"Default", "1.50"}}, "08001", 0},
        // No Default row: 0.
        {{{"0800", "2.00"}}, "0900", 0},
        {{{"0800", "2.00"}, {"Default", "abc"}}, "0900", 0},
    };
    for (const Case& c : cases) {
        const auto lookups = tariff(c.rates);
        EXPECT_EQ(LookupService::pence(10, lookups->rateFor(QString::fromLatin1(c.number))), c.penceForTenUnits)
            << c.number;
    }
}

TEST(RateSelection, TheDefaultRowIsNoPrefix)
{
    // 07712 takes the longer 0771 at 5.00 over 07 at 6.00; the number Default prices at 1.00, just
    // as the unmatched 0900 does.
    const auto lookups = tariff({{"0771", "5.00"}, {"07", "6.00"}, {"Default", "1.00"}});
    EXPECT_EQ(LookupService::pence(10, lookups->rateFor(u"07712")), 50);
    EXPECT_EQ(LookupService::pence(10, lookups->rateFor(u"0781")), 60);
    EXPECT_EQ(LookupService::pence(10, lookups->rateFor(u"Default")), 10);
    EXPECT_EQ(LookupService::pence(10, lookups->rateFor(u"0900")), 10);
    EXPECT_TRUE(lookups->hasDefaultRow());
    // 1.00 in ten-thousandths of a penny is 10000.
    EXPECT_EQ(lookups->defaultRate().scaled, 10000);
}

TEST(ComputeCallCost, DurationTimesRate)
{
    const auto lookups = tariff({{"0800", "2.00"}, {"Default", "1.50"}});
    // 01:02:03 bills 63 minutes at 2.00, 126 pence, or 3723 seconds, 7446 pence; 3 seconds at
    // Default 1.50 is 4.5, rounded to the even 4; a duration that cannot be parsed costs 0.
    EXPECT_EQ(lookups->ComputeCallCost(u"01:02:03", u"08001234", BillingUnit::PerMinute), 126);
    EXPECT_EQ(lookups->ComputeCallCost(u"01:02:03", u"08001234", BillingUnit::PerSecond), 7446);
    EXPECT_EQ(lookups->ComputeCallCost(u"00:00:03", u"0900", BillingUnit::PerSecond), 4);
    EXPECT_EQ(lookups->ComputeCallCost(u"10:00:00", u"0900", BillingUnit::PerMinute), 900);
    EXPECT_EQ(lookups->ComputeCallCost(u"nonsense", u"0900", BillingUnit::PerMinute), 0);
}

TEST(ProviderPrefixes, MinimumCodeLength)
{
    // Overlapping codes of different lengths test the longest match in two tables.
    const auto lookups = LookupService::fromRows(
        {{LookupTable::AreaProviders, {{"1", "One"}, {"12", "Twelve"}, {"121", "Long"}}},
         {LookupTable::IntCodes, {{"44", "GBR"}, {"441", "GBR Islands"}, {"1", "USA/CAN"}, {"1242", "BHS"}}}});
    EXPECT_EQ(lookups->longestPrefix(LookupTable::AreaProviders, u"1299"), (LookupRow{"12", "Twelve"}));
    EXPECT_EQ(lookups->longestPrefix(LookupTable::AreaProviders, u"1999"), (LookupRow{"1", "One"}));
    // The last argument is a minimum code length: with 2, the one-character code 1 no longer
    // counts and nothing matches.
    EXPECT_EQ(lookups->longestPrefix(LookupTable::AreaProviders, u"1999", 2), std::nullopt);
    EXPECT_EQ(lookups->longestPrefix(LookupTable::IntCodes, u"4420123"), (LookupRow{"44", "GBR"}));
    EXPECT_EQ(lookups->longestPrefix(LookupTable::IntCodes, u"1212555"), (LookupRow{"1", "USA/CAN"}));
    EXPECT_EQ(lookups->longestPrefix(LookupTable::IntCodes, u"1242555"), (LookupRow{"1242", "BHS"}));
    // Asked again: the remembered answer.
    EXPECT_EQ(lookups->longestPrefix(LookupTable::IntCodes, u"1242555"), (LookupRow{"1242", "BHS"}));
    // A table that fromRows was not given answers with no row instead of failing, and hasTable
    // reports it absent.
    EXPECT_EQ(lookups->longestPrefix(LookupTable::CommProviders, u"1242555"), std::nullopt); // not loaded
    EXPECT_FALSE(lookups->hasTable(LookupTable::CommProviders));
}

TEST(ProviderPrefixes, AnswersStayRightOverALongReport)
{
    // A report of millions of calls meets ever new numbers, in both cases
    // of letters and with trailing blanks; every answer stays right.
    const auto lookups =
        LookupService::fromRows({{LookupTable::IntCodes, {{"44", "GBR"}, {"1", "USA/CAN"}, {"Ab", "Letters"}}}});
    // 200000 distinct numbers for each of two lookups; each must still get the right row, whatever
    // the service keeps from earlier answers.
    for (qint64 n = 0; n < 200000; ++n) {
        const QString number = QStringLiteral("44%1").arg(n, 9, 10, QChar('0'));
        ASSERT_EQ(lookups->longestPrefix(LookupTable::IntCodes, number), (LookupRow{"44", "GBR"}));
        // aB with a trailing blank matches the stored Ab, so case and trailing blanks on the asked
        // number are ignored too.
        ASSERT_EQ(lookups->longestPrefix(LookupTable::IntCodes, QStringLiteral("aB%1 ").arg(n)),
                  (LookupRow{"Ab", "Letters"}));
    }
    EXPECT_EQ(lookups->longestPrefix(LookupTable::IntCodes, u"1800555"), (LookupRow{"1", "USA/CAN"}));
}

TEST(ExactAnswers, FirstRowIgnoringCaseAndTrailingBlanks)
{
    const auto lookups = LookupService::fromRows({
        {LookupTable::Extensions, {{"2001", "Reception"}, {"2001 ", "Second"}, {"T01", "Trunk one"}}},
        {LookupTable::AddressBook, {{"01234567", "Bank"}, {"abc", ""}}},
        {LookupTable::AreaProviders, {{"0113", "Leeds"}, {"0114", "Sheffield"}}},
        {LookupTable::CostCount, {{"17", "1.20"}, {"17", "9.99"}, {"18", "0.00"}}},
    });
    struct Case {
        LookupTable table;
        const char16_t* key;
        std::optional<QString> value;
    };
    // exact ignores case and trailing blanks but not leading ones, needs the whole key rather than
    // a prefix, answers with the first row of a repeated key, and can return an empty value, which
    // differs from no answer.
    const Case cases[] = {
        {LookupTable::Extensions, u"2001", "Reception"},
        {LookupTable::Extensions, u"2001   ", "Reception"},
        {LookupTable::Extensions, u"t01", "Trunk one"},
        {LookupTable::Extensions, u" 2001", std::nullopt}, // leading blanks count
        {LookupTable::Extensions, u"200", std::nullopt},   // exact, not prefix
        {LookupTable::Extensions, u"", std::nullopt},
        {LookupTable::AddressBook, u"01234567", "Bank"},
        {LookupTable::AddressBook, u"ABC", ""},
        {LookupTable::AddressBook, u"0123456", std::nullopt},
        {LookupTable::AreaProviders, u"0114", "Sheffield"},
        {LookupTable::CostCount, u"17", "1.20"},
        {LookupTable::CostCount, u"19", std::nullopt},
        {LookupTable::IntCodes, u"44", std::nullopt}, // not loaded
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookups->exact(c.table, c.key), c.value) << QString::fromUtf16(c.key).toStdString();
    // The named helpers are expected to agree with exact on their own tables.
    EXPECT_EQ(lookups->SiteAreaName(LookupTable::AreaProviders, u"0113 "), QString("Leeds"));
    EXPECT_EQ(lookups->storedCost(u"18"), QString("0.00"));
    EXPECT_EQ(lookups->extensionName(u"2001"), QString("Reception"));
    EXPECT_EQ(lookups->addressBookName(u"01234567"), QString("Bank"));
    EXPECT_EQ(lookups->providerByCode(LookupTable::AreaProviders, u"0113"), QString("Leeds"));
}

// A worker and a window ask at the same time: the answers stay right.
TEST(SharedLookups, AnswerFromTwoThreads)
{
    QList<LookupRow> rows;
    // Codes 100000 to 100999 carry rate i.00, so code 100000 + i must give a scaled rate of i
    // times 10000.
    for (int i = 0; i < 1000; ++i)
        rows.append({QString::number(100000 + i), QStringLiteral("%1.00").arg(i)});
    const auto lookups = tariff(rows);
    // Each number has 77 appended, so answers come by longest prefix rather than exact match; the
    // lambda returns false at the first wrong rate.
    auto ask = [&lookups] {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 1000; ++i)
                if (lookups->rateFor(QString::number(100000 + i) + "77").scaled != qint64(i) * 10000)
                    return false;
        return true;
    };
    bool workerRight = false;
    // Worker and main thread ask the same questions of one shared service at once; join comes
    // before workerRight is read.
    std::thread worker([&] { workerRight = ask(); });
    const bool windowRight = ask();
    worker.join();
    EXPECT_TRUE(workerRight);
    EXPECT_TRUE(windowRight);
}

} // namespace
