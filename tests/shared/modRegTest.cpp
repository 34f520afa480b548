/*
 * Tests fTopKey, fReadValue, fWriteValue and the product-value helpers against a temporary
 * registry and an INI file made fresh for each test. The fixture puts MessageBox in scripted mode
 * so shown messages are recorded instead of displayed, and writes a three-line INI file with CRLF
 * endings that the INI tests read and extend. Reads are checked for status and result together;
 * writes are checked by reopening keys through Registry or by reading the INI file back byte for
 * byte.
 */
#include "shared/modReg.h"

#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString WriteFailure = "Unable to write registry or .ini file value.";

class ModRegTest : public ::testing::Test {
protected:
    // reg is declared before iniFile because members are initialized in declaration order and
    // iniFile is built from its folder.
    TempRegistry reg;
    QString iniFile = reg.folder() + "/settings.ini";

    void SetUp() override
    {
        // Scripted mode records each box so expectWriteFailureShown can count them; clearing
        // starts each test with none recorded.
        MessageBox::setMode(MessageBox::Mode::Scripted);
        MessageBox::clearScript();
        QFile ini(iniFile);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Written with CRLF endings so IniMode can compare the extended file byte for byte.
        ini.write("[General]\r\nReport=STD_Calls\r\nCount=12\r\n");
    }
    void TearDown() override { MessageBox::clearScript(); }

    // The one failure message of fWriteValue, shown exactly `times` times.
    void expectWriteFailureShown(int times)
    {
        const QList<MessageBox::Shown> shown = MessageBox::shown();
        // A wrong count ends only this helper, so the calling test goes on with its other checks.
        ASSERT_EQ(shown.size(), times);
        for (const MessageBox::Shown& box : shown) {
            EXPECT_EQ(box.text, WriteFailure);
            EXPECT_EQ(box.title, "fWriteValue");
            EXPECT_EQ(box.icon, MessageBox::Icon::Exclamation);
        }
    }
};

} // namespace

