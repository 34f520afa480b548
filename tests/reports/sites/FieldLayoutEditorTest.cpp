/*
 * Checks the field layout editor's in-memory behaviour with no database. It covers how a selection
 * on the sample line becomes a field's start and finish boxes, and how field markers change as
 * labels are clicked. It also covers what reset, CreateNew and showLayout keep or clear, the
 * checks saveFault and missingStart apply, and the refusals made before any query. Fields are
 * numbered from 1 in layoutFields() order, while a FieldLayout's fields array is indexed from 0.
 */
#include "reports/sites/FieldLayoutEditor.h"
#include "shared/CallFieldNames.h"

#include <gtest/gtest.h>

using namespace Reports;

namespace {

using Marker = FieldLayoutEditor::Marker;

// indexOf gives -1 for an unknown name, so this returns 0, which the test's ASSERT_GE catches.
int fieldNumber(const char* name)
{
    return int(layoutFields().indexOf(QLatin1String(name))) + 1;
}

// A selection of the sample line mapped to one field.
struct MapCase {
    const char* field;
    int start; // characters before the selection
    int length;
    const char* st; // the boxes afterwards; empty when refused
    const char* fn;
};

// Lets gtest print a case as "Date 3+45" in its output instead of raw bytes.
void PrintTo(const MapCase& c, std::ostream* out)
{
    *out << c.field << " " << c.start << "+" << c.length;
}

class Mapping : public ::testing::TestWithParam<MapCase> { };

// The finish is the position just past the selection: the processor cuts
// FN - ST characters from ST, exactly the selected ones. A selection longer
// than the field's limit empties the boxes and leaves the field red.
TEST_P(Mapping, StoresTheSelectionOrRefusesIt)
{
    const MapCase& c = GetParam();
    const int k = fieldNumber(c.field);
    ASSERT_GE(k, 1);
    FieldLayoutEditor editor;
    editor.chooseField(k);
    // The start box gets start + 1 and the finish box start + 1 + length. For example, Date 3+45
    // gives 4 and 49, so FN - ST covers the 45 selected characters.
    editor.mapSelection(c.start, c.length);
    EXPECT_EQ(editor.start(k), QLatin1String(c.st));
    EXPECT_EQ(editor.finish(k), QLatin1String(c.fn));
    // Mapped exactly when the case expects filled boxes; a refused selection leaves the field
    // NotMapped but still selected.
    EXPECT_EQ(editor.marker(k), *c.st ? Marker::Mapped : Marker::NotMapped);
    EXPECT_EQ(editor.selectedField(), k);
}

// Each field is tried at the longest selection it accepts and at one character more. Date takes 45
// but not 46, Extension 4 but not 5, Trunk 10 but not 11.
INSTANTIATE_TEST_SUITE_P(
    Limits, Mapping,
    ::testing::Values(MapCase{"Date", 0, 10, "1", "11"}, MapCase{"Date", 3, 45, "4", "49"},
                      MapCase{"Date", 3, 46, "", ""}, MapCase{"Time", 11, 5, "12", "17"},
                      MapCase{"Extension", 26, 4, "27", "31"}, MapCase{"Extension", 26, 5, "", ""},
                      MapCase{"Internal", 59, 1, "60", "61"}, MapCase{"Internal", 59, 2, "", ""},
                      MapCase{"Forward", 0, 1, "1", "2"}, MapCase{"Forward", 0, 2, "", ""},
                      MapCase{"Trunk", 69, 10, "70", "80"}, MapCase{"Trunk", 69, 11, "", ""},
                      MapCase{"Account", 73, 5, "74", "79"}, MapCase{"Account", 73, 6, "", ""},
                      MapCase{"Dialled", 5, 45, "6", "51"}, MapCase{"NumRings", 5, 46, "", ""}));

TEST(FieldLayoutEditor, MapsNothingWithoutASelectionOrAChosenField)
{
    FieldLayoutEditor editor;
    // With no field chosen, no field takes the selection.
    editor.mapSelection(0, 4);
    for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k)
        EXPECT_TRUE(editor.start(k).isEmpty() && editor.finish(k).isEmpty());
    editor.chooseField(4);
    // A zero-length selection maps nothing and leaves the chosen field yellow.
    editor.mapSelection(3, 0);
    EXPECT_TRUE(editor.start(4).isEmpty());
    EXPECT_EQ(editor.marker(4), Marker::Chosen);
}

