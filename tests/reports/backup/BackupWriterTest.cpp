/*
 * Checks the backup writer's text and file rules. These cover how a value becomes a literal, how a
 * raw data value loses its line end, and the fixed table order with its column heads. They also
 * cover which groups pick which tables and how lossy rows are summarised. The file tests pass a
 * connection name that cannot be opened: with every group chosen the first table read fails, and
 * with none the write still succeeds. The failing write must leave an existing file and its folder
 * as they were, and every written file gets mode 0600.
 */
#include "platform/Ansi.h"
#include "reports/backup/BackupWriter.h"
#include "support/FileMode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// The backup line: every value in apostrophes, an apostrophe doubled and
// nothing else escaped.
namespace {

TEST(BackupWriter, Literals)
{
    const struct {
        const char* value;
        const char* literal;
    } cases[] = {
        {"Reception", "'Reception'"},
        {"", "''"},
        {"O'Neill", "'O''Neill'"},
        {"''", "''''''"},
        {"C:\\Reports\\", "'C:\\Reports\\'"},
        {"a,b)", "'a,b)'"},
        {"a\r\nb", "'a\r\nb'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Backup::literal(c.value), c.literal) << c.value;
}

TEST(BackupWriter, RawDataLosesOnlyItsLineEnd)
{
    const struct {
        const char* data;
        // Every trailing CR and LF is cut, however many; a CR inside the text and a trailing space
        // stay.
        const char* written;
    } cases[] = {
        {"ABCDEF\r\n", "ABCDEF"},
        {"ABCDEF", "ABCDEF"}, // no line end: nothing is cut
        {"AB\n", "AB"},
        {"\r\n", ""},
        {"", ""},
        {"A\rB\r\n\r\n", "A\rB"},
        {"x \r", "x "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Backup::rawDataValue(c.data), c.written) << c.data;
}

TEST(BackupWriter, TablesAndLines)
{
    QStringList names;
    for (const Backup::Table& t : Backup::tables())
        names.append(t.name);
    EXPECT_EQ(names, QStringList({"tblphonedata", "tblrawdata", "tblextensions", "tblphonesystem", "tblsite", "tblusers"}));
    // Index 3 is tblphonesystem. Its head keeps the column spelling as the table has it and ends
    // with the opening parenthesis that line fills.
    EXPECT_EQ(Backup::tables().at(3).head(),
              "INSERT INTO tblphonesystem(SystemID,Manafacturer,Model,IP,Port,Username,Password,VMNumber) VALUES (");
    EXPECT_EQ(Backup::tables().at(4).columns.size(), 14);
    // line joins the literals with commas after the head and closes the parenthesis.
    EXPECT_EQ(Backup::line(Backup::tables().at(2), {"2001", "Reception"}),
              "INSERT INTO tblextensions(ExtensionNo,Name) VALUES ('2001','Reception')");
}

TEST(BackupWriter, GroupsChooseTables)
{
    const struct {
        Backup::Groups groups;
        const char* written; // per table in order, "1"/"0"
    } cases[] = {
        {{true, false, false}, "100000"},
        {{false, true, false}, "010000"},
        {{false, false, true}, "001111"},
        {Backup::Groups::all(), "111111"},
    };
    for (const auto& c : cases) {
        QString written;
        for (const Backup::Table& t : Backup::tables())
            written += t.inBackup(c.groups) ? '1' : '0';
        EXPECT_EQ(written, c.written);
    }
}

TEST(BackupWriter, LossyRowsNameTablesAndKeys)
{
    QList<Backup::LossyRow> rows;
    for (int id = 1; id <= 12; ++id)
        rows.append(Backup::LossyRow{"tblphonedata", QString::number(id)});
    rows.append(Backup::LossyRow{"tblsite", "3"});
    const QString text = Backup::lossyRowsText(rows);
    // Only ten keys per table are named, then a count of the rest: 12 ids give 1 to 10 "and 2
    // more". Tables are separated by "; ", and the text ends with a full stop.
    EXPECT_TRUE(text.contains("tblphonedata ID 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more; tblsite ID 3."))
        << text.toStdString();
}

TEST(BackupWriter, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.ovb");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("good old backup\r\n");
    old.close();

    const Backup::Outcome failed = Backup::writeBackup(path, Backup::Groups::all(), "no such connection");
    EXPECT_FALSE(failed.written);
    EXPECT_TRUE(failed.error.contains("tblphonedata cannot be read")) << failed.error.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "good old backup\r\n");
    // Only backup.ovb remains in the folder, so the failed write leaves no other file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"backup.ovb"});

    // A missing folder fails at writing rather than reading.
    const Backup::Outcome unwritable = Backup::writeBackup(dir.filePath("missing/folder/backup.ovb"), Backup::Groups::all(), "no such connection");
    EXPECT_FALSE(unwritable.written);
    EXPECT_TRUE(unwritable.error.contains("cannot be written")) << unwritable.error.toStdString();
}

TEST(BackupWriter, FilesAreForTheOwnerOnly)
{
    // Under umask 0022 a plain new file would be 0644. The old file is also set to 0644, so 0600
    // must come from the writer for both the replaced and the fresh file.
    ScopedUmask permissive(0022);
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.ovb");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // No group: an empty file, replacing the old one, still private.
    const Backup::Outcome empty = Backup::writeBackup(path, Backup::Groups(), "no such connection");
    ASSERT_TRUE(empty.written) << empty.error.toStdString();
    EXPECT_EQ(fileMode(path), 0600);
    const QString fresh = dir.filePath("fresh.ovb");
    ASSERT_TRUE(Backup::writeBackup(fresh, Backup::Groups(), "no such connection").written);
    EXPECT_EQ(fileMode(fresh), 0600);
}

} // namespace
