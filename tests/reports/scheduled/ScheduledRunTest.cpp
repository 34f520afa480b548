/*
 * Checks which Report values ScheduledRun::definitionFile turns into a file path under a given
 * program folder. The test builds real files and symbolic links in a temporary program folder and
 * in a second, unrelated temporary folder. It then expects each accepted case to give a path with
 * an empty error, and each refused case to give no path with a non-empty error.
 */
#include "reports/scheduled/ScheduledRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// Which definition files a task's Report may name: only files directly
// inside Reports/Standard, since the definition's Where is executed.
namespace {

TEST(ScheduledRunDefinition, OnlyFilesInsideTheStandardFolder)
{
    // Two separate temporary folders, so one link can point wholly outside the program folder.
    QTemporaryDir program;
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(program.path()).mkpath("Reports/Standard/Sub"));
    for (const QString& path : {program.filePath("Reports/Standard/STD_All Calls.ovt"),
                                program.filePath("Reports/Standard/Sub/STD_x.ovt"), program.filePath("Reports/STD_up.ovt"),
                                outside.filePath("STD_secret.ovt")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Judging by the cases, the check follows a link to its target: STD_Link, whose target is
    // outside, is refused, while STD_Inside, whose target stays in Standard, is accepted.
    ASSERT_TRUE(QFile::link(outside.filePath("STD_secret.ovt"), program.filePath("Reports/Standard/STD_Link.ovt")));
    ASSERT_TRUE(QFile::link(program.filePath("Reports/Standard/STD_All Calls.ovt"),
                            program.filePath("Reports/Standard/STD_Inside.ovt")));

    // Both separators are accepted, but "Standard" must match with its case as written. Absolute
    // paths, a leading slash, subfolders, climbs through "..", folders, missing files and the
    // empty string are all refused.
    const struct {
        QString report;
        bool accepted;
    } cases[] = {
        {"Standard\\STD_All Calls.ovt", true},
        {"Standard/STD_All Calls.ovt", true},
        {"Standard\\STD_Inside.ovt", true},
        {"Standard\\STD_Link.ovt", false},
        {"Standard\\..\\STD_up.ovt", false},
        {"..\\Reports\\Standard\\STD_All Calls.ovt", false},
        {"Standard\\Sub\\STD_x.ovt", false},
        {"Standard\\Sub", false},
        {"Standard\\", false},
        {"Standard\\..", false},
        {program.filePath("Reports/Standard/STD_All Calls.ovt"), false},
        {"/Standard/STD_All Calls.ovt", false},
        {"standard\\STD_All Calls.ovt", false},
        {"Standard\\STD_Missing.ovt", false},
        {"", false},
    };
    for (const auto& c : cases) {
        QString error;
        const std::optional<QString> file = ScheduledRun::definitionFile(program.path(), c.report, &error);
        EXPECT_EQ(file.has_value(), c.accepted) << c.report.toStdString();
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.report.toStdString() << ": " << error.toStdString();
    }
}

} // namespace
