/*
 * Exercises custom report definition files through CustomReportFiles and CustomReportsDesigner. A
 * save turns DesignerValues into a definition with definitionOf and writes CST_<name>.ovt. A load
 * reads the file back, and applyDefinition lays its values over a designer state, given the list
 * of known programs. The tests pin the exact CR LF lines a save writes, a full round trip, the
 * per-key load rules, which files the folder listing reports, which names are refused, and that a
 * failed save leaves the earlier file untouched.
 */
#include "reports/reports/CustomReportDefinition.h"
#include "reports/reports/CustomReportsDesigner.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// Custom report definition files: the exact lines a save writes, the value
// rules of the load, the names listed and the names refused.
namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT only returns from this helper, so a test whose file could not be created keeps
// running with the file missing.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The designer values of the "Sales" example.
DesignerValues sales()
{
    DesignerValues v;
    v.name = "Sales";
    v.columns[int(CustomColumn::Date)] = true;
    v.columns[int(CustomColumn::Time)] = true;
    v.columns[int(CustomColumn::Duration)] = true;
    v.account = "0123";
    v.screen = true;
    // AppName is written although only Screen is on, as the golden text below shows
    // "Application=False" with "AppName=Microsoft Notepad".
    v.program = "Microsoft Notepad";
    return v;
}

