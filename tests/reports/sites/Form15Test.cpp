/*
 * Drives the custom mappings window, Form15, with no database server behind it. It checks the
 * window's first captions and enabled states, the refusal without the right, the field marker
 * colours, the Save Mapping and Get Data messages, and the importer panel that reads and writes
 * the column map file and two registry values. Each test gets Reports and Importer folders under
 * the temporary folder, with the program folder pointed at Reports so the window finds Importer
 * beside it, and a user holding only the custom mappings right. Helpers find children by object
 * name, click them and collect message texts. createNew must run before the editor controls are
 * enabled.
 */
#include "reports/sites/FieldMarker.h"
#include "reports/sites/Form15.h"
#include "shared/CsvColumnMap.h"
#include "shared/Rights.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Reports;

// The custom mappings window without a database: its controls, who may use
// it, the field markers and the importer panel.
namespace {

// Builds a rights string of 42 '0' characters with only the custom mappings right set. Rights are
// numbered from 1, so right n sits at index n - 1.
QString rightsWith30()
{
    QString rights(42, '0');
    rights[Right::CustomMappings - 1] = '1';
    return rights;
}

class MappingsWindow : public NoServerWindowTest {
protected:
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        // Both folders must exist: the importer panel writes its map into Importer, and the
        // program folder is pointed at Reports.
        ASSERT_TRUE(QDir(folder()).mkpath("Reports"));
        ASSERT_TRUE(QDir(folder()).mkpath("Importer"));
        setProgramFolder(QDir(folder()).filePath("Reports"));
        m_session.LoggedInUser = "Administrator";
        // The session holds just this one right; the refusal test replaces it with every right
        // except this one.
        m_session.AccessRights = Rights(rightsWith30());
    }

    // Path of the column map file the importer panel loads and saves; tests check whether it
    // exists to see whether anything was written.
    QString csvIni() const { return QDir(folder()).filePath("Importer/" + CsvColumnMap::FileName); }

    // Collects the text of each box from shownButOptionsLists() in order, so a test can compare
    // the words alone.
    static QStringList messages()
    {
        QStringList texts;
        for (const MessageBox::Shown& box : shownButOptionsLists())
            texts << box.text;
        return texts;
    }
    // Colour of field marker k, found by the object name Shape<k>; fields are numbered 1 to 15.
    static QColor marker(QWidget* window, int k)
    {
        return child<FieldMarker>(window, QStringLiteral("Shape%1").arg(k))->colour();
    }
    static void click(QWidget* window, const QString& name)
    {
        QWidget* control = child(window, name);
        // A missing control fails the test here, with its name, instead of clicking a null
        // pointer.
        ASSERT_NE(control, nullptr) << name.toStdString();
        QTest::mouseClick(control, Qt::LeftButton);
    }
    // Line edit named Text<number>. Field k's start and finish boxes are Text(2k+1) and
    // Text(2k+2), Text1 is the mapping name, and Text33 to Text47 are the importer columns.
    static QLineEdit* box(QWidget* window, int number)
    {
        return child<QLineEdit>(window, QStringLiteral("Text%1").arg(number));
    }
    // "<Create New>" chosen and selected.
    static void createNew(QWidget* window)
    {
        auto* list = child<QTreeWidget>(window, "ListView1");
        // Item 0 is the "<Create New>" entry, which is listed even without a server; Command4 is
        // Select.
        list->setCurrentItem(list->topLevelItem(0));
        click(window, "Command4");
    }

    // Registry values the importer panel reads and writes, checked through productValue.
    TempRegistry m_registry;
};

