/*
 * Tests ImporterSettings, which loads and saves the importer's column map file and the two
 * registry switches Importer and CollectDB. Each test gets a temporary root with Importer and
 * Reports folders and its own registry values; folder() is the Importer folder and csvIni() the
 * map file in it. The cases cover where the folder is found, keeping other sections and keys,
 * byte-identical round trips, fifteen zeros for empty boxes, refusal of anything but a whole
 * number from zero, how each switch is read, and failures that leave both file and registry
 * untouched.
 */
#include "loaders/importer/CsvColumns.h"
#include "reports/common/ProgramValues.h"
#include "reports/sites/ImporterSettings.h"
#include "shared/CsvColumnMap.h"
#include "support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Importer;
using namespace Reports;

namespace {

using Values = ImporterSettings::Values;

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Fills the columns in key order (key 0 is Date, key 1 Time, and so on), leaves the rest empty,
// and sets both switches.
Values mapOf(std::initializer_list<const char*> columns, bool importerOn = true, bool collectToCsv = false)
{
    Values values;
    int key = 0;
    for (const char* column : columns)
        values.columns[key++] = QLatin1String(column);
    values.importerOn = importerOn;
    values.collectToCsv = collectToCsv;
    return values;
}

class ImporterSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath("Importer"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("Reports"));
    }
    QString folder() const { return QDir(m_root.path()).filePath("Importer"); }
    QString csvIni() const { return QDir(folder()).filePath(CsvColumnMap::FileName); }

    QTemporaryDir m_root;
    TempRegistry m_registry;
};

// Beside the reports tool's own folder.
TEST_F(ImporterSettingsTest, TheImporterFolderIsBesideTheProgramFolder)
{
    setProgramFolder(QDir(m_root.path()).filePath("Reports"));
    EXPECT_EQ(ImporterSettings::importerFolder(), QDir::cleanPath(folder()));
    // The program folder is global state, so it is cleared again before the test ends.
    setProgramFolder({});
}

// Other sections and keys stay, and a map saved, loaded and saved again
// leaves the file byte for byte as it was; the importer reads it.
TEST_F(ImporterSettingsTest, AMapSavedLoadedAndSavedAgainIsUnchanged)
{
    // The existing Date=8 in [Values] is rewritten in place, while the comment line, [Other] and
    // Notes are kept, as the expected start shows.
    writeFile(csvIni(), "; kept\r\n[Other]\r\nDate=99\r\n[Values]\r\nNotes=kept too\r\nDate=8\r\n");
    // Key 4, NumRings, is empty and key 13, Account, is padded with spaces; they are saved as 0
    // and 14.
    const Values saved = mapOf({"1", "2", "3", "4", "", "6", "7", "0", "0", "0", "0", "0", "12", " 14 ", "15"}, true, true);
    QString error;
    ASSERT_TRUE(ImporterSettings::save(folder(), saved, &error)) << error.toStdString();
    const QByteArray first = fileBytes(csvIni());
    EXPECT_TRUE(first.startsWith("; kept\r\n[Other]\r\nDate=99\r\n[Values]\r\nNotes=kept too\r\nDate=1\r\n"))
        << first.toStdString();
    EXPECT_TRUE(first.contains("\r\nNumRings=0\r\n"));
    EXPECT_TRUE(first.contains("\r\nAccount=14\r\n"));
    // No .saving file is left beside the map after a successful save.
    EXPECT_FALSE(QFile::exists(csvIni() + ".saving"));

    // Loading gives back the written texts, so the empty box reads "0" and " 14 " reads "14". This
    // is why a second save changes no byte.
    const Values loaded = ImporterSettings::load(folder());
    EXPECT_EQ(loaded.columns[0], "1");
    EXPECT_EQ(loaded.columns[4], "0");
    EXPECT_EQ(loaded.columns[13], "14");
    EXPECT_TRUE(loaded.importerOn);
    EXPECT_TRUE(loaded.collectToCsv);
    ASSERT_TRUE(ImporterSettings::save(folder(), loaded, &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(csvIni()), first);

    // The importer's own reader parses the same file into numbers.
    const std::optional<CsvColumns> read = CsvColumns::read(folder(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->column(CsvColumns::Date), 1);
    EXPECT_EQ(read->column(CsvColumns::NumRings), 0);
    EXPECT_EQ(read->column(CsvColumns::Trunk), 12);
    EXPECT_EQ(read->column(CsvColumns::Account), 14);
    EXPECT_EQ(read->column(CsvColumns::Site), 15);
}

TEST_F(ImporterSettingsTest, EmptyBoxesAreWrittenAsFifteenZeros)
{
    QString error;
    ASSERT_TRUE(ImporterSettings::save(folder(), Values{}, &error)) << error.toStdString();
    // One CRLF line per key, in CsvColumnMap::keyNames() order.
    QByteArray expected = "[Values]\r\n";
    for (const QString& key : CsvColumnMap::keyNames())
        expected += key.toLatin1() + "=0\r\n";
    EXPECT_EQ(fileBytes(csvIni()), expected);
}

// A wrong box names itself, and nothing at all is written.
TEST_F(ImporterSettingsTest, AnythingButAWholeNumberFromZeroIsRefused)
{
    writeFile(csvIni(), "[Values]\r\nDate=5\r\n");
    m_registry.setProductValue("Importer", "");
    // Every text is put in key 5, whose caption is Orig Number: letters, a minus sign, a fraction,
    // an inner space and a number too large.
    for (const auto& [text, caption] : {std::pair{"abc", "Orig Number"}, std::pair{"-1", "Orig Number"},
                                        std::pair{"1.5", "Orig Number"}, std::pair{"1 2", "Orig Number"},
                                        std::pair{"9999999999", "Orig Number"}}) {
        Values values = mapOf({"1", "2", "3", "4", "5"});
        values.columns[5] = QLatin1String(text);
        QString error;
        EXPECT_FALSE(ImporterSettings::save(folder(), values, &error)) << text;
        EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(caption))) << error.toStdString();
    }
    // After every refusal the earlier file and the empty registry value are unchanged.
    EXPECT_EQ(fileBytes(csvIni()), "[Values]\r\nDate=5\r\n");
    EXPECT_EQ(m_registry.productValue("Importer"), "");
}

