#include "platform/Ansi.h"
#include "reports/backup/BackupWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The backup line: every value a literal the server reads back unchanged.
namespace {

TEST(BackupWriter, Literals)
{
    const struct {
        const char* value;
        const char* dbType;
        const char* literal;
    } cases[] = {
        {"Reception", "1", "'Reception'"},
        {"", "3", "''"},
        {"O'Neill", "3", "'O''Neill'"},
        {"''", "2", "''''''"},
        {"C:\\Reports\\", "1", "'C:\\\\Reports\\\\'"},   // MySQL reads a backslash as an escape
        {"C:\\Reports\\", "3", "'C:\\Reports\\'"},
        {"C:\\Reports\\", "2", "'C:\\Reports\\'"},
        {"a,b)", "1", "'a,b)'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Backup::literal(c.value, *SqlDialect::forType(c.dbType)), c.literal) << c.value << " on " << c.dbType;
}

TEST(BackupWriter, RawDataLosesOnlyItsLineEnd)
{
    const struct {
        const char* data;
        const char* written;
    } cases[] = {
        {"ABCDEF\r\n", "ABCDEF"},
        {"ABCDEF", "ABCDEF"},           // no line end: nothing is cut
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
    EXPECT_EQ(names, QStringList({"tblphonedata", "tblrawdata", "tblextensions", "tblphonesystem", "tblsite",
                                  "tblusers"}));
    EXPECT_EQ(Backup::tables().at(3).head(),
              "INSERT INTO tblphonesystem(SystemID,Manafacturer,Model,IP,Port,Username,Password,VMNumber) VALUES (");
    EXPECT_EQ(Backup::tables().at(4).columns.size(), 14);
    EXPECT_EQ(Backup::line(Backup::tables().at(2), {"2001", "Reception"}, SqlDialect(SqlDialect::Server::MySql)),
              "INSERT INTO tblextensions(ExtensionNo,Name) VALUES ('2001','Reception')");
}

TEST(BackupWriter, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.ovb");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("good old backup\r\n");
    old.close();

    {
        Backup::Writer writer(path);
        QString error;
        ASSERT_TRUE(writer.begin(&error));
        EXPECT_FALSE(writer.writeTable(Backup::tables().first(), "no such connection", &error));
        EXPECT_FALSE(error.isEmpty());
    }   // abandoned without commit
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "good old backup\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"backup.ovb"});

    Backup::Writer unwritable(dir.filePath("missing/folder/backup.ovb"));
    QString error;
    EXPECT_FALSE(unwritable.begin(&error));
    EXPECT_TRUE(error.contains("cannot be written")) << error.toStdString();
}

} // namespace