TEST(CustomReportDefinition, SalesExampleByteForByte)
{
    QTemporaryDir folder;
    QString error;
    ASSERT_TRUE(CustomReportFiles::save(folder.path(), "Sales", CustomReportsDesigner::definitionOf(sales()), &error))
        << error.toStdString();
    // Banner line, blank line, then the [Data], [Options] and [Destination] sections, each
    // followed by a blank line except the last. Switches are written as True/False and empty texts
    // as a bare "Key=".
    EXPECT_EQ(contents(folder.filePath("CST_Sales.ovt")).toStdString(),
              "Orvane Reports Tool - Custom Report - V1.0\r\n"
              "\r\n"
              "[Data]\r\n"
              "ExtName=False\r\n"
              "Date=True\r\n"
              "Time=True\r\n"
              "Duration=True\r\n"
              "Ext=False\r\n"
              "NoR=False\r\n"
              "OrigNum=False\r\n"
              "DestNum=False\r\n"
              "Internal=False\r\n"
              "Speedcall=False\r\n"
              "Forward=False\r\n"
              "Trunk=False\r\n"
              "Account=False\r\n"
              "\r\n"
              "[Options]\r\n"
              "Account=0123\r\n"
              "Duration=\r\n"
              "Greater=False\r\n"
              "Less=False\r\n"
              "SDate=\r\n"
              "EDate=\r\n"
              "Extension=\r\n"
              "\r\n"
              "[Destination]\r\n"
              "Screen=True\r\n"
              "Printer=False\r\n"
              "Application=False\r\n"
              "AppName=Microsoft Notepad\r\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"CST_Sales.ovt"}); // no temporary left
}

// Every value a designer holds goes through save, load and apply. The name has an accent and both
// kinds of quote, the account has a comma, and every other column is ticked, so the file format
// must carry each of them unchanged.
TEST(CustomReportDefinition, SaveAndLoadRoundTrip)
{
    QTemporaryDir folder;
    DesignerValues saved;
    saved.name = "Caf\u00e9 \"Quotes\" & 'More'";
    for (int i = 0; i < CustomColumnCount; i += 2)
        saved.columns[i] = true;
    saved.account = "12,5";
    saved.duration = "00:01:00";
    saved.less = true;
    saved.startTick = saved.endTick = true;
    saved.startDate = "01/03/2024";
    saved.endDate = "31/03/2024";
    saved.extension = "0201";
    saved.screen = false;
    saved.application = true;
    saved.programsEnabled = true;
    saved.program = "Microsoft Notepad";
    QString error;
    ASSERT_TRUE(CustomReportFiles::save(folder.path(), saved.name, CustomReportsDesigner::definitionOf(saved), &error))
        << error.toStdString();
    EXPECT_EQ(CustomReportFiles::names(folder.path()), QStringList{saved.name});

    DesignerValues loaded;
    // Starting from newReport's defaults means any value the file fails to carry shows up as a
    // difference from saved.
    CustomReportsDesigner::newReport(loaded);
    // Set by hand, so the comparison does not depend on whether applyDefinition fills the name.
    loaded.name = saved.name;
    // The saved program is in the known list, which a load needs in order to take AppName over.
    CustomReportsDesigner::applyDefinition(loaded, CustomReportFiles::load(folder.path(), saved.name),
                                           {"Microsoft Excel 2007", "Microsoft Notepad"});
    EXPECT_EQ(loaded, saved);
}

// A file's lines as a load reads them, from the state of a designer whose
// every switch is on where the case needs to see a value kept.
struct LoadCase {
    const char* what;
    QByteArray file;
    // Gets the designer before and after the load, so a case can tell a value that was kept from
    // one that was cleared.
    std::function<void(const DesignerValues& before, const DesignerValues& after)> check;
};

class CustomReportLoad : public ::testing::TestWithParam<LoadCase> { };

TEST_P(CustomReportLoad, AppliesTheValueRules)
{
    // The file is always named CST_Case.ovt, so each case loads the report named "Case".
    QTemporaryDir folder;
    writeFile(folder.filePath("CST_Case.ovt"), GetParam().file);
    DesignerValues before;
    // Every column, Greater, both date ticks, a start date and a program are set beforehand, so
    // the cases can show which keys leave a value alone.
    before.columns.fill(true);
    before.greater = true;
    before.startTick = before.endTick = true;
    before.startDate = "01/01/2020";
    before.program = "Microsoft Notepad";
    DesignerValues after = before;
    CustomReportsDesigner::applyDefinition(after, CustomReportFiles::load(folder.path(), "Case"),
                                           {"Microsoft Excel 2007", "Microsoft Notepad"});
    GetParam().check(before, after);
}

const QString LongValue = QString(300, 'x');

// Each file is given as raw bytes. Section and key names match in any case ("[data]", "extname"),
// and an Account value of 300 characters is read as its first 254.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomReportLoad,
    ::testing::Values(
        LoadCase{"ExtnameTrue",
                 "[data]\r\nextname=TRUE\r\nDate=False\r\n",
                 [](const DesignerValues&, const DesignerValues& a) {
                     // "TRUE" in capitals still ticks the column, and Date=False clears a column
                     // that was ticked before.
                     EXPECT_TRUE(a.columns[int(CustomColumn::ExtensionName)]);
                     EXPECT_FALSE(a.columns[int(CustomColumn::Date)]);
                 }},
        LoadCase{"YesLeavesTheTick",
                 "[Data]\r\nExtName=yes\r\nTime=0\r\nDuration=-1\r\n",
                 [](const DesignerValues&, const DesignerValues& a) {
                     // ExtName=yes ends ticked, as it was before; Time=0 clears the column and
                     // Duration=-1 ticks it.
                     EXPECT_TRUE(a.columns[int(CustomColumn::ExtensionName)]);
                     EXPECT_FALSE(a.columns[int(CustomColumn::Time)]);
                     EXPECT_TRUE(a.columns[int(CustomColumn::Duration)]);
                 }},
        LoadCase{"MissingTrunkLeavesTheTick",
                 "[Data]\r\nExtName=False\r\nAccount=False\r\n",
                 [](const DesignerValues&, const DesignerValues& a) {
                     // Trunk is absent from the file and keeps its earlier tick; Account is
                     // present as False and is cleared.
                     EXPECT_TRUE(a.columns[int(CustomColumn::TrunkCall)]);
                     EXPECT_FALSE(a.columns[int(CustomColumn::AccountCode)]);
                 }},
        LoadCase{"LongValueReadAs254",
                 "[Options]\r\nAccount=" + LongValue.toLatin1() + "\r\n",
                 [](const DesignerValues&, const DesignerValues& a) { EXPECT_EQ(a.account, QString(254, 'x')); }},
        LoadCase{"UnknownProgramKeepsTheChoice",
                 "[Destination]\r\nScreen=False\r\nApplication=True\r\nAppName=Microsoft Excel 2010\r\n",
                 [](const DesignerValues&, const DesignerValues& a) {
                     // An AppName outside the known list keeps the earlier program, while the
                     // Destination switches still apply; Application on enables the program list
                     // and leaves the printer list disabled.
                     EXPECT_EQ(a.program, "Microsoft Notepad");
                     EXPECT_TRUE(a.application);
                     EXPECT_FALSE(a.screen);
                     EXPECT_TRUE(a.programsEnabled);
                     EXPECT_FALSE(a.printersEnabled);
                 }},
        LoadCase{"KnownProgramInOtherCase",
                 "[Destination]\r\nAppName=microsoft excel 2007\r\n",
                 [](const DesignerValues&, const DesignerValues& a) { EXPECT_EQ(a.program, "Microsoft Excel 2007"); }},
        LoadCase{"ClearingAnOptionClearsOnlyIt",
                 "[Options]\r\nGreater=False\r\nLess=False\r\n[Destination]\r\nScreen=False\r\nPrinter=False\r\n",
                 [](const DesignerValues&, const DesignerValues& a) {
                     // Greater was on before and is cleared; Less was off and stays off.
                     EXPECT_FALSE(a.greater);
                     EXPECT_FALSE(a.less);
                     EXPECT_FALSE(a.screen || a.printer || a.application); // no output option left
                 }},
        LoadCase{"EmptyDateKeepsItsCheckBox",
                 "[Options]\r\nSDate=\r\nEDate=\r\n",
                 [](const DesignerValues&, const DesignerValues& a) {
                     // An empty SDate empties the start date text but leaves both date ticks on.
                     EXPECT_EQ(a.startDate, "");
                     EXPECT_TRUE(a.startTick);
                     EXPECT_TRUE(a.endTick);
                 }},
        LoadCase{"NoBannerLoadsAlike",
                 "[Options]\r\nAccount=77\r\nExtension=201\r\n",
                 [](const DesignerValues&, const DesignerValues& a) {
                     // A file with no banner and no [Data] section still loads its Options values.
                     EXPECT_EQ(a.account, "77");
                     EXPECT_EQ(a.extension, "201"); // padded by the run, not the load
                 }},
        LoadCase{"NoKeysEmptyTheTextsOnly",
                 "",
                 [](const DesignerValues& b, const DesignerValues& a) {
                     // An empty file empties the texts, such as the start date that was set
                     // before, but leaves the columns, the switches and the program as they were.
                     EXPECT_EQ(a.startDate, "");
                     EXPECT_EQ(a.columns, b.columns);
                     EXPECT_EQ(a.greater, b.greater);
                     EXPECT_EQ(a.startTick, b.startTick);
                     EXPECT_EQ(a.program, b.program);
                 }}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.what); });

