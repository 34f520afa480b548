// Restores a backup file in a process of its own, so a test can measure the
// restore's own peak memory. The database is the one the registry
// (ORVANE_REGISTRY) names, as for any program; every group is replayed.
//   orvane_test_restore <file>
// Prints "<rows restored> restored, <lines refused> refused" and exits 0 when
// the restore was clean, 1 when it was not, 2 when the database cannot be
// opened.
#include "reports/backup/Restore.h"
#include "shared/Database.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_test_restore <file>\n");
        return 2;
    }
    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const Reports::Backup::RestoreSummary summary =
        Reports::Backup::restore(QString::fromLocal8Bit(argv[1]), Reports::Backup::Groups::all(), DbConnection);
    std::printf("%lld restored, %lld refused\n", summary.inserted, summary.refused);
    for (const QString& reason : summary.reasons)
        std::fprintf(stderr, "%s\n", qPrintable(reason));
    if (!summary.error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(summary.error));
    CloseDatabase();
    return summary.clean() ? 0 : 1;
}
