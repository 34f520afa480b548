/*
 * Checks that CoverPages::write produces the cover and backing HTML pages byte for byte like the
 * golden fixtures for each mix of switches, or writes no page where a case expects none. It also
 * checks that PresetReportRun::run refuses a request without a definition, and a runtime work
 * folder that is a symbolic link, when given the connection name "no connection". Last, it checks
 * how htmlEscaped and csvField escape text. Each golden case writes into its own temporary folder
 * and then compares both page files. When ORVANE_UPDATE_GOLDEN is set, the produced page is copied
 * to the fixture path before the comparison.
 */
#include "reports/reports/CoverPages.h"
#include "reports/reports/PresetReportRun.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// The cover and backing pages for each switch case, byte for byte, and the
// run's refusals before it touches the database.
namespace {

// An unreadable or missing file yields an empty array, so a missing golden fixture compares equal
// only to an empty produced page.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One parameter row: the test name, the cover switches, whether the registry colours are set, and
// the golden file names.
struct CoverCase {
    const char* name;
    CoverSettings settings;
    bool coloured;
    const char* cover; // golden file, or nullptr for no cover page
    // Golden file for the backing page, with the same nullptr convention as cover.
    const char* backing;
};

// Fills CoverSettings by position, so the ten arguments must follow the field order of
// CoverSettings; a swapped pair would silently move a switch.
CoverSettings settings(QString cover, QString title, QString text, QString logo, QString art, QString date,
                       QString time, QString backing, QString gen, QString note)
{
    return {cover, title, text, logo, art, date, time, backing, gen, note};
}

class CoverPagesGolden : public ::testing::TestWithParam<CoverCase> { };

TEST_P(CoverPagesGolden, FilesByteForByte)
{
    const CoverCase& c = GetParam();
    ReportPage page;
    // The ampersand and angle brackets in the name make the golden pages show the HTML escaping.
    page.reportName = "Calls & <Costs>";
    page.date = "08/03/2024";
    page.time = "14:07";
    page.version = "@VERSION@";
    page.picturePath = "/opt/orvane/Reports/Reports/Orvane.jpg";
    ReportSettings registry;
    // Only coloured cases fill these registry values; the others build ReportStyle from an empty
    // ReportSettings.
    if (c.coloured) {
        registry.V1Reports = "1";
        registry.rptTC = "002001118";
        registry.rptTBC = "162196091";
    }
    QTemporaryDir run;
    QString error;
    ASSERT_TRUE(CoverPages::write(run.path(), c.settings, page, ReportStyle::from(registry), &error))
        << error.toStdString();
    // Pairs each page file name with its expected golden file, so both pages are checked in one
    // loop.
    for (const auto& [file, golden] : {std::pair{CoverPages::CoverFile, c.cover}, {CoverPages::BackingFile, c.backing}}) {
        const QString path = QDir(run.path()).filePath(file);
        // A nullptr golden name means the page must not have been written at all.
        if (!golden) {
            EXPECT_FALSE(QFile::exists(path)) << file.toStdString();
            continue;
        }
        const QString goldenPath = QStringLiteral(ORVANE_FIXTURES "/presetreports/") + golden;
        if (qEnvironmentVariableIsSet("ORVANE_UPDATE_GOLDEN"))
            QFile::copy(path, goldenPath);
        // Compared as std::string so a mismatch prints both texts.
        EXPECT_EQ(contents(path).toStdString(), contents(goldenPath).toStdString()) << golden;
    }
}

// NeitherPage writes nothing because cover is "0" and backing is empty. OnlyExactOneIsOn shows
// that "True", "true" and "yes" do not count as on: the cover is skipped, and the backing page
// comes out bare although the generated and notes switches hold those values.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoverPagesGolden,
    ::testing::Values(
        CoverCase{"NeitherPage", settings("0", "1", "x", "1", "1", "1", "1", "", "1", "1"), true, nullptr, nullptr},
        CoverCase{"CoverOnlyDefaultTitle", settings("1", "0", "Ignored", "0", "0", "0", "0", "0", "1", "1"), false,
                  "cover-default-title.html", nullptr},
        CoverCase{"CoverCustomBlankTitle", settings("1", "1", " ", "0", "0", "1", "0", "0", "", ""), false,
                  "cover-blank-title.html", nullptr},
        CoverCase{"CoverEverything", settings("1", "1", "Board <Pack>", "1", "1", "1", "1", "0", "", ""), true,
                  "cover-everything.html", nullptr},
        CoverCase{"OnlyExactOneIsOn", settings("True", "1", "x", "1", "1", "1", "1", "1", "true", "yes"), false,
                  nullptr, "backing-bare.html"},
        CoverCase{"BackingNotesAndGenerated", settings("0", "", "", "", "", "", "", "1", "1", "1"), true, nullptr,
                  "backing-notes-generated.html"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PresetReportRunRefusals, NoDefinitionAndLinkedWorkFolder)
{
    // First refusal: no definition is set, so the outcome is NoDefinition and the request's own
    // definitionError is passed back unchanged.
    PresetReportRequest request;
    request.reportName = "Gone";
    request.definitionError = "The report definition of \"Gone\" cannot be found.";
    PresetReportResult result = PresetReportRun::run(request, "no connection");
    EXPECT_EQ(result.outcome, PresetReportResult::Outcome::NoDefinition);
    EXPECT_EQ(result.error, request.definitionError);

    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Makes XDG_RUNTIME_DIR/orvane a link to another temporary folder; the run must treat that
    // work folder as a file failure.
    ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(runtime.path()).filePath("orvane")));
    // A default definition clears the first refusal, so the run reaches the work folder check.
    request.definition.emplace();
    result = PresetReportRun::run(request, "no connection");
    EXPECT_EQ(result.outcome, PresetReportResult::Outcome::FileFailed);
    EXPECT_FALSE(result.error.isEmpty());
    // The link target stays empty, so nothing was written through the link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(ReportText, EscapingAndCsvFields)
{
    // &, <, > and the double quote become named entities. £ and € stay as they are, while ☎ and
    // the emoji become decimal references of their code points; the emoji becomes one reference,
    // not two surrogate halves.
    EXPECT_EQ(htmlEscaped("a&b<c>\"d\" \u00a3\u20ac \u260e \U0001F600"),
              "a&amp;b&lt;c&gt;&quot;d&quot; \u00a3\u20ac &#9742; &#128512;");
    // A field is quoted only when it holds a comma, a double quote or a line break; inner quotes
    // are doubled and the CR LF is kept inside the quotes.
    EXPECT_EQ(csvField("plain"), "plain");
    EXPECT_EQ(csvField("1,234"), "\"1,234\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvField("two\r\nlines"), "\"two\r\nlines\"");
}

} // namespace
