/*
 * Tests CsvColumns::read, which loads CSV.ini from a folder and maps each key of its [Values]
 * section to a field number. One test checks a full map in which every key's number is read. The
 * other checks that each kind of unusable map, and a folder without the file, fails with an error
 * that names the problem.
 */
#include "loaders/importer/CsvColumns.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Importer;

namespace {

// ASSERT is allowed here only because the function returns void, and a failure leaves just this
// function, not the test.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Keys are listed in keyNames order with numbers 1 to 15, so key k maps to field k + 1. Site's
// blanks around its number are expected to be ignored.
const QByteArray FullMap = "[Values]\r\nDate=1\r\nTime=2\r\nDuration=3\r\nExtension=4\r\nNumRings=5\r\n"
                           "OrigNum=6\r\nDestNum=7\r\nInternal=8\r\nError=9\r\nSupervision=10\r\n"
                           "Speedcall=11\r\nForward=12\r\nTrunk=13\r\nAccount=14\r\nSite= 15 \r\n";

TEST(ImporterCsvColumns, ReadsEveryKeyOfTheValuesSection)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("CSV.ini"), FullMap);
    QString error;
    const auto columns = CsvColumns::read(dir.path(), &error);
    ASSERT_TRUE(columns) << error.toStdString();
    for (int k = 0; k < CsvColumns::KeyCount; ++k)
        EXPECT_EQ(columns->column(CsvColumns::Key(k)), k + 1) << CsvColumns::keyNames().at(k).toStdString();
}

TEST(ImporterCsvColumns, AnUnusableMapIsAClearError)
{
    struct Row {
        QByteArray from;
        QByteArray to;
        const char* inError;
    };
    // Each row edits one piece of FullMap. The last row sets Date, Time and Duration all to 0, and
    // the error names Date.
    const Row rows[] = {
        {"Account=14", "Acount=14", "Account"},       // a key missing
        {"Internal=8", "Internal=eight", "Internal"}, // not a whole number
        {"Trunk=13", "Trunk=-1", "Trunk"},            // negative
        {"Date=1\r\nTime=2\r\nDuration=3", "Date=0\r\nTime=0\r\nDuration=0", "no field for Date"},
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        // replace() changes its object in place, so it works on a copy and FullMap stays whole for
        // the next row.
        writeFile(dir.filePath("CSV.ini"), QByteArray(FullMap).replace(row.from, row.to));
        QString error;
        EXPECT_FALSE(CsvColumns::read(dir.path(), &error)) << row.to.constData();
        EXPECT_TRUE(error.contains(row.inError)) << error.toStdString();
    }
    QTemporaryDir empty;
    QString error;
    EXPECT_FALSE(CsvColumns::read(empty.path(), &error));
    EXPECT_TRUE(error.contains("CSV.ini")) << error.toStdString();
}

} // namespace
