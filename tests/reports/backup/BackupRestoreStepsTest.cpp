/*
 * Checks the pure steps behind the backup and restore progress panel. backupProgress moves a
 * module bar and an overall bar from per-table row counts. restoreProgress maps a count of lines
 * onto both bars. restoreEnd turns a RestoreSummary into whether the restore is complete, whether
 * a log row is kept, and the message shown. Each test runs a table of cases through one function
 * and checks the resulting fields after every case.
 */
#include "reports/backup/BackupRestoreSteps.h"

#include <gtest/gtest.h>

using namespace Reports;

// The progress panel's bars and how a restore ends, without the window.
namespace {

using BackupRestoreSteps::Bars;

TEST(BackupRestoreSteps, BackupBarsFollowTablesAndGroups)
{
    // All three groups; tblrawdata is empty.
    Bars bars;
    // The overall bar counts the three groups, so it runs from 0 to 3.
    bars.overallMaximum = 3;
    const struct {
        qint64 done, total;
        const char* table;
        int moduleMaximum, module, overall;
    } steps[] = {
        {1, 3, "tblphonedata", 3, 1, 0},
        {3, 3, "tblphonedata", 3, 0, 1},
        {0, 0, "tblrawdata", 3, 0, 2}, // an empty table leaves the maximum
        {2, 5, "tblextensions", 5, 2, 2},
        {5, 5, "tblextensions", 5, 0, 2},
        {0, 0, "tblphonesystem", 5, 0, 2},
        {1, 1, "tblsite", 5, 0, 2},
        {7, 8, "tblusers", 8, 7, 2},
        {9, 9, "tblusers", 8, 0, 3}, // more rows than counted
    };
    // The bars carry over from step to step, so each row's expectation depends on the rows before
    // it. A step whose done reaches total sets module to 0 and keeps the maximum; 9 of 9 stays at
    // 8. Overall rises only when tblphonedata, tblrawdata or tblusers finishes, the last table of
    // each group.
    for (const auto& s : steps) {
        BackupRestoreSteps::backupProgress(bars, s.done, s.total, s.table);
        EXPECT_EQ(bars.moduleMaximum, s.moduleMaximum) << s.table << " " << s.done;
        EXPECT_EQ(bars.module, s.module) << s.table << " " << s.done;
        EXPECT_EQ(bars.overall, s.overall) << s.table << " " << s.done;
    }
}

TEST(BackupRestoreSteps, RestoreBarsWrapEveryHundredLines)
{
    // Both bars take the count modulo 100; 250 lines gives 50.
    for (const auto& [lines, value] : {std::pair{0, 0}, {99, 99}, {100, 0}, {250, 50}}) {
        Bars bars;
        BackupRestoreSteps::restoreProgress(bars, lines);
        EXPECT_EQ(bars.module, value);
        EXPECT_EQ(bars.overall, value);
    }
}

TEST(BackupRestoreSteps, HowARestoreEnds)
{
    Backup::RestoreSummary clean;
    clean.inserted = 0; // nothing matched: still complete, still logged
    Backup::RestoreSummary refused;
    refused.inserted = 12;
    refused.refused = 2;
    refused.reasons = {"line 3: text after the statement's \")\"", "line 9: 1 values for the 2 columns of tblextensions"};
    refused.keptGroups = {"System Options"};
    // A copy of refused with no rows inserted, so the refusal reasons are all it has to report.
    Backup::RestoreSummary allRefused = refused;
    allRefused.inserted = 0;
    Backup::RestoreSummary unreadable;
    unreadable.fileRead = false;
    unreadable.error = "The backup file /x.ovb cannot be read: No such file or directory";

    const struct {
        Backup::RestoreSummary summary;
        bool complete, logRow;
        const char* says;
    } cases[] = {
        {clean, true, true, ""},
        {refused, false, true, "12 rows were restored and 2 lines were refused. Left as they were: System Options."},
        {allRefused, false, false, "line 9: 1 values"},
        {unreadable, false, false, "cannot be read: No such file or directory. Nothing was restored."},
    };
    for (const auto& c : cases) {
        const auto end = BackupRestoreSteps::restoreEnd(c.summary);
        EXPECT_EQ(end.complete, c.complete) << c.says;
        EXPECT_EQ(end.logRow, c.logRow) << c.says;
        // Only a fragment of the message is pinned, so the wording around it may change.
        EXPECT_TRUE(end.message.contains(c.says)) << end.message.toStdString();
    }
}

} // namespace
