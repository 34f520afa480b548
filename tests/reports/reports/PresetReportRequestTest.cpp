/*
 * Tests PresetDefinition::read against .ovt files written into a temporary folder, the validate
 * checks on the filter boxes, the conversion of settings into a ReportStyle, and effectiveBoxes.
 * read is given the folder and the bare report name and still finds files whose prefix and
 * extension differ in case. Validation rows state which boxes the definition offers and the first
 * check expected to fail, or none.
 */
#include "reports/reports/PresetReportRequest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// Definitions as the run reads them, the checks before a run, the style.
namespace {

// An ASSERT failure here returns only from this helper; the file is closed when QFile goes out of
// scope, before the caller reads it.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(PresetDefinitionRead, SwitchesBoxesAndLimits)
{
    QTemporaryDir folder;
    // Saved as "std_Mixed Case.OVT" with CRLF line ends but read, and listed by catalogue, as
    // "Mixed Case".
    writeFile(folder.filePath("std_Mixed Case.OVT"),
              "[Data]\r\nDate=true\r\nTime=1\r\nName=yes\r\nDestNum=maybe\r\nOrigNum=False\r\nSum=True\r\n"
              "[Options]\r\nExtension=TRUE\r\nAccount=1\r\nSite=x\r\nCost=0\r\nHours=-2\r\nTitle=Calls\r\n"
              "Sum=DestNumC\r\nWhere=ORDER BY Date\r\nTop=70000\r\n");
    QString error;
    const auto d = PresetDefinition::read(folder.path(), "Mixed Case", &error);
    ASSERT_TRUE(d) << error.toStdString();
    EXPECT_TRUE(d->flags.Date);
    EXPECT_TRUE(d->flags.Time);  // a number reads as a truth value
    EXPECT_FALSE(d->flags.Name); // "yes" does not: False
    EXPECT_FALSE(d->flags.DestNum);
    EXPECT_TRUE(d->destNumTest); // ...but lets the query's extension test pass
    EXPECT_FALSE(d->origNumTest);
    EXPECT_FALSE(d->flags.Cost);
    EXPECT_TRUE(d->flags.Hours);
    EXPECT_TRUE(d->offersExtension);
    EXPECT_FALSE(d->offersAccount); // "1" is True for the run but offers no box
    EXPECT_TRUE(d->accountFilter);
    // "x" is no truth value, so the site filter stays off.
    EXPECT_FALSE(d->siteFilter);
    // True because both the Sum switch and a Sum of DestNumC are set.
    EXPECT_TRUE(d->countsByNumber());
    EXPECT_EQ(d->title, "Calls");
    EXPECT_EQ(d->where, "ORDER BY Date");
    EXPECT_EQ(d->top, 0); // outside 16 bits: every record
    EXPECT_EQ(PresetDefinition::catalogue(folder.path()), QStringList{"Mixed Case"});

    // A missing definition gives no value and an error that names the report.
    EXPECT_FALSE(PresetDefinition::read(folder.path(), "Missing", &error));
    EXPECT_TRUE(error.contains("Missing"));
}

TEST(PresetDefinitionRead, TopAndTruthValues)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("STD_A.ovt"), "[Options]\nTop=-3\n");
    // A negative Top is kept as written, while text that is not a number gives 0 below.
    EXPECT_EQ(PresetDefinition::read(folder.path(), "A", nullptr)->top, -3);
    writeFile(folder.filePath("STD_B.ovt"), "[Options]\nTop=abc\n");
    EXPECT_EQ(PresetDefinition::read(folder.path(), "B", nullptr)->top, 0);
    EXPECT_EQ(truthValue("fALSE"), false);
    EXPECT_EQ(truthValue("2"), true);
    // Words are compared in any case, any non-zero number is true, and empty text has no truth
    // value at all.
    EXPECT_EQ(truthValue(""), std::nullopt);
}

// extension, account and date say which boxes the definition offers; failure is the first check
// expected to fail, or none.
struct ValidationCase {
    const char* name;
    bool extension, account, date;
    FilterBoxes boxes;
    std::optional<ValidationFailure::Check> failure;
};

FilterBoxes filled(QString extension, QString account, QString start = {}, QString end = {})
{
    FilterBoxes b;
    b.extension = extension;
    b.account = account;
    b.startDate = start;
    b.endDate = end;
    return b;
}

class Validation : public ::testing::TestWithParam<ValidationCase> { };

TEST_P(Validation, FirstFailedCheck)
{
    const ValidationCase& c = GetParam();
    PresetReportRequest request;
    // Only the three offer switches are set; every other definition field keeps its default.
    request.definition.emplace();
    request.definition->offersExtension = c.extension;
    request.definition->offersAccount = c.account;
    request.definition->offersDate = c.date;
    request.boxes = c.boxes;
    const std::optional<ValidationFailure> failure = validate(request);
    // Asserted first so the check is compared only when both sides hold one.
    ASSERT_EQ(failure.has_value(), c.failure.has_value());
    if (failure) {
        EXPECT_EQ(failure->check, *c.failure);
    }
}

