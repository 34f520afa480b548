/*
 * Tests ReportDelivery against real temporary folders: the day's file names, the output folder
 * taken from a location, and filing a source file under the first name of the day not yet present,
 * either into a given folder or into the program's unsent folder. Results are read back through
 * contents, which gives a marker text for a file it cannot open, so a missing file never equals an
 * expected empty content.
 */
#include "reports/common/ProgramValues.h"
#include "reports/scheduled/ReportDelivery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// Report names of the day, the output folder, filing without replacing,
// and the folder of unsent reports.
namespace {

// Day and month differ here, so the expected names show the day_month_year order.
const QDate Day(2024, 3, 5);

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT here only returns from this helper, but gtest still marks the calling test
    // as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ReportDelivery, NamesOfTheDay)
{
    EXPECT_EQ(ReportDelivery::datePart(Day), "05_03_2024");
    EXPECT_EQ(ReportDelivery::fileName(Day, 1), "05_03_2024.csv");
    // Copy 1 has no suffix; from copy 2 on, _N goes before .csv, so copy 13 of the last day of the
    // year is 31_12_2024_13.csv.
    EXPECT_EQ(ReportDelivery::fileName(Day, 2), "05_03_2024_2.csv");
    EXPECT_EQ(ReportDelivery::fileName(QDate(2024, 12, 31), 13), "31_12_2024_13.csv");
}

TEST(ReportDelivery, OutputFolder)
{
    const struct {
        const char* location;
        const char* folder;
    } cases[] = {
        {"/srv/out/", "/srv/out"},
        {"/srv/out", "/srv/out"},
        {"/srv/out\\", "/srv/out"},
        {"/srv/out//", "/srv/out"},
        {"/", "/"},
        {"", ""},
        {"out/", "out"},
    };
    // Trailing slashes and backslashes are dropped, repeated ones included, but a bare / stays and
    // an empty location stays empty. The location is streamed so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(ReportDelivery::outputFolder(c.location), c.folder) << c.location;
}

TEST(ReportDelivery, FilesUnderTheFirstFreeNameAndNeverReplaces)
{
    QTemporaryDir folder;
    QTemporaryDir work;
    const QString source = work.filePath("rpt.tmp");
    write(source, "report one\r\n");
    // Takes the _2 name beforehand, so the second filing must skip it and land on _3 while this
    // file keeps its bytes.
    write(folder.filePath("05_03_2024_2.csv"), "someone else's\r\n");
    QString error;
    EXPECT_EQ(ReportDelivery::fileInto(folder.path(), source, Day, &error), folder.filePath("05_03_2024.csv"));
    write(source, "report two\r\n");
    EXPECT_EQ(ReportDelivery::fileInto(folder.path(), source, Day, &error), folder.filePath("05_03_2024_3.csv"));
    EXPECT_EQ(contents(folder.filePath("05_03_2024.csv")), "report one\r\n");
    EXPECT_EQ(contents(folder.filePath("05_03_2024_2.csv")), "someone else's\r\n");
    EXPECT_EQ(contents(folder.filePath("05_03_2024_3.csv")), "report two\r\n");
    // No other file is left in the folder, hidden ones included.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // A link of that name is never written through.
    QTemporaryDir other;
    ASSERT_TRUE(QFile::link(other.filePath("target.csv"), folder.filePath("06_03_2024.csv")));
    EXPECT_EQ(ReportDelivery::fileInto(folder.path(), source, QDate(2024, 3, 6), &error),
              folder.filePath("06_03_2024_2.csv"));
    // The link's target was never created, so the link's name counts as taken and nothing is
    // written through the link.
    EXPECT_FALSE(QFile::exists(other.filePath("target.csv")));
}

TEST(ReportDelivery, AFolderThatCannotTakeTheFileSaysSo)
{
    QTemporaryDir work;
    const QString source = work.filePath("rpt.tmp");
    write(source, "x");
    QString error;
    EXPECT_FALSE(ReportDelivery::fileInto(work.filePath("missing"), source, Day, &error));
    EXPECT_TRUE(error.contains(work.filePath("missing"))) << error.toStdString();
    // Here the folder exists but the source does not.
    EXPECT_FALSE(ReportDelivery::fileInto(work.path(), work.filePath("no-source"), Day, &error));
    EXPECT_FALSE(QFile::exists(work.filePath("05_03_2024.csv"))); // the claimed name is given back
}

TEST(ReportDelivery, UnsentReportsAreKeptBesideTheTasks)
{
    QTemporaryDir program;
    // keepUnsent finds its folder from the program folder. The test makes Reports/Scheduled but
    // not Unsent, so keepUnsent must create Unsent itself.
    setProgramFolder(program.path());
    ASSERT_TRUE(QDir(program.path()).mkpath("Reports/Scheduled"));
    const QString source = program.filePath("rpt.tmp");
    write(source, "kept\r\n");
    QString error;
    EXPECT_EQ(ReportDelivery::keepUnsent(source, Day, &error), program.filePath("Reports/Scheduled/Unsent/05_03_2024.csv"));
    EXPECT_EQ(ReportDelivery::keepUnsent(source, Day, &error),
              program.filePath("Reports/Scheduled/Unsent/05_03_2024_2.csv"));
    // Resets the shared program folder so that later tests do not resolve paths into this
    // temporary one.
    setProgramFolder({});
}

} // namespace
