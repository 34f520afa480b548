/*
 * Turns a backup or restore job's progress into values for the window's two bars, and a restore's
 * summary into what the window shows at its end. The only state changed is the Bars passed in.
 */
#include "reports/backup/BackupRestoreSteps.h"

#include "shared/Commit.h"

#include <algorithm>
#include <limits>

namespace Reports {

namespace BackupRestoreSteps {

namespace {

constexpr int LinesPerTurn = 100;

int barValue(qint64 value)
{
    // Keeps a count within a bar's int range: for example, a total of three billion rows shows as
    // the largest int.
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

void backupProgress(Bars& bars, qint64 done, qint64 total, const QString& tableName)
{
    // An empty table (0 of 0) takes this branch too, so its zero total never becomes the module
    // bar's maximum.
    if (done >= total) {
        bars.module = 0;
        const Backup::Table* table = Backup::table(tableName);
        // A table not in the list does not move the overall bar. At 100 of 100 the bar stays at
        // 100.
        if (table && table->endsGroup())
            bars.overall = qMin(bars.overall + 1, bars.overallMaximum);
        return;
    }
    bars.moduleMaximum = barValue(total);
    bars.module = barValue(done);
}

void restoreProgress(Bars& bars, qint64 lines)
{
    // For example, 250 lines read puts both bars at 50, within their default maximum of 100.
    bars.module = int(lines % LinesPerTurn);
    bars.overall = int(lines % LinesPerTurn);
}

RestoreEnd restoreEnd(const Backup::RestoreSummary& summary)
{
    RestoreEnd end;
    if (summary.clean()) {
        end.complete = true;
        end.logRow = true;
        return end;
    }
    if (!summary.fileRead) {
        // Every group is rolled back when the file cannot be read to its end.
        end.message = summary.error + QStringLiteral(". Nothing was restored.");
    } else {
        // The log row is written only when the partial restore inserted at least one row; an
        // unread file never writes it.
        end.logRow = summary.inserted > 0;
        end.message = QStringLiteral("The restore is not complete: %1 rows were restored and %2 lines were "
                                     "refused.")
                          .arg(summary.inserted)
                          .arg(summary.refused);
        if (!summary.keptGroups.isEmpty())
            end.message += QStringLiteral(" Left as they were: %1.").arg(summary.keptGroups.join(QStringLiteral(", ")));
        if (!summary.unknownGroups.isEmpty())
            end.message += QLatin1Char(' ')
                + Database::unknownOutcomeText(
                               QStringLiteral("The restore of %1").arg(summary.unknownGroups.join(QStringLiteral(", "))),
                               QStringLiteral("Restore the file again to be sure: a restore replaces those tables, so "
                                              "restoring it twice gives the same rows."),
                               summary.unknownWhy);
    }
    // The reasons are added in both incomplete cases, after the message.
    if (!summary.reasons.isEmpty())
        end.message += QStringLiteral("\r\n\r\nWhy:\r\n") + summary.reasons.join(QStringLiteral("\r\n"));
    return end;
}

} // namespace BackupRestoreSteps

} // namespace Reports
