/*
 * Tests the INI reader and writer: getString, getInt and readString look values up, and
 * writeString and deleteKey change a file in place. Each test writes its bytes through the
 * fixture's write into test.ini in a temporary folder, then reads the result back raw with
 * contents, so line ends and untouched lines are compared byte for byte. Sections and keys match
 * without regard to case and the first match wins. A key missing from the first section of a name
 * is still found in a later section of the same name.
 */
#include "platform/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file of the kinds of lines INI files hold, with CR LF line ends.
const QByteArray Mixed = "; report definition\r\n"
                         "[Data]\r\n"
                         "Name=True\r\n"
                         "  Spaced Key   =   spaced value   \r\n"
                         "Quoted=\"  kept blanks  \"\r\n"
                         "Single='x'\r\n"
                         "Inner=a \"b\" c\r\n"
                         "Half=\"open\r\n"
                         "Empty=\r\n"
                         "name=second of two\r\n"
                         "not a key line\r\n"
                         "\r\n"
                         "[options]\r\n"
                         "Filter=Ext = 201\r\n"
                         "Pound=\xA3"
                         "5\r\n"
                         "\r\n"
                         "[DATA]\r\n"
                         "Name=later section\r\n"
                         "Late=only here\r\n";

class ProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, which is declared first so it is constructed before this initializer runs.
    QString file = dir.filePath("test.ini");

    // Truncates so bytes from an earlier call in the same test are replaced whole. The ASSERT_TRUE
    // inside returns only from this helper, not from the test.
    void write(const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Gives an empty array when the file cannot be opened, so a missing file compares as empty.
    QByteArray contents() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes)
{
    write(Mixed);
    // Each row names a lookup in Mixed and the text it must give. A line without '=' is no key,
    // and a comment line is no key either, so both give the default. Filter lives only under
    // [options]. A lone opening quote is kept, because only a matched pair is dropped.
    const struct {
        QString section, key, expected;
    } rows[] = {
        {"Data", "Name", "True"},
        {"data", "NAME", "True"},                 // first match wins
        {" Data ", "Spaced Key", "spaced value"}, // blanks around names and values dropped
        {"Data", "Quoted", "  kept blanks  "},    // one pair of quotes dropped
        {"Data", "Single", "x"},
        {"Data", "Inner", "a \"b\" c"},
        {"Data", "Half", "\"open"},
        {"Data", "Empty", ""},
        {"Options", "Filter", "Ext = 201"},
        {"Options", "Pound", QString::fromUtf8("\xC2\xA3"
                                               "5")}, // Windows-1252 bytes
        {"Data", "Late", "only here"},                // a later section of the same name
        {"Data", "not a key line", "default"},
        {"Data", "Filter", "default"},
        {"Missing", "Name", "default"},
        {"Data", "; report definition", "default"},
    };
    for (const auto& row : rows) {
        QString value;
        // A buffer of 255 is large enough for every row, so nothing is cut. The returned count is
        // the length of the text put in value, so for the default rows it is 7.
        const qint32 count = Profile::getString(row.section, row.key, "default", value, 255, file);
        EXPECT_EQ(value, row.expected) << row.section.toStdString() << "/" << row.key.toStdString();
        EXPECT_EQ(count, row.expected.size());
    }
}

TEST_F(ProfileTest, BufferAndDefaultRules)
{
    // One 300-character value, longer than any buffer below.
    write("[S]\nLong=" + QByteArray(300, 'x') + "\n");
    // bufferSize counts a terminating character, so a buffer of n gives at most n-1 characters:
    // 255 gives 254, 3 gives 2, and 0 gives none. The default is cut the same way, so abcdef with
    // 4 gives abc.
    const struct {
        QString key, defaultText;
        qint32 bufferSize;
        QString expected;
    } rows[] = {
        {"Long", "", 255, QString(254, 'x')},
        {"Long", "", 3, "xx"},
        {"Long", "", 0, ""},
        {"Missing", "def  \t", 255, "def"}, // trailing blanks of a default go
        {"Missing", "  def", 255, "  def"},
        {"Missing", "abcdef", 4, "abc"},
    };
    for (const auto& row : rows) {
        // value starts as stale so each row proves that getString overwrites it, even with an
        // empty result.
        QString value = "stale";
        EXPECT_EQ(Profile::getString("S", row.key, row.defaultText, value, row.bufferSize, file), row.expected.size());
        EXPECT_EQ(value, row.expected);
    }
    QString value;
    // A file that does not exist, with an empty default, gives a count of 0.
    EXPECT_EQ(Profile::getString("S", "Long", "", value, 255, dir.filePath("none.ini")), 0);
    // readString takes no buffer size and returns all 300 characters.
    EXPECT_EQ(Profile::readString("S", "Long", file), QString(300, 'x'));
}

