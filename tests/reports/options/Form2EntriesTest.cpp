/*
 * Tests each box the options window checks on save, with no database behind it. Each EntryCase
 * parameter types a value, presses Save and Exit from another tab, then reads the first message
 * box. A refusal must name the box and quote the typed text, bring back its tab and focus, and
 * leave the registry value empty. An accepted entry must store the typed text, or "0" in
 * ListenFeed when the port box was typed without listening. "@folder" and "@nofolder" become paths
 * inside a temporary folder prepared in SetUp.
 */
#include "reports/options/Form2.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/TempRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>

using namespace Reports;

// The boxes the options window checks on Save and Exit, typed into the
// active window: a bad one is refused with a message naming it, its tab
// shown and nothing stored; a good one is stored.
namespace {

struct EntryCase {
    const char* name;
    int tab;
    const char* control;
    const char* typed;         // "@nofolder" / "@folder": a scratch folder without / with "Reports"
    bool listening;            // "Set Collector to Listen" ticked
    const char* refusedNaming; // the box the message names; nullptr when the text is taken
    const char* value;         // the registry value the box writes
};

// Lets gtest print a case by its name alone.
void PrintTo(const EntryCase& c, std::ostream* out)
{
    *out << c.name;
}

// Times need a two-digit hour, so "8:30" is refused as well as "8:3x", and "24:00" is refused
// while "18:00" is taken. Port 0 and port 70000 are refused, and 65535 is accepted.
const EntryCase EntryCases[] = {
    {"OpenTimeNotATime", 0, "Text20", "8:3x", false, "Open Time", "TimeOpen"},
    {"OpenTimeWithOneDigitHour", 0, "Text20", "8:30", false, "Open Time", "TimeOpen"},
    {"OpenTimeEmptied", 0, "Text20", "", false, "Open Time", "TimeOpen"},
    {"OpenTimeGood", 0, "Text20", "07:45", false, nullptr, "TimeOpen"},
    {"ClosedTimePastMidnight", 0, "Text21", "24:00", false, "Closed Time", "TimeClosed"},
    {"ClosedTimeGood", 0, "Text21", "18:00", false, nullptr, "TimeClosed"},
    {"ListenPortTooHigh", 0, "Text14", "70000", true, "Listen Port", "ListenPort"},
    {"ListenPortZero", 0, "Text14", "0", true, "Listen Port", "ListenPort"},
    {"ListenPortNotANumber", 0, "Text14", "17a2", true, "Listen Port", "ListenPort"},
    {"ListenPortGood", 0, "Text14", "65535", true, nullptr, "ListenPort"},
    {"ListenPortNotListening", 0, "Text14", "abc", false, nullptr, "ListenFeed"},
    {"ReportsFolderWithoutReports", 4, "Text16", "@nofolder", false, "Custom Reports folder", "ReportsLocation"},
    {"ReportsFolderWithReports", 4, "Text16", "@folder", false, nullptr, "ReportsLocation"},
    {"ReportsFolderEmpty", 4, "Text16", "", false, nullptr, "ReportsLocation"},
};

class OptionsEntries : public NoServerWindowTest, public ::testing::WithParamInterface<EntryCase> {
protected:
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        m_installation = std::make_unique<ScratchInstallation>();
        m_session.LoggedInUser = "Administrator";
        m_session.AccessRights = Rights(QString(42, '1'));
        // "with" holds a Reports subfolder and "without" holds only a Custom one, so the folder
        // check has one folder of each kind to decide on.
        ASSERT_TRUE(QDir(m_folders.path()).mkpath("with/Reports"));
        ASSERT_TRUE(QDir(m_folders.path()).mkpath("without/Custom"));
    }
    void TearDown() override
    {
        // Torn down after the base fixture, in the reverse order of SetUp.
        NoServerWindowTest::TearDown();
        m_installation.reset();
    }

    // Turns the placeholders into absolute paths under m_folders. Any other text is typed
    // unchanged.
    QString typedText(const char* typed) const
    {
        const QString text = QString::fromUtf8(typed);
        if (text == "@folder")
            return QDir(m_folders.path()).filePath("with");
        if (text == "@nofolder")
            return QDir(m_folders.path()).filePath("without");
        return text;
    }

    TempRegistry m_registry;
    std::unique_ptr<ScratchInstallation> m_installation;
    QTemporaryDir m_folders;
};

TEST_P(OptionsEntries, SaveRefusesABadBoxByName)
{
    const EntryCase& c = GetParam();
    auto* options = show<Form2>();
    // The window must be active so that focusWidget shows where focus went after a refusal.
    options->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(options));
    auto* tabs = child<QTabWidget>(options, "SSTab1");
    tabs->setCurrentIndex(c.tab);
    auto* listen = child<QCheckBox>(options, "Check8");
    // The box is ticked with a mouse click at a fixed point near its top-left corner rather than
    // with setChecked.
    const auto tickListen = [listen] { QTest::mouseClick(listen, Qt::LeftButton, {}, QPoint(6, 6)); };
    const bool typesPort = QLatin1String(c.control) == "Text14";
    if (typesPort)
        tickListen(); // the port box opens only while listening
    auto* box = child<QLineEdit>(options, c.control);
    // The box is clicked, emptied and typed into, so its handlers see key input.
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typedText(c.typed));
    ASSERT_EQ(box->text(), typedText(c.typed));
    // In the port case without listening, the tick is removed again after typing, so the port text
    // stays in the box but is not used.
    if (typesPort && !c.listening)
        tickListen();
    ASSERT_EQ(listen->isChecked(), c.listening);
    // Leaving the tab means a refusal has to switch back to it. The test moves from tab 0 to tab
    // 6, and from any other tab to tab 0.
    tabs->setCurrentIndex(c.tab == 0 ? 6 : 0); // Save is pressed from another tab
    MessageBox::clearScript();
    QTest::mouseClick(child(options, "Command1"), Qt::LeftButton);
    settle();

    ASSERT_FALSE(MessageBox::shown().isEmpty());
    const MessageBox::Shown shown = MessageBox::shown().first();
    if (c.refusedNaming) {
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("The %1 \"%2\"").arg(c.refusedNaming, typedText(c.typed))))
            << shown.text.toStdString();
        EXPECT_EQ(shown.title, Form2::SaveSettingsTitle);
        EXPECT_EQ(MessageBox::shown().size(), 1);
        EXPECT_TRUE(Forms::isLoaded("Form2"));
        EXPECT_EQ(tabs->currentIndex(), c.tab);
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(m_registry.productValue(c.value), ""); // nothing stored
    } else {
        // An accepted case may still show a box, but none that starts like a refusal.
        EXPECT_FALSE(shown.text.startsWith("The ")) << shown.text.toStdString();
        const QString stored = m_registry.productValue(c.value);
        if (QLatin1String(c.value) == "ListenFeed")
            EXPECT_EQ(stored, "0");
        else
            EXPECT_EQ(stored, typedText(c.typed));
    }
}

// Names each instance after its case, for example
// Cases/OptionsEntries.SaveRefusesABadBoxByName/ListenPortZero.
INSTANTIATE_TEST_SUITE_P(Cases, OptionsEntries, ::testing::ValuesIn(EntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
