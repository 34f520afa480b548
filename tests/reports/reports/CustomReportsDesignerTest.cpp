/*
 * Tests the designer rules that Form10 applies, called as plain functions with no window or
 * database. shownFor turns a rights string into the flags for what is shown. reportList builds the
 * report list from a folder of CST_*.ovt files. saveRefusal decides whether a save is allowed,
 * newReport resets the values, requestOf turns the values and the session into a run request, and
 * paddedExtension pads the typed extension. Each test builds its own inputs, so no state is shared
 * between tests.
 */
#include "reports/common/Session.h"
#include "reports/reports/CustomReportsDesigner.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// The designer's logic without its window: what the rights show, the
// report list, who may save what, the new-report reset and the run request.
namespace {

using namespace CustomReportsDesigner;

// Builds a string of '0' characters of the given length and sets each 1-based position to '1'. For
// example, rightsWith({38}) gives 42 characters with '1' at index 37. A position past the length
// would index out of range.
QString rightsWith(std::initializer_list<int> positions, int length = 42)
{
    QString text(length, '0');
    for (int p : positions)
        text[p - 1] = '1';
    return text;
}

TEST(CustomReportsDesigner, RightsShownAtLoad)
{
    // Rights shorter than 38 characters, such as the 32 ones or the empty string, expect the
    // default Shown with nothing shown. Right 40 alone turns on two flags, and a 40-character
    // string ending at 40 leaves the fifth flag off.
    const struct {
        const char* what;
        QString rights;
        Shown shown;
    } cases[] = {
        {"32 ones", QString(32, '1'), {}},
        {"none", "", {}},
        {"38", rightsWith({38}), {true, false, false, false, false}},
        {"39", rightsWith({39}), {false, true, false, false, false}},
        {"40", rightsWith({40}), {false, false, true, true, false}},
        {"41", rightsWith({41}), {false, false, false, false, true}},
        {"all", QString(42, '1'), {true, true, true, true, true}},
        {"ends at 40", rightsWith({38, 39, 40}, 40), {true, true, true, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownFor(Rights(c.rights)), c.shown) << c.what;
}

TEST(CustomReportsDesigner, ReportListStartsWithTheNewEntryWhenAllowed)
{
    QTemporaryDir folder;
    // The "<Create New Report>" entry depends on right 38, so an empty folder lists only that
    // entry with 38 and nothing at all without it.
    EXPECT_EQ(reportList(Rights(rightsWith({38})), folder.path()), QStringList{"<Create New Report>"});
    EXPECT_EQ(reportList(Rights(QString(32, '1')), folder.path()), QStringList{});
    // An empty file is enough: its name without the CST_ prefix and .ovt suffix, "Sales", follows
    // the new entry in the list.
    QFile file(folder.filePath("CST_Sales.ovt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(reportList(Rights(rightsWith({38})), folder.path()), (QStringList{"<Create New Report>", "Sales"}));
    EXPECT_EQ(reportList(Rights(rightsWith({40})), folder.path()), QStringList{"Sales"});
}

TEST(CustomReportsDesigner, WhoMaySaveWhat)
{
    // The names already shown in the list, which saveRefusal compares case-sensitively against the
    // typed name.
    const QStringList listed = {"<Create New Report>", "Sales"};
    const struct {
        QString rights;
        QString name;
        std::optional<QString> refusal;
    } cases[] = {
        {rightsWith({40}), "Sales", std::nullopt},
        {rightsWith({40}), "sales", NoAddRightMessage}, // another file: a new report
        {rightsWith({40}), "Other", NoAddRightMessage},
        {rightsWith({38, 40}), "Other", std::nullopt},
        {rightsWith({38}), "Sales", NoSaveRightMessage},
        {QString(32, '1'), "Sales", NoSaveRightMessage},
        {rightsWith({38, 40}), "<Create New Report>", CustomReportFiles::RefusedNameMessage},
        {rightsWith({38, 40}), "a/b", CustomReportFiles::RefusedNameMessage},
        {rightsWith({38, 40}), "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveRefusal(Rights(c.rights), c.name, listed), c.refusal)
            << c.rights.toStdString() << " " << c.name.toStdString();
}

TEST(CustomReportsDesigner, NewReportClearsAllButTheListChoices)
{
    DesignerValues v;
    v.name = "Old";
    v.columns.fill(true);
    v.account = v.duration = v.startDate = v.endDate = v.extension = "x";
    v.greater = v.startTick = v.endTick = true;
    v.screen = false;
    v.application = v.programsEnabled = true;
    v.printerName = "Laser";
    v.program = "Microsoft Notepad";
    // newReport clears every field to its default and names the report "New Report 1", but keeps
    // the printer and program chosen in the two lists.
    newReport(v);
    DesignerValues expected;
    expected.name = "New Report 1";
    expected.printerName = "Laser";
    expected.program = "Microsoft Notepad";
    EXPECT_EQ(v, expected);
}

TEST(CustomReportsDesigner, RequestFromTheControls)
{
    Session session;
    session.LoggedInUser = "Ann";
    session.DocsLocation = "/docs";
    DesignerValues v;
    v.name = "Sales";
    v.extension = "201";
    v.screen = false;
    v.application = true;
    v.program = "Microsoft Notepad";

    // Right 41 with the application option gives an External request, and the extension "201" is
    // padded to "0201" in the request.
    session.AccessRights = Rights(rightsWith({41}));
    CustomReportRequest r = requestOf(v, session);
    EXPECT_EQ(r.output, ReportOutput::External);
    EXPECT_TRUE(r.csv());
    EXPECT_EQ(r.extension, "0201");
    EXPECT_EQ(r.program, "Microsoft Notepad");
    EXPECT_EQ(r.user, "Ann");
    EXPECT_EQ(r.docsLocation, "/docs");

    session.AccessRights = Rights(QString(40, '1')); // without 41 the report goes to the screen
    EXPECT_EQ(requestOf(v, session).output, ReportOutput::Screen);

    session.AccessRights = Rights(rightsWith({41}));
    v.application = false;
    // With screen, printer and application all off, requestOf returns no output at all rather than
    // a default.
    EXPECT_EQ(requestOf(v, session).output, std::nullopt); // no option selected
    v.printer = true;
    EXPECT_EQ(requestOf(v, session).output, ReportOutput::Printer);
}

TEST(CustomReportsDesigner, ExtensionPadding)
{
    const struct {
        const char* typed;
        const char* used;
    } cases[] = {{"201", "0201"}, {"20", "20"}, {"2001", "2001"}, {"20011", "20011"}, {"", ""}, {"abc", "0abc"}};
    for (const auto& c : cases)
        EXPECT_EQ(paddedExtension(c.typed), c.used) << c.typed;
}

} // namespace