// Hive names in any letter case map to fixed handles and an existing INI file to 1, while full
// hive names, unknown names, folders, missing files and a hidden .ini file map to 0.
TEST_F(ModRegTest, TopKeyNames)
{
    QDir(reg.folder()).mkdir("folder");
    // The hidden file is created so its path exists and still maps to 0.
    QFile hidden(reg.folder() + "/.hidden.ini");
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    const struct {
        QString name;
        qint64 handle;
    } rows[] = {
        {"HKCR", 0x80000000},
        {"hkcu", 0x80000001},
        {"HkLm", 0x80000002},
        {"hKu", 0x80000003},
        {"HKCC", 0x80000005},
        {"hkdd", 0x80000006},
        {iniFile, 1},
        {"HKEY_LOCAL_MACHINE", 0},
        {"HKXX", 0},
        {"", 0},
        {reg.folder() + "/folder", 0},
        {reg.folder() + "/none.ini", 0},
        {reg.folder() + "/.hidden.ini", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(fTopKey(row.name), static_cast<qint32>(row.handle)) << row.name.toStdString();
}

TEST_F(ModRegTest, TextValuesRoundTrip)
{
    const QString key = ProductKey + "\\Collector\\Deep";
    // The type letter works in either case, and the write creates the nested key that did not
    // exist before.
    ASSERT_EQ(fWriteValue("hklm", key, "FeedOn", "S", "1"), 0);
    ASSERT_EQ(fWriteValue("HKLM", ProductKey, "Empty", "s", ""), 0);
    Registry::Key opened;
    ASSERT_EQ(Registry::openKey(Registry::Hive::LocalMachine, key, &opened), 0);
    // Text is stored with one trailing NUL, so "1" takes two bytes.
    EXPECT_EQ(opened.value("FeedOn")->bytes(), QByteArray("1\0", 2)); // text and one NUL

    // Top, key and value names match regardless of case; a missing value or key, or a hive with
    // nothing written, gives 2 and the default, and an unknown top or a folder gives 99.
    const struct {
        QString top, key, name;
        qint32 status;
        QString result;
    } rows[] = {
        {"HKLM", key, "FeedOn", 0, "1"},
        {"hKlM", key.toUpper(), "feedon", 0, "1"},
        {"HKLM", ProductKey, "Empty", 0, ""}, // empty, not the default
        {"HKLM", ProductKey, "Missing", 2, "default"},
        {"HKLM", ProductKey + "\\Nowhere", "FeedOn", 2, "default"},
        {"HKCU", key, "FeedOn", 2, "default"},
        {"HKXX", key, "FeedOn", 99, "default"},
        {reg.folder(), key, "FeedOn", 99, "default"}, // a folder is no INI file
    };
    for (const auto& row : rows) {
        QVariant result;
        EXPECT_EQ(fReadValue(row.top, row.key, row.name, "S", "default", result), row.status)
            << row.top.toStdString() << " " << row.name.toStdString();
        EXPECT_EQ(result.toString(), row.result);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty()); // reading never shows a message
}

TEST_F(ModRegTest, BooleansAreTwoBytes)
{
    ASSERT_EQ(fWriteValue("HKLM", ProductKey, "On", "B", true), 0);
    // A bool QVariant is stored as a Boolean even with an empty type.
    ASSERT_EQ(fWriteValue("HKLM", ProductKey, "Off", "", QVariant(false)), 0);
    ASSERT_EQ(fWriteValue("HKLM", ProductKey, "Long", "S", "abc"), 0);
    Registry::Key key;
    ASSERT_EQ(Registry::openKey(Registry::Hive::LocalMachine, ProductKey, &key), 0);
    EXPECT_EQ(key.value("On")->type, Registry::Binary);
    // true is stored as two 0xFF bytes and false as two zero bytes.
    EXPECT_EQ(key.value("On")->data, QByteArray("\xFF\xFF"));
    EXPECT_EQ(key.value("Off")->data, QByteArray(2, '\0'));

    const struct {
        QString name;
        qint32 status;
        QVariant result;
    } rows[] = {
        {"On", 0, true},
        {"Off", 0, false},
        {"Long", 234, QVariant("unset")}, // 4 bytes do not fit the Boolean
        {"Missing", 2, QVariant("unset")},
    };
    for (const auto& row : rows) {
        QVariant result;
        EXPECT_EQ(fReadValue("HKLM", ProductKey, row.name, "B", "unset", result), row.status)
            << row.name.toStdString();
        EXPECT_EQ(result, row.result) << row.name.toStdString();
    }
}

TEST_F(ModRegTest, WriteFailuresShowTheMessage)
{
    // An unknown top and a Boolean into an INI file both return 99 and show the message once each.
    EXPECT_EQ(fWriteValue("HKXX", ProductKey, "V", "S", "1"), 99);
    EXPECT_EQ(fWriteValue(iniFile, "General", "Flag", "B", true), 99); // no Booleans in INI files
    expectWriteFailureShown(2);

    // A registry folder that cannot be made: the key cannot be created.
    MessageBox::clearScript();
    // Placing the registry below the INI file, a plain file, means its folder cannot be made.
    qputenv("ORVANE_REGISTRY", QFile::encodeName(iniFile + "/registry"));
    EXPECT_NE(fWriteValue("HKLM", ProductKey, "V", "S", "1"), 0);
    expectWriteFailureShown(1);
}

TEST_F(ModRegTest, IniMode)
{
    // For "S" the expected status is the length of the text read (9 for "STD_Calls", 11 for "the
    // default"), for "B" the whole number itself (12, result unchanged), and 0 for a missing
    // section or key.
    const struct {
        QString section, key, type, defaultText;
        qint32 status;
        QVariant result;
    } rows[] = {
        {"General", "Report", "S", "x", 9, "STD_Calls"},
        {"general", "REPORT", "s", "x", 9, "STD_Calls"},
        {"General", "Missing", "S", "the default", 11, "the default"},
        {"Nowhere", "Report", "S", "", 0, ""},
        {"General", "Count", "B", "kept", 12, "kept"}, // a whole number, result untouched
        {"General", "Missing", "B", "kept", 0, "kept"},
    };
    for (const auto& row : rows) {
        QVariant result;
        EXPECT_EQ(fReadValue(iniFile, row.section, row.key, row.type, row.defaultText, result), row.status)
            << row.key.toStdString();
        EXPECT_EQ(result, row.result) << row.key.toStdString();
    }

    EXPECT_EQ(fWriteValue(iniFile, "General", "User", "S", "Administrator"), 0);
    // A bool written as text is stored as "True", and a new section is appended at the end of the
    // file.
    EXPECT_EQ(fWriteValue(iniFile, "Other", "On", "S", true), 0);
    QFile ini(iniFile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), "[General]\r\nReport=STD_Calls\r\nCount=12\r\nUser=Administrator\r\n[Other]\r\nOn=True\r\n");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(ModRegTest, ProductValues)
{
    // Value names match regardless of case, and a subkey keeps values apart, so Version under
    // Collector is seen neither at the top nor under Processor.
    EXPECT_EQ(writeProductValue("DBType", "1"), 0);
    EXPECT_EQ(writeProductValue("Version", "1.14.0", "Collector"), 0);
    EXPECT_EQ(readProductValue("dbtype"), "1");
    EXPECT_EQ(readProductValue("Version", "Collector"), "1.14.0");
    EXPECT_EQ(readProductValue("Version"), "");
    EXPECT_EQ(readProductValue("Version", "Processor"), "");
    // The same stored value, read back through TempRegistry rather than through modReg.
    EXPECT_EQ(reg.productValue("Version", "Collector"), "1.14.0");
}