TEST_F(ProfileTest, ReadsWholeNumbers)
{
    // Numbers are read from the leading digits after blanks and an optional sign: 12abc gives 12
    // and abc gives 0. An empty value and a missing key both give the default 99. The lowercase
    // key b shows case does not matter.
    write("[N]\nA=42\nB= -7 \nC=12abc\nD=abc\nE=\nF=+3\n");
    const struct {
        QString key;
        qint32 expected;
    } rows[] = {{"A", 42}, {"b", -7}, {"C", 12}, {"D", 0}, {"E", 99}, {"F", 3}, {"Missing", 99}};
    for (const auto& row : rows)
        EXPECT_EQ(Profile::getInt("N", row.key, 99, file), row.expected) << row.key.toStdString();
}

// Writes keep every other line and the file's line ends.
TEST_F(ProfileTest, WritesInPlace)
{
    write(Mixed);
    ASSERT_TRUE(Profile::writeString("DATA", "NAME", "False", file)); // first of two, name kept
    ASSERT_TRUE(Profile::writeString("data", "Added", "1", file));    // end of the first section
    ASSERT_TRUE(Profile::writeString("Options", "Pound", QString::fromUtf8("\xE2\x82\xAC"), file));
    ASSERT_TRUE(Profile::writeString("New", "Key", " v ", file)); // new section at the end
    // Only the changed and added lines differ from Mixed: Name in the first [Data] section, Added
    // placed before the blank line that ends that section, Pound rewritten as one Windows-1252
    // byte, and [New] with its key appended after the last line. Every line keeps CR LF.
    EXPECT_EQ(contents(), "; report definition\r\n"
                          "[Data]\r\n"
                          "Name=False\r\n"
                          "  Spaced Key   =   spaced value   \r\n"
                          "Quoted=\"  kept blanks  \"\r\n"
                          "Single='x'\r\n"
                          "Inner=a \"b\" c\r\n"
                          "Half=\"open\r\n"
                          "Empty=\r\n"
                          "name=second of two\r\n"
                          "not a key line\r\n"
                          "Added=1\r\n"
                          "\r\n"
                          "[options]\r\n"
                          "Filter=Ext = 201\r\n"
                          "Pound=\x80\r\n"
                          "\r\n"
                          "[DATA]\r\n"
                          "Name=later section\r\n"
                          "Late=only here\r\n"
                          "[New]\r\n"
                          "Key= v \r\n");

    // Late exists only in the second [DATA] section, so the write changes it there instead of
    // adding a new line to the first.
    ASSERT_TRUE(Profile::writeString("data", "late", "changed", file)); // found in the later section
    EXPECT_EQ(Profile::readString("Data", "Late", file), "changed");
    // The value was stored with its blanks, as the contents above show, but reading trims them.
    EXPECT_EQ(Profile::readString("New", "Key", file), "v");
}

TEST_F(ProfileTest, CreatesFilesAndKeepsLineEnds)
{
    // No file exists yet, so the first write creates it with the section header and CR LF ends.
    ASSERT_TRUE(Profile::writeString("General", "Report", "STD_Calls", file));
    ASSERT_TRUE(Profile::writeString("General", "User", "Administrator", file));
    EXPECT_EQ(contents(), "[General]\r\nReport=STD_Calls\r\nUser=Administrator\r\n");

    write("[A]\nX=1"); // LF ends, no final line end
    ASSERT_TRUE(Profile::writeString("A", "Y", "2", file));
    // The missing final line end is supplied before the new line, and the new line takes LF, the
    // file's own line end.
    EXPECT_EQ(contents(), "[A]\nX=1\nY=2\n");

    // A folder that does not exist is not created, so the write fails.
    EXPECT_FALSE(Profile::writeString("A", "X", "1", dir.filePath("no folder/x.ini")));
}

TEST_F(ProfileTest, RefusesLineBreaksAndDeletesKeys)
{
    write("[A]\r\nX=1\r\nY=2\r\n");
    // A value, section or key holding a line break would split into extra lines, such as a new [B]
    // section, so each is refused. An empty key is refused as well. The file stays byte for byte
    // as it was.
    EXPECT_FALSE(Profile::writeString("A", "X", "1\r\n[B]\r\nZ=3", file));
    EXPECT_FALSE(Profile::writeString("A\n", "X", "1", file));
    EXPECT_FALSE(Profile::writeString("A", "", "1", file));
    EXPECT_EQ(contents(), "[A]\r\nX=1\r\nY=2\r\n");

    // deleteKey matches without regard to case and removes the whole line. Deleting a missing key
    // still reports success and changes nothing.
    EXPECT_TRUE(Profile::deleteKey("a", "x", file));
    EXPECT_TRUE(Profile::deleteKey("A", "Missing", file));
    EXPECT_EQ(contents(), "[A]\r\nY=2\r\n");
}