using Check = ValidationFailure::Check;
// Rows show the order extension, account, then dates. Spaces around " 201 " are ignored, "-1.5"
// and "1e3" count as numbers, and a blank account fails as not numeric rather than empty. Dates
// are day/month/year with one or two digits: 31/02 and a year-first date fail, 29/02/2024 passes,
// the same day twice passes, a range needs both dates, and unoffered boxes are never checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, Validation,
    ::testing::Values(ValidationCase{"ExtensionEmpty", true, true, false, filled("", ""), Check::ExtensionEmpty},
                      ValidationCase{"ExtensionNotNumeric", true, false, false, filled("12a", ""),
                                     Check::ExtensionNotNumeric},
                      ValidationCase{"ExtensionNumeric", true, false, false, filled(" 201 ", ""), std::nullopt},
                      ValidationCase{"NumberForms", true, true, false, filled("-1.5", "1e3"), std::nullopt},
                      ValidationCase{"AccountBlank", false, true, false, filled("", " "), Check::AccountNotNumeric},
                      ValidationCase{"AccountEmpty", false, true, false, filled("x", ""), Check::AccountEmpty},
                      ValidationCase{"BoxesNotOffered", false, false, false, filled("x", "y", "z"), std::nullopt},
                      ValidationCase{"DatesAfterTheBoxes", true, false, true, filled("", "", "x"),
                                     Check::ExtensionEmpty},
                      ValidationCase{"StartDateFirst", false, false, true, filled("", "", "31/02/2024", "x"),
                                     Check::StartDateInvalid},
                      ValidationCase{"EndDate", false, false, true, filled("", "", "1/2/2024", "2024-02-01"),
                                     Check::EndDateInvalid},
                      ValidationCase{"DayMonthYear", false, false, true, filled("", "", "1/2/2024", "29/02/2024"),
                                     std::nullopt},
                      ValidationCase{"EndBeforeStart", false, false, true, filled("", "", "2/3/2024", "01/03/2024"),
                                     Check::EndBeforeStart},
                      ValidationCase{"EndBeforeStartAYearBack", false, false, true,
                                     filled("", "", "01/01/2024", "31/12/2023"), Check::EndBeforeStart},
                      ValidationCase{"OneDay", false, false, true, filled("", "", "01/03/2024", "1/3/2024"),
                                     std::nullopt},
                      ValidationCase{"EndAloneOrStartAlone", false, false, true, filled("", "", "", "01/03/2024"),
                                     std::nullopt},
                      ValidationCase{"RangeNotOffered", false, false, false, filled("", "", "2/3/2024", "1/3/2024"),
                                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportStyleTest, ColoursAndAlignment)
{
    // Passed by reference to each call, so the empty case below uses an array no call has touched.
    std::array<QString, 3> parts;
    // Nine digits read as three decimal triples, each written in hex: 002, 001, 118 give 02, 01,
    // 76; 300 gives 12C, so the third result has seven digits.
    EXPECT_EQ(ColourToHtml("002001118", parts), "#020176");
    EXPECT_EQ(ColourToHtml("254254170", parts), "#FEFEAA");
    EXPECT_EQ(ColourToHtml("300255255", parts), "#12CFFFF");
    std::array<QString, 3> fresh;
    EXPECT_EQ(ColourToHtml("", fresh), "#000");
    ReportSettings settings;
    settings.V1Reports = "1";
    // 180, 003, 000 give B4, 03, 00.
    settings.rptTC = "180003000";
    settings.ReportAlign = "l";
    const ReportStyle style = ReportStyle::from(settings);
    EXPECT_EQ(style.titleBarColour, "#B40300");
    EXPECT_EQ(style.headerColour, "#B40300"); // never written: the title bar's colour again
    EXPECT_EQ(style.rowAlign, "Left");
    // An unknown alignment falls back to Center, and V1Reports "2" turns colouring off.
    settings.ReportAlign = "X";
    settings.V1Reports = "2";
    EXPECT_EQ(ReportStyle::from(settings).rowAlign, "Center");
    EXPECT_FALSE(ReportStyle::from(settings).coloured);
}

TEST(EffectiveBoxes, WhatTheDefinitionDoesNotOfferIsEmpty)
{
    PresetReportRequest request;
    request.definition.emplace();
    // Only the site box is offered, so the others must come back cleared.
    request.definition->offersSite = true;
    request.boxes = filled("2001", "1234", "1/1/2024");
    request.boxes.site = "003";
    request.boxes.group = "Sales";
    const FilterBoxes used = request.effectiveBoxes();
    EXPECT_EQ(used.extension, "");
    EXPECT_EQ(used.account, "");
    EXPECT_EQ(used.startDate, "");
    EXPECT_EQ(used.site, "003");
    // The group is reset to "ALL" rather than emptied, even though "Sales" was typed.
    EXPECT_EQ(used.group, "ALL");
}

} // namespace
