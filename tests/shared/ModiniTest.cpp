/*
 * Writes keys with WriteIni and reads them back with ReadIni on a temporary file. A later write
 * with differently-cased section and key names overwrites the earlier value instead of adding a
 * new section. A read is cut to 254 characters while the file keeps the full value. A write into a
 * missing folder reports failure.
 */
#include "shared/Modini.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Modini, WritesAndReadsKeys)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("STD_Calls.ovt");
    EXPECT_EQ(ReadIni("Data", "Date", file), ""); // no file yet

    EXPECT_TRUE(WriteIni("Data", "Date", "True", QVariant(file)));
    EXPECT_TRUE(WriteIni("Options", "Filter", QString(300, 'f'), file));
    EXPECT_TRUE(WriteIni("data", "DATE", "False", file));

    const struct {
        QString section, key, expected;
    } rows[] = {
        {"Data", "Date", "False"},
        {"Options", "Filter", QString(254, 'f')}, // cut to the 255-character buffer
        {"Options", "Missing", ""},
        {"Missing", "Date", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ReadIni(row.section, row.key, file), row.expected) << row.key.toStdString();

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file keeps all 300 characters and the first-written "Data" and "Date" spelling, with CR
    // LF line ends.
    EXPECT_EQ(f.readAll(), "[Data]\r\nDate=False\r\n[Options]\r\nFilter=" + QByteArray(300, 'f') + "\r\n");
}

TEST(Modini, ReportsAWriteThatCannotHappen)
{
    QTemporaryDir dir;
    EXPECT_FALSE(WriteIni("Data", "Date", "True", dir.filePath("missing folder/a.ovt")));
}