TEST(FieldLayoutEditor, TheSecondMappingAloneDecides)
{
    FieldLayoutEditor editor;
    editor.chooseField(4);
    editor.mapSelection(0, 3);
    // The second mapping replaces the first: 10+4 gives 11 and 15.
    editor.mapSelection(10, 4);
    EXPECT_EQ(editor.start(4), "11");
    EXPECT_EQ(editor.finish(4), "15");
    EXPECT_EQ(editor.marker(4), Marker::Mapped);
    // A refused remap clears the boxes rather than keeping the earlier 11 and 15.
    editor.mapSelection(10, 5);
    EXPECT_EQ(editor.start(4), "");
    EXPECT_EQ(editor.finish(4), "");
    EXPECT_EQ(editor.marker(4), Marker::NotMapped);
}

// Green, then yellow at its label's click, then red at another label's
// click while its boxes keep their positions.
TEST(FieldLayoutEditor, MarkersFollowTheClicks)
{
    FieldLayoutEditor editor;
    editor.chooseField(1);
    EXPECT_EQ(editor.marker(1), Marker::Chosen);
    editor.mapSelection(0, 10);
    EXPECT_EQ(editor.marker(1), Marker::Mapped);
    editor.chooseField(2);
    EXPECT_EQ(editor.marker(1), Marker::Mapped);
    EXPECT_EQ(editor.marker(2), Marker::Chosen);
    editor.chooseField(1);
    EXPECT_EQ(editor.marker(1), Marker::Chosen);
    // Clicking field 1 again turns field 2, chosen but never mapped, to NotMapped.
    EXPECT_EQ(editor.marker(2), Marker::NotMapped);
    editor.chooseField(3);
    // Leaving a re-chosen field unmapped turns it red even though its boxes still hold 1 and 11.
    EXPECT_EQ(editor.marker(1), Marker::NotMapped);
    EXPECT_EQ(editor.start(1), "1");
    EXPECT_EQ(editor.finish(1), "11");
    EXPECT_EQ(editor.selectedField(), 3);
    for (int k = 4; k <= FieldLayoutEditor::FieldCount; ++k)
        EXPECT_EQ(editor.marker(k), Marker::NotMapped) << k;
}

TEST(FieldLayoutEditor, ResetEmptiesTheBoxesAndKeepsTheRest)
{
    FieldLayoutEditor editor;
    editor.setName("Office");
    editor.chooseField(5);
    editor.mapSelection(2, 3);
    // Only the boxes and markers are cleared; the name and the selected field remain.
    editor.resetFields();
    EXPECT_EQ(editor.start(5), "");
    EXPECT_EQ(editor.marker(5), Marker::NotMapped);
    EXPECT_EQ(editor.name(), "Office");
    EXPECT_EQ(editor.selectedField(), 5);
}

TEST(FieldLayoutEditor, AStoredLayoutMarksTheFieldsWithBothBoxes)
{
    FieldLayout stored;
    stored.name = "PBX A";
    stored.fields[0] = {"1", "11"};
    // fields[1] and fields[3] have one box each, and fields[14] is field 15. Only fields 1 and 15
    // have both boxes filled, so only they are Mapped.
    stored.fields[1] = {"12", ""};
    stored.fields[3] = {"", "31"};
    stored.fields[14] = {"70", "75"};
    FieldLayoutEditor editor;
    // Field 3, chosen before showLayout, is no longer Chosen afterwards, as the loop below checks.
    editor.chooseField(3);
    editor.showLayout("PBX A", stored);
    EXPECT_EQ(editor.layout(), stored);
    EXPECT_TRUE(editor.editingLayout());
    EXPECT_EQ(editor.storedName(), "PBX A");
    for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k)
        EXPECT_EQ(editor.marker(k), k == 1 || k == 15 ? Marker::Mapped : Marker::NotMapped) << k;

    // A layout no longer stored: the boxes stay empty and the name as typed.
    editor.setName("Typed");
    // With no stored fields, the boxes are cleared but the name is not replaced by "Gone".
    editor.showLayout("Gone", std::nullopt);
    EXPECT_EQ(editor.name(), "Typed");
    EXPECT_EQ(editor.start(1), "");
    EXPECT_EQ(editor.marker(1), Marker::NotMapped);
}

