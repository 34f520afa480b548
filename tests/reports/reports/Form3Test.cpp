/*
 * Drives the cover and backing page settings window with no database server and checks its
 * registry round trip. Eight check-box values plus CTitle and CTitleText are read when the window
 * opens and written on Save and Exit. Only a stored "1" ticks a box, and the title radio buttons
 * enable or disable the title box without touching its text. Closing without saving writes
 * nothing, and a failed registry write keeps the window open with a message naming every value. A
 * failed audit write is only logged, and the rights string decides whether the options window or
 * the main menu comes back.
 */
#include "reports/options/Form2.h"
#include "reports/reports/Form3.h"
#include "reports/shell/Form1.h"
#include "shared/modReg.h"
#include "support/ReportsWindows.h"
#include "support/ScopedEnv.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h" // texts print as text

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Reports;

// The cover and backing page settings window without a database server:
// the ten registry values in and out, the title choice, and which window
// it returns to.
namespace {

// The check boxes and their registry values, in the window's order.
const std::pair<const char*, const char*> Boxes[] = {{"Check1", "CCover"}, {"Check2", "BBacking"}, {"Check3", "CArt"}, {"Check4", "CLogo"}, {"Check5", "CDate"}, {"Check6", "CTime"}, {"Check7", "BGen"}, {"Check8", "BNote"}};

// Warnings logged while the object lives.
class CapturedWarnings {
public:
    // Clears lines from any earlier capture and installs a handler that keeps only QtWarningMsg
    // texts; the list is static because the capture-less lambda given to qInstallMessageHandler
    // cannot reach a member.
    CapturedWarnings()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                s_lines << text;
        });
    }
    // Restores the handler that was active before, so later warnings go where they went before the
    // capture.
    ~CapturedWarnings() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class CoverSettingsWindow : public NoServerWindowTest {
protected:
    // Opened from the main menu, as its Export item does.
    Form3* open(const QString& rights = QString(42, '1'))
    {
        // The main menu is shown with the given rights and hidden at once, so the settings window
        // has a window to go back to; the default rights are forty-two ones.
        showMainWindow<Form1>(rights)->hide();
        return show<Form3>();
    }
    static QCheckBox* box(QWidget* window, const char* name) { return child<QCheckBox>(window, name); }
    static void saveAndExit(QWidget* window)
    {
        // Command4 is the Save and Exit button; settle() follows the click so the checks see the
        // state after its handler has run.
        QTest::mouseClick(child(window, "Command4"), Qt::LeftButton);
        settle();
    }

    TempRegistry m_registry;
};