TEST_F(MappingsWindow, OpensWithEveryControlInItsFirstState)
{
    // With no server the list load fails, which gives the one message expected below.
    Form15* form = show<Form15>();
    EXPECT_EQ(form->windowTitle(), "Orvane Reports Tool - Custom Mappings");
    // Without a server the lists cannot be read: said once, "<Create New>" still offered.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown()[0].text.startsWith("Could not be read from the database: the stored layouts and "
                                                       "the sites."))
        << MessageBox::shown()[0].text.toStdString();
    auto* list = child<QTreeWidget>(form, "ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "<Create New>");

    // Object name, caption and starting enabled state of each button. Only Exit, Select, Importer
    // and the importer panel's Save Changes and Cancel start enabled.
    const struct {
        const char* name;
        const char* caption;
        bool enabled;
    } buttons[] = {
        {"Command1", "Exit Mapping Screen", true},
        {"Command2", "Get Data", false},
        {"Command3", "Map To Field", false},
        {"Command4", "Select", true},
        {"Command5", "Reset Fields", false},
        {"Command6", "Save Mapping", false},
        {"Command7", "Delete", false},
        {"Command8", "Importer", true},
        {"Command11", ">", false},
        {"Command12", "<", false},
        {"Command9", "Save Changes", true},
        {"Command10", "Cancel", true},
    };
    for (const auto& b : buttons) {
        auto* button = child<QPushButton>(form, b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
    }
    EXPECT_EQ(child(form, "Command1")->toolTip(), "Close and save changes");
    EXPECT_EQ(child<QGroupBox>(form, "Frame1")->title(), "Data Value Mapping");
    EXPECT_EQ(child<QGroupBox>(form, "Frame3")->title(), "Data Items");
    // Frame2 is the importer panel, hidden until Command8 opens it.
    EXPECT_FALSE(child(form, "Frame2")->isVisible());
    EXPECT_EQ(child<QLabel>(form, "Label2")->text(), "Mapping Name:");
    EXPECT_FALSE(child(form, "Combo1")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(form, "Text2")->isReadOnly());

    const char* captions[] = {"Date:", "Time:", "Duration:", "Extension:", "Number of Rings:", "Original Number:",
                              "Destination Number:", "Dialled Number:", "Internal:", "Error:", "Supervision:",
                              "Speedcall:", "Forward:", "Trunk:", "Account:"};
    // Field k has caption Label(k+2), boxes Text(2k+1) and Text(2k+2), and marker Shape k. For k =
    // 15 these are Label17, Text31, Text32 and Shape15.
    for (int k = 1; k <= 15; ++k) {
        EXPECT_EQ(child<QLabel>(form, QStringLiteral("Label%1").arg(k + 2))->text(), captions[k - 1]);
        EXPECT_FALSE(box(form, 2 * k + 1)->isEnabled()) << k;
        EXPECT_FALSE(box(form, 2 * k + 2)->isEnabled()) << k;
        EXPECT_EQ(marker(form, k), FieldMarker::NotMapped) << k;
    }
    // Text1, the mapping name box, is also disabled until Create New is chosen.
    EXPECT_EQ(box(form, 1)->isEnabled(), false);

    const char* importerCaptions[] = {"Date:", "Time:", "Duration:", "Extension:", "Number of Rings:",
                                      "Orig Number:", "Dest Number:", "Internal Flag:", "Error Flag:",
                                      "Supervision Flag:", "Speedcall Flag:", "Forward Flag:", "Trunk Flag:",
                                      "Account:", "Site:"};
    // Importer key 0 to 14 has caption Label(21+key) and box Text(33+key), all empty because no
    // map file exists yet. Key 14 is Site, at Label35 and Text47.
    for (int key = 0; key < 15; ++key) {
        EXPECT_EQ(child<QLabel>(form, QStringLiteral("Label%1").arg(21 + key))->text(), importerCaptions[key]);
        EXPECT_EQ(box(form, 33 + key)->text(), "");
    }
    EXPECT_EQ(child<QCheckBox>(form, "Check1")->text(), "Enable Importer Service");
    EXPECT_EQ(child<QCheckBox>(form, "Check2")->text(), "Create CSV File");
    for (const char* name : {"Label18", "Label19", "Label20"})
        EXPECT_NE(child<QLabel>(form, name), nullptr) << name;
}

TEST_F(MappingsWindow, WithoutTheRightItSaysSoAndCloses)
{
    // Grants all 42 rights except custom mappings, so the refusal depends on that one right alone.
    m_session.AccessRights = Rights(QString(42, '1').replace(Right::CustomMappings - 1, 1, "0"));
    show<Form15>();
    // Runs pending events before checking that the window has been unloaded.
    settle();
    // Only the refusal is shown; no list-loading message comes with it.
    EXPECT_EQ(messages(), QStringList{Form15::NotPermitted});
    EXPECT_FALSE(Forms::isLoaded("Form15"));
}

TEST_F(MappingsWindow, TheExitButtonClosesIt)
{
    Form15* form = show<Form15>();
    click(form, "Command1");
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form15"));
}

TEST_F(MappingsWindow, CreateNewOpensTheEditorAndLabelsChooseFields)
{
    Form15* form = show<Form15>();
    createNew(form);
    // Create New enables the name, the combo, Get Data, Map To Field, Reset, Save Mapping and the
    // field boxes, shown here by the first and the last, Text3 and Text32.
    for (const char* name : {"Text1", "Text2", "Combo1", "Command2", "Command3", "Command5", "Command6", "Text3", "Text32"})
        EXPECT_TRUE(child(form, name)->isEnabled()) << name;
    // The paging arrows and Delete stay disabled for a new mapping.
    EXPECT_FALSE(child(form, "Command11")->isEnabled());
    EXPECT_FALSE(child(form, "Command12")->isEnabled());
    EXPECT_FALSE(child(form, "Command7")->isEnabled());

    // Clicking field 4's caption, Label6, marks Shape4 as chosen and makes 4 the editor's selected
    // field. Clicking Label17 then moves the choice to field 15 and puts Shape4 back to NotMapped.
    click(form, "Label6");
    EXPECT_EQ(marker(form, 4), FieldMarker::Chosen);
    EXPECT_EQ(form->editor().selectedField(), 4);
    click(form, "Label17");
    EXPECT_EQ(marker(form, 4), FieldMarker::NotMapped);
    EXPECT_EQ(marker(form, 15), FieldMarker::Chosen);

    // Typed positions reach the editor; "Reset Fields" empties them.
    QTest::keyClicks(box(form, 3), "12");
    QTest::keyClicks(box(form, 32), "7");
    EXPECT_EQ(form->editor().start(1), "12");
    EXPECT_EQ(form->editor().finish(15), "7");
    // Reset Fields empties the boxes and turns the chosen marker back to NotMapped.
    click(form, "Command5");
    EXPECT_EQ(box(form, 3)->text(), "");
    EXPECT_EQ(box(form, 32)->text(), "");
    EXPECT_EQ(marker(form, 15), FieldMarker::NotMapped);
}

// A wrong position is named before anything is written; an empty name saves
// nothing and says nothing.
TEST_F(MappingsWindow, SaveMappingChecksThePositionsFirst)
{
    Form15* form = show<Form15>();
    createNew(form);
    // Clears the record of the list-loading message, so only the save's messages are counted.
    MessageBox::clearScript();
    // Text9 is the start box of field 4, Extension; letters there are the wrong position that the
    // second save names.
    QTest::keyClicks(box(form, 9), "abc");
    // With the name still empty, Save Mapping returns without any message.
    click(form, "Command6");
    EXPECT_TRUE(messages().isEmpty());

    // Once a name is given, the position check runs and names the field by its caption in quotes.
    QTest::keyClicks(box(form, 1), "Office");
    click(form, "Command6");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains("\"Extension\"")) << messages().first().toStdString();
    EXPECT_EQ(MessageBox::shown().first().title, "Orvane Reports");
}