TEST(FieldLayoutEditor, CreateNewEmptiesNameAndBoxesButKeepsTheChosenField)
{
    FieldLayoutEditor editor;
    FieldLayout stored;
    stored.name = "PBX A";
    stored.fields[0] = {"1", "11"};
    editor.showLayout("PBX A", stored);
    editor.chooseField(2);
    // CreateNew clears the name, the boxes and every marker, field 2's included, but field 2 stays
    // selected.
    ASSERT_TRUE(editor.select(FieldLayoutEditor::CreateNew).done);
    EXPECT_FALSE(editor.editingLayout());
    EXPECT_EQ(editor.name(), "");
    EXPECT_EQ(editor.start(1), "");
    EXPECT_EQ(editor.marker(1), Marker::NotMapped);
    EXPECT_EQ(editor.marker(2), Marker::NotMapped);
    EXPECT_EQ(editor.selectedField(), 2);
}

struct BoxCase {
    const char* start;
    const char* finish;
    bool usable;
};

class Boxes : public ::testing::TestWithParam<BoxCase> { };

// Filled boxes hold whole numbers from 1, and a finish never before its
// start; empty boxes are saved as they are.
TEST_P(Boxes, AreCheckedBeforeSaving)
{
    FieldLayoutEditor editor;
    editor.setName("Checked");
    editor.setStart(7, QLatin1String(GetParam().start));
    editor.setFinish(7, QLatin1String(GetParam().finish));
    // Empty when the layout may be saved, else the reason it may not.
    const QString fault = editor.saveFault();
    EXPECT_EQ(fault.isEmpty(), GetParam().usable) << fault.toStdString();
    if (!GetParam().usable) {
        // Field 7's fault names its label, "Destination Number".
        EXPECT_TRUE(fault.contains("\"Destination Number\"")) << fault.toStdString();
    }
}

// Surrounding spaces are allowed, and a finish equal to its start is accepted. A sign, zero, a
// decimal point, an eleven-digit number or a lone space is refused.
INSTANTIATE_TEST_SUITE_P(Positions, Boxes,
                         ::testing::Values(BoxCase{"", "", true}, BoxCase{"5", "", true}, BoxCase{"", "9", true},
                                           BoxCase{"5", "9", true}, BoxCase{"5", "5", true},
                                           BoxCase{" 5", "9 ", true}, BoxCase{"9", "5", false},
                                           BoxCase{"0", "5", false}, BoxCase{"-1", "5", false},
                                           BoxCase{"+2", "5", false}, BoxCase{"a", "", false},
                                           BoxCase{"", "1.5", false}, BoxCase{"5", "99999999999", false},
                                           BoxCase{" ", "", false}));

TEST(FieldLayoutEditor, ANameTooLongForItsColumnIsRefused)
{
    FieldLayoutEditor editor;
    // A name of exactly NameLength characters passes; one more is refused.
    editor.setName(QString(FieldLayoutTable::NameLength, 'n'));
    EXPECT_TRUE(editor.saveFault().isEmpty());
    editor.setName(QString(FieldLayoutTable::NameLength + 1, 'n'));
    EXPECT_TRUE(editor.saveFault().contains("too long"));
}

TEST(FieldLayoutEditor, AnEmptyStartBoxCallsForTheWarning)
{
    FieldLayoutEditor editor;
    for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k)
        editor.setStart(k, "1");
    EXPECT_FALSE(editor.missingStart());
    // An empty finish box does not trigger the warning; only an empty start does, here field 15's.
    editor.setFinish(3, "");
    EXPECT_FALSE(editor.missingStart());
    editor.setStart(15, "");
    EXPECT_TRUE(editor.missingStart());
}

// Quiet refusals and the site message need no database.
TEST(FieldLayoutEditor, RefusesWithoutTheDatabase)
{
    FieldLayoutEditor editor;
    // Without a name, save fails with no message to show.
    const FieldLayoutEditor::Result unnamed = editor.save("Administrator");
    EXPECT_FALSE(unnamed.done);
    EXPECT_TRUE(unnamed.message.isEmpty());
    // An empty site is refused with NoSiteChosen before any query.
    const FieldLayoutEditor::Result noSite = editor.firstSample("");
    EXPECT_FALSE(noSite.done);
    EXPECT_EQ(noSite.message, FieldLayoutEditor::NoSiteChosen);
    // Removing the CreateNew entry or selecting an empty name gives an empty message.
    EXPECT_TRUE(editor.remove(FieldLayoutEditor::CreateNew).message.isEmpty());
    EXPECT_TRUE(editor.select("").message.isEmpty());
}

} // namespace
