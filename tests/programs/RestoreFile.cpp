// Restores a backup file in a process of its own, so a test can measure the
// restore's own peak memory, or meet it from another process. The database
// is the one the registry (ORVANE_REGISTRY) names, as for any program; every
// group is replayed, or with --calls only Processed Call Data, as the backup
// and restore window runs it (with its locks).
//   orvane_test_restore [--calls] <file>
// Prints "<rows restored> restored, <lines refused> refused" and exits 0 when
// the restore was clean, 1 when it was not, 2 when the database cannot be
// opened, 3 when the restore would not start (why on standard error).
#include "reports/backup/Restore.h"
#include "reports/backup/RestoreLocks.h"
#include "shared/Database.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool calls = argc == 3 && QByteArray(argv[1]) == "--calls";
    if (argc != 2 && !calls) {
        std::fprintf(stderr, "usage: orvane_test_restore [--calls] <file>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[argc - 1]);
    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    Reports::Backup::RestoreSummary summary;
    if (calls) {
        if (!Reports::Backup::restoreHoldingLoaderLocks(path, {true, false, false}, DbConnection, &summary, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            CloseDatabase();
            return 3;
        }
    } else {
        summary = Reports::Backup::restore(path, Reports::Backup::Groups::all(), DbConnection);
    }
    std::printf("%lld restored, %lld refused\n", summary.inserted, summary.refused);
    for (const QString& reason : summary.reasons)
        std::fprintf(stderr, "%s\n", qPrintable(reason));
    if (!summary.error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(summary.error));
    CloseDatabase();
    return summary.clean() ? 0 : 1;
}