TEST_F(CoverSettingsWindow, OnlyAOneTicksABox)
{
    // Each stored text is written to all eight values; only the exact text "1" ticks, so a padded,
    // leading-zero, word or empty form leaves every box clear.
    const struct {
        const char* stored;
        bool ticked;
    } cases[] = {{"1", true}, {"0", false}, {"", false}, {"True", false}, {"yes", false}, {" 1", false}, {"01", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        for (const auto& [name, value] : Boxes)
            writeProductValue(value, c.stored);
        Form3* window = open();
        for (const auto& [name, value] : Boxes)
            EXPECT_EQ(box(window, name)->isChecked(), c.ticked) << name;
        // Unloading all windows between cases makes the next case open a fresh window that reads
        // the registry again.
        unloadAll();
    }
}

TEST_F(CoverSettingsWindow, TheTitleChoiceLoadsAndSwitchesTheTitleBox)
{
    const struct {
        const char* stored;
        bool custom;
    } cases[] = {{"1", true}, {"0", false}, {"", false}, {"True", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeProductValue("CTitle", c.stored);
        writeProductValue("CTitleText", "Monthly <Calls>");
        Form3* window = open();
        EXPECT_EQ(child<QRadioButton>(window, "Option2")->isChecked(), c.custom);
        EXPECT_EQ(child<QRadioButton>(window, "Option1")->isChecked(), !c.custom);
        auto* title = child<QLineEdit>(window, "Text1");
        EXPECT_EQ(title->isEnabled(), c.custom);
        EXPECT_EQ(title->text(), "Monthly <Calls>");

        // Clicking the other radio button only enables or disables the title box; the text loaded
        // from CTitleText stays.
        QTest::mouseClick(child(window, c.custom ? "Option1" : "Option2"), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(title->isEnabled(), !c.custom);
        EXPECT_EQ(title->text(), "Monthly <Calls>");
        unloadAll();
    }
}

TEST_F(CoverSettingsWindow, SavedValuesComeBackAtTheNextOpening)
{
    Form3* window = open();
    EXPECT_EQ(window->windowTitle(), "Orvane Reports Tool - Report Cover/Backing");
    // Pattern "10110010" ticks Check1, Check3, Check4 and Check7 and clears the rest, so both
    // stored "1" and "0" are checked.
    const char* pattern = "10110010";
    for (int i = 0; i < 8; ++i)
        box(window, Boxes[i].first)->setChecked(pattern[i] == '1');
    QTest::mouseClick(child(window, "Option2"), Qt::LeftButton, {}, QPoint(4, 4));
    // The custom title is chosen and then emptied, to see how an empty title is stored.
    child<QLineEdit>(window, "Text1")->clear();
    saveScreenshot(window, "Form3");
    saveAndExit(window);
    EXPECT_FALSE(Forms::isLoaded("Form3"));

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(readProductValue(Boxes[i].second), pattern[i] == '1' ? "1" : "0") << Boxes[i].second;
    EXPECT_EQ(readProductValue("CTitle"), "1");
    EXPECT_EQ(readProductValue("CTitleText"), " "); // an empty title is kept as one blank

    window = show<Form3>();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(box(window, Boxes[i].first)->isChecked(), pattern[i] == '1') << Boxes[i].first;
    EXPECT_TRUE(child<QRadioButton>(window, "Option2")->isChecked());
    EXPECT_EQ(child<QLineEdit>(window, "Text1")->text(), " ");

    // The default title with a text: "0", and the (disabled) box's text kept.
    QTest::mouseClick(child(window, "Option1"), Qt::LeftButton, {}, QPoint(4, 4));
    child<QLineEdit>(window, "Text1")->setText("Kept Anyway");
    saveAndExit(window);
    EXPECT_EQ(readProductValue("CTitle"), "0");
    EXPECT_EQ(readProductValue("CTitleText"), "Kept Anyway");
}

TEST_F(CoverSettingsWindow, ClosingWithoutSavingKeepsTheStoredValues)
{
    writeProductValue("CCover", "1");
    Form3* window = open();
    box(window, "Check1")->setChecked(false);
    window->close();
    settle();
    // The untick is lost, and BBacking, never written, stays absent.
    EXPECT_EQ(readProductValue("CCover"), "1");
    EXPECT_TRUE(readProductValue("BBacking").isEmpty());
}

// The return target depends only on the sixth rights character being "1", after either Save and
// Exit or the close box: "000001" goes to Form2, while "111110" and the five-character "11111" go
// back to Form1.
TEST_F(CoverSettingsWindow, ReturnsToTheOptionsWindowOnlyWithRightSix)
{
    const struct {
        QString rights;
        bool save;
        const char* returnsTo;
    } cases[] = {
        {"111111", true, "Form2"},
        {"111111", false, "Form2"},
        {"000001", true, "Form2"},
        {"111110", true, "Form1"},
        {"111110", false, "Form1"},
        {"11111", true, "Form1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights.toStdString() + (c.save ? " Save and Exit" : " close box"));
        Form3* window = open(c.rights);
        if (c.save)
            saveAndExit(window);
        else {
            window->close();
            settle();
        }
        EXPECT_FALSE(Forms::isLoaded("Form3"));
        EXPECT_TRUE(isShown(c.returnsTo));
        // The other window must not be shown, so exactly one of the two comes back.
        EXPECT_FALSE(isShown(QString(c.returnsTo) == "Form2" ? "Form1" : "Form2"));
        unloadAll();
    }
}

// Without a server the audit row cannot be written, yet the settings are still saved, CCover as
// "0" from its unticked box, and the failure is only logged as a warning.
TEST_F(CoverSettingsWindow, AnAuditRowThatCannotBeWrittenIsLogged)
{
    Form3* window = open();
    CapturedWarnings warnings;
    saveAndExit(window);
    EXPECT_EQ(readProductValue("CCover"), "0"); // saved all the same
    EXPECT_TRUE(warnings.lines().join('\n').contains("\"Saved Report Covers\" could not be written"))
        << warnings.lines().join('\n').toStdString();
    EXPECT_TRUE(shownButOptionsLists().isEmpty());
}

TEST_F(CoverSettingsWindow, ASettingThatCannotBeWrittenIsNamedAndTheWindowStaysOpen)
{
    Form3* window = open();
    box(window, "Check1")->setChecked(true);
    // The registry folder below a plain file, where no hive can be written.
    QFile plain(m_registry.folder() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // ORVANE_REGISTRY now points below a plain file, so no hive can be created there and every
    // write of the settings fails.
    const ScopedEnv unwritable("ORVANE_REGISTRY", QFile::encodeName(m_registry.folder() + "/plain/registry"));
    CapturedWarnings warnings;
    saveAndExit(window);

    EXPECT_TRUE(Forms::isLoaded("Form3"));
    EXPECT_TRUE(window->isVisible());
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    const QString text = MessageBox::shown().last().text;
    // The message must name each value that was not written: the eight box values and CTitleText.
    EXPECT_TRUE(text.startsWith("The report cover settings were not saved")) << text.toStdString();
    for (const auto& [name, value] : Boxes)
        EXPECT_TRUE(text.contains(value)) << value;
    EXPECT_TRUE(text.contains("CTitleText"));
    EXPECT_FALSE(warnings.lines().join('\n').contains("Saved Report Covers")); // no audit row tried
}

} // namespace