TEST(CustomReportDefinition, BannerIsNotAKey)
{
    QTemporaryDir folder;
    // "Account=5" sits before any section header, so it is not read as an Options key; only the
    // Duration under [Options] is.
    writeFile(folder.filePath("CST_B.ovt"), "Account=5\r\n\r\n[Options]\r\nDuration=00:02:00\r\n");
    const CustomReportFileValues v = CustomReportFiles::load(folder.path(), "B");
    EXPECT_EQ(v.account, "");
    EXPECT_EQ(v.duration, "00:02:00");
}

TEST(CustomReportDefinition, NamesListedFromTheFolder)
{
    QTemporaryDir folder;
    // The expected list below shows that XYZ_Other.ovt and cst_lower.OVT are listed as "Other" and
    // "lower", while b.ovt and CST_notes.txt are not.
    for (const char* file : {"CST_Sales.ovt", "CST_.ovt", "XYZ_Other.ovt", "b.ovt", "CST_notes.txt", "cst_lower.OVT"})
        writeFile(folder.filePath(file), "");
    // A folder named like a definition file must not be listed.
    ASSERT_TRUE(QDir(folder.path()).mkdir("CST_Folder.ovt"));
    // The order follows the file names compared without case, from "CST_.ovt" to "XYZ_Other.ovt".
    // A folder that does not exist gives an empty list.
    EXPECT_EQ(CustomReportFiles::names(folder.path()), (QStringList{"", "lower", "Sales", "Other"}));
    EXPECT_EQ(CustomReportFiles::names(folder.filePath("missing")), QStringList{});
}

TEST(CustomReportDefinition, RefusedNames)
{
    // Names with a slash, a backslash, a tab, a line break, DEL or a C1 control are refused, and
    // so is "<Create New Report>" in any case. An empty name, "..", quotes, accents and that text
    // with something after it are allowed.
    const struct {
        QString name;
        bool refused;
    } cases[] = {
        {"a/b", true},
        {"../Escape", true},
        {"a\\b", true},
        {"tab\there", true},
        {"line\nbreak", true},
        {QString("del") + QChar(0x7f), true},
        {QString("c1") + QChar(0x85), true},
        {"<Create New Report>", true},
        {"<create new REPORT>", true},
        {"", false},
        {"..", false},
        {"Sales", false},
        {"It's \"quoted\"", false},
        {"<Create New Report> 2", false},
        {"Caf\u00e9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomReportFiles::refusesName(c.name), c.refused) << c.name.toStdString();

    QTemporaryDir folder;
    QString error;
    // A refused name fails with RefusedNameMessage before anything is written: the folder stays
    // empty and no file appears along the "../" path.
    EXPECT_FALSE(CustomReportFiles::save(folder.path(), "../Escape", {}, &error));
    EXPECT_EQ(error, CustomReportFiles::RefusedNameMessage);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("../CST_../Escape.ovt")));
}

// An empty name is not refused; it saves CST_.ovt, which the listing reports as "".
TEST(CustomReportDefinition, EmptyNameSavesCstOvt)
{
    QTemporaryDir folder;
    QString error;
    ASSERT_TRUE(CustomReportFiles::save(folder.path(), "", {}, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath("CST_.ovt")));
    EXPECT_EQ(CustomReportFiles::names(folder.path()), QStringList{""});
}

TEST(CustomReportDefinition, FailedSaveKeepsTheEarlierFile)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("CST_Sales.ovt"), "[Options]\r\nAccount=1\r\n");
    {
        // Skips where ReadOnlyFolder cannot make the folder refuse writes, since the failure
        // cannot be produced then.
        ReadOnlyFolder readOnly(folder.path());
        if (!readOnly.refuses())
            GTEST_SKIP() << "no way to make a folder read-only here";
        QString error;
        // Overwriting an existing file fails with an error that names it, and creating a new file
        // fails too.
        EXPECT_FALSE(CustomReportFiles::save(folder.path(), "Sales", {}, &error));
        EXPECT_TRUE(error.contains("CST_Sales.ovt")) << error.toStdString();
        EXPECT_FALSE(CustomReportFiles::save(folder.path(), "New", {}, &error));
    }
    // After the block, the earlier contents are intact and no other file was left beside it.
    EXPECT_EQ(contents(folder.filePath("CST_Sales.ovt")), "[Options]\r\nAccount=1\r\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"CST_Sales.ovt"});
}

} // namespace
