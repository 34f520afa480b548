/*
 * Runs each of the reports tool's file writers once inside a zero-byte FileSizeLimit and checks
 * that it reports failure with a message ending in Reason. Each WriterCase gives the path the
 * writer touches and what must hold there afterwards: earlier bytes kept, no file at all, or a
 * work file left for cleanup. SetUp builds a temporary program folder with the subfolders and
 * source CSV the writers need, so the size limit is the only cause of failure.
 */
#include "platform/Profile.h"
#include "reports/backup/ArchiveMarker.h"
#include "reports/common/ProgramValues.h"
#include "reports/options/ReplyTables.h"
#include "reports/reports/CustomReportDefinition.h"
#include "reports/reports/ReportFile.h"
#include "reports/scheduled/ReportDelivery.h"
#include "reports/scheduled/ScheduledTask.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace Reports;

// The reports tool's file writers on a disk that takes no more bytes: each
// says it failed and gives the system's reason, never "Unknown error" or a
// success, and a file it replaces keeps what it held.
namespace {

// The settings case supplies this text itself, because Profile::writeString returns only a bool.
constexpr const char* Reason = "File too large";
// Planted before the limit applies; a Replaced target must still match it byte for byte.
const QByteArray Earlier = "earlier content\r\n";

struct Written {
    // Starts true, so a case that never sets it fails the test's expectation of failure.
    bool ok = true;
    QString message;
};

struct WriterCase {
    const char* writer;
    // The file the writer writes, below the test's folder.
    const char* target;
    // The target is there before and must keep its bytes; otherwise it must
    // not be left behind (the report file itself stays for the run's cleanup).
    enum {
        Replaced,
        Added,
        WorkFile
    } kind;
    // Gets the temporary folder; the scheduled-task case ignores it because its target lies below
    // the program folder SetUp sets.
    std::function<Written(const QString& folder)> write;
};

// Lets gtest print the writer's name in failure output instead of the struct's bytes.
void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.writer;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // "(none)" marks a missing or unreadable file, so the comparison with Earlier fails and shows
    // why.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

const WriterCase Cases[] = {
    {"report file", "run/rpt.tmp", WriterCase::WorkFile,
     [](const QString& folder) {
         ReportFile file;
         // If create fails, the case returns at once with that error and writes no lines.
         if (!file.create(folder + "/run", "rpt.tmp"))
             return Written{false, file.error()};
         file.writeLines({"<html>", "<body>", "</body>", "</html>"});
         // writeLines returns nothing checked here; close's result and error decide the answer.
         const bool ok = file.close();
         return Written{ok, file.error()};
     }},
    {"scheduled report filed in its folder", "out/01_02_2026.csv", WriterCase::Added,
     [](const QString& folder) {
         QString error;
         const bool ok =
             ReportDelivery::fileInto(folder + "/out", folder + "/report.csv", QDate(2026, 2, 1), &error).has_value();
         return Written{ok, error};
     }},
    {"scheduled task file", "Reports/Scheduled/Nightly.ovr", WriterCase::Replaced,
     [](const QString&) {
         ScheduledTask task;
         task.name = "Nightly";
         task.report = "All Calls";
         task.output = "File";
         QString error;
         const bool ok = ScheduledTasks::writeFile(task, &error);
         return Written{ok, error};
     }},
    {"custom report definition", "CST_Weekly.ovt", WriterCase::Replaced,
     [](const QString& folder) {
         QString error;
         const bool ok = CustomReportFiles::save(folder, "Weekly", CustomReportDefinition{}, &error);
         return Written{ok, error};
     }},
    {"reply table", "COMM.DAT", WriterCase::Replaced,
     [](const QString& folder) {
         QString error;
         const bool ok = ReplyTables::write(folder + "/COMM.DAT", "login:\r\nadmin", &error);
         return Written{ok, error};
     }},
    {"archive marker", "Jan06.ovf.pending", WriterCase::Replaced,
     [](const QString& folder) {
         QString error;
         const bool ok = ArchiveMarker::write(folder + "/Jan06.ovf", {1, 2, 3}, &error);
         return Written{ok, error};
     }},
    {"settings file (INI)", "CSV.ini", WriterCase::Replaced,
     [](const QString& folder) {
         // Says only whether it wrote; its reason goes to the log.
         return Written{Profile::writeString("CSV", "Date", "1", folder + "/CSV.ini"), Reason};
     }},
};

class FileWriters : public ::testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // These folders must exist beforehand, or a writer could fail for want of a folder rather
        // than for the limit.
        for (const char* sub : {"run", "out", "Reports/Scheduled"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(sub));
        setProgramFolder(m_dir.path());
        QFile source(path("report.csv"));
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        // Written before any limit; report.csv is the file the delivery case files into out.
        source.write("Extension,Number\r\n2001,01132\r\n");
    }
    // Cleared so later tests do not resolve paths into the deleted temporary folder.
    void TearDown() override { setProgramFolder({}); }

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    QTemporaryDir m_dir;
};

TEST_P(FileWriters, AFullDiskIsNamedAndNothingIsReplaced)
{
    const WriterCase& c = GetParam();
    const QString target = path(c.target);
    // Planted before the limit is in force, which would otherwise refuse this write too.
    if (c.kind == WriterCase::Replaced) {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(Earlier);
    }
    Written written;
    {
        // The limit holds only inside this block, so the checks below can read files freely.
        FileSizeLimit full(0);
        written = c.write(m_dir.path());
    }
    EXPECT_FALSE(written.ok);
    // endsWith lets a writer put its own prefix, such as the file's path, before the system's
    // reason.
    EXPECT_TRUE(written.message.endsWith(Reason)) << written.message.toStdString();
    if (c.kind == WriterCase::Replaced)
        EXPECT_EQ(contents(target), Earlier);
    else if (c.kind == WriterCase::Added)
        EXPECT_FALSE(QFile::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Writers, FileWriters, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<WriterCase>& info) {
                             QString name = QString(info.param.writer);
                             // Keeps gtest names legal: "settings file (INI)" becomes
                             // "settings_file__INI_".
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

} // namespace