TEST_F(MappingsWindow, GetDataWithoutASiteAsksForOne)
{
    Form15* form = show<Form15>();
    createNew(form);
    MessageBox::clearScript();
    // Get Data with no site chosen warns and leaves the next-page arrow disabled.
    click(form, "Command2");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().text,
              "Please select a Site to collect from. If you are using the Listener only, select Site 001");
    EXPECT_EQ(MessageBox::shown().first().title, "Orvane Reports");
    EXPECT_EQ(MessageBox::shown().first().icon, MessageBox::Icon::Exclamation);
    EXPECT_FALSE(child(form, "Command11")->isEnabled());
}

// The panel opens with the stored map; "Cancel" keeps what the boxes hold.
TEST_F(MappingsWindow, TheImporterPanelShowsTheStoredMap)
{
    QFile file(csvIni());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A map holding only the Date and Site keys, in CRLF lines under a [Values] section.
    file.write("[Values]\r\nDate=3\r\nSite=9\r\n");
    file.close();
    // An empty Importer and a CollectDB of "1" both show as checked, since an empty Importer
    // counts as on.
    m_registry.setProductValue("Importer", "");
    m_registry.setProductValue("CollectDB", "1");

    Form15* form = show<Form15>();
    click(form, "Command8");
    EXPECT_TRUE(child(form, "Frame2")->isVisible());
    // Date is key 0 in Text33, Time is key 1 in Text34 and stays empty because the file lacks it,
    // and Site is key 14 in Text47.
    EXPECT_EQ(box(form, 33)->text(), "3");
    EXPECT_EQ(box(form, 34)->text(), "");
    EXPECT_EQ(box(form, 47)->text(), "9");
    EXPECT_TRUE(child<QCheckBox>(form, "Check1")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(form, "Check2")->isChecked());
    saveScreenshot(form, "form15-importer-panel");

    // Cancel hides the panel without resetting the boxes, so reopening it still shows the 4 typed
    // here.
    box(form, 34)->setText("4");
    click(form, "Command10");
    EXPECT_FALSE(child(form, "Frame2")->isVisible());
    click(form, "Command8");
    EXPECT_EQ(box(form, 34)->text(), "4");
}

// Letters are named and nothing is written; a good map is written and the
// panel closes (here saying that the audit row could not be written).
TEST_F(MappingsWindow, SaveChangesWritesOnlyAWholeMap)
{
    Form15* form = show<Form15>();
    click(form, "Command8");
    MessageBox::clearScript();
    box(form, 33)->setText("1");
    // Text41 is key 8, Error Flag. The "x" makes Save Changes name that caption and write neither
    // the file nor the registry.
    box(form, 41)->setText("x");
    click(form, "Command9");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains("\"Error Flag\"")) << messages().first().toStdString();
    EXPECT_TRUE(child(form, "Frame2")->isVisible());
    EXPECT_FALSE(QFile::exists(csvIni()));
    EXPECT_EQ(m_registry.productValue("Importer"), "");

    MessageBox::clearScript();
    box(form, 41)->clear();
    // Check1 is turned on and Check2 is left unchecked, since no file was read, so Importer
    // becomes "1" and CollectDB "0".
    child<QCheckBox>(form, "Check1")->setChecked(true);
    click(form, "Command9");
    EXPECT_TRUE(QFile::exists(csvIni()));
    EXPECT_EQ(m_registry.productValue("Importer"), "1");
    EXPECT_EQ(m_registry.productValue("CollectDB"), "0");
    // Without a database the save still succeeds and closes the panel; the one message says the
    // access log entry could not be written.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains("access log")) << messages().first().toStdString();
    EXPECT_FALSE(child(form, "Frame2")->isVisible());
}

} // namespace