TEST_F(ImporterSettingsTest, TheSwitchesAreWrittenAsOneAndZero)
{
    // Each switch is saved as "1" or "0", whichever way the other one is set.
    for (const auto& [importerOn, collectToCsv] : {std::pair{true, false}, std::pair{false, true}}) {
        QString error;
        ASSERT_TRUE(ImporterSettings::save(folder(), mapOf({"1"}, importerOn, collectToCsv), &error));
        EXPECT_EQ(m_registry.productValue("Importer"), importerOn ? "1" : "0");
        EXPECT_EQ(m_registry.productValue("CollectDB"), collectToCsv ? "1" : "0");
    }
}

// Each switch as the program that reads it: the importer runs unless
// Importer is exactly "0"; the collector writes files unless CollectDB is
// "0" or empty.
TEST_F(ImporterSettingsTest, TheSwitchesShowWhatTheirReadersDo)
{
    struct Row {
        const char* stored;
        bool importerOn;
        bool collectToCsv;
    };
    // Both values hold the same text. Empty reads as importer on and collector off, "0" as both
    // off, and "1" or any other text as both on.
    for (const Row& row : {Row{"", true, false}, Row{"0", false, false}, Row{"1", true, true}, Row{"yes", true, true}}) {
        m_registry.setProductValue("Importer", row.stored);
        m_registry.setProductValue("CollectDB", row.stored);
        const Values values = ImporterSettings::load(folder());
        EXPECT_EQ(values.importerOn, row.importerOn) << row.stored;
        EXPECT_EQ(values.collectToCsv, row.collectToCsv) << row.stored;
    }
}

TEST_F(ImporterSettingsTest, AMissingFileOrKeyLeavesItsBoxEmpty)
{
    // With no file at all, every box is empty.
    EXPECT_EQ(ImporterSettings::load(folder()).columns, Values{}.columns);
    writeFile(csvIni(), "[Values]\r\nTime=2\r\nSite=7\r\n");
    const Values values = ImporterSettings::load(folder());
    // Only Time, key 1, and Site, key 14, are in the file.
    for (int key = 0; key < ImporterSettings::KeyCount; ++key)
        EXPECT_EQ(values.columns[key], key == 1 ? "2" : key == 14 ? "7"
                                                                  : "")
            << key;
}

TEST_F(ImporterSettingsTest, AMissingImporterFolderIsSaidAndNothingIsWritten)
{
    const QString missing = QDir(m_root.path()).filePath("NoImporter");
    QString error;
    EXPECT_FALSE(ImporterSettings::save(missing, mapOf({"1"}), &error));
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
    // save does not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(m_registry.productValue("Importer"), "");
    EXPECT_EQ(m_registry.productValue("CollectDB"), "");
}

// A map that cannot be written (here a folder stands in its place) is said,
// and the registry is left alone.
TEST_F(ImporterSettingsTest, AMapThatCannotBeWrittenIsSaid)
{
    // A folder with the map file's name makes the write fail.
    ASSERT_TRUE(QDir(folder()).mkdir(CsvColumnMap::FileName));
    QString error;
    EXPECT_FALSE(ImporterSettings::save(folder(), mapOf({"1"}), &error));
    EXPECT_TRUE(error.contains("not saved")) << error.toStdString();
    EXPECT_TRUE(QFileInfo(csvIni()).isDir());
    EXPECT_EQ(m_registry.productValue("Importer"), "");
}

} // namespace
