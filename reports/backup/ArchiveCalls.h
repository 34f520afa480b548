#pragma once

#include "platform/Services.h"
#include "shared/Commit.h"
#include "zip/ZipCheck.h"
#include "zip/ZipResult.h"

#include <QString>
#include <QStringList>

#include <functional>

class RowReader;

namespace Reports::ArchiveMarker {
struct Pending;
}

class QCryptographicHash;
class QFile;

namespace Reports {

// The period a run archives: one year, or a range of months ("MM/yyyy").
struct ArchivePeriod {
    enum class Kind {
        None,
        EntireYear,
        SelectedMonths
    };
    Kind kind = Kind::None;
    QString year;       // "2006"
    QString firstMonth; // "11/2005"
    QString lastMonth;  // "02/2006"
};

// Where archived calls go.
enum class ArchiveDestination {
    None,
    ToDatabase,
    ToFile
};

// The choices of the archive window, read when a run starts.
struct ArchiveChoices {
    ArchivePeriod period;
    ArchiveDestination destination = ArchiveDestination::None;
    QString archiveName;     // the name box
    QString archiveLocation; // the location box: the .ovf path
};

// How a run ended.
struct ArchiveOutcome {
    qint64 rowsRead = 0;                 // call rows read (and shown in the progress)
    qint64 archived = 0;                 // calls now in the archive and gone from tblphonedata
    QString failure;                     // what failed; empty when the run went through
    QString collectorStopFailure;        // why the collector was not stopped; empty when it was
    bool collectorStillStopping = false; // it was asked to stop and may still stop at any moment
    QString collectorFailure;            // why the collector was not started again; empty when it was
    bool refused = false;                // the run did not start, as failure says
    qint64 earlierCompleted = 0;         // calls of an interrupted earlier run's archive file, removed first

    bool failed() const { return !failure.isEmpty(); }
    // The run found no call rows at all.
    bool noCalls() const { return !failed() && rowsRead == 0; }
};

// The archive of old calls without its window: moves every call of the
// period out of tblphonedata into tblarchive or into an .ovf archive file,
// with the collector stopped meanwhile. Nothing is deleted before it is
// safely archived:
//  - To Database copies and deletes in transactions of at most BatchSize
//    calls, so a call is always in exactly one of the two tables;
//  - To File writes archive.tmp in a private run folder, packs it under a
//    temporary name beside the chosen file, checks the packed member against
//    the bytes written (size and CRC), leaves a marker beside it naming the
//    calls (ArchiveMarker), renames it into place and only then deletes exactly
//    the calls written, in one transaction that must remove exactly the
//    calls written with the lines written, or is rolled back and the file
//    goes. A run first completes the deletion of an earlier run that was
//    interrupted.
// A run reads only the calls there when it starts (up to the highest ID).
// It holds the call-data lock, so no restore of the calls runs meanwhile
// (CallDataLock.h). The collector is started again on every path; a
// collector that cannot be stopped does not keep the run from going on,
// which says so at its end.
//
//   ArchiveCalls run(choices, collectorService(installationRoot()));
//   const ArchiveOutcome outcome = run.run(connectionName, [](qint64 row, qint64 total) { ... });
class ArchiveCalls {
public:
    static inline const QString ConfirmTitle = QStringLiteral("Archive");
    static inline const QString ConfirmText = QStringLiteral(
        "WARNING! - You are about to perform an archive of call data. This may result in a degrade in system "
        "performance.\r\nDuring archiving, the Orvane collector will be stopped resulting in no new SMDR data being "
        "input into the system. It is therefore recommended that you perform an archive at quiet periods of the "
        "day.\r\n\r\nAre you sure you wish to run the archive?");
    static inline const QString NoCallsTitle = QStringLiteral("Error");
    static inline const QString NoCallsText =
        QStringLiteral("An error has occured. This may be due to missing or corrupt call data.");
    static inline const QString CompleteTitle = QStringLiteral("Archive Complete!");
    static inline const QString CompleteText = QStringLiteral("Orvane archive complete!");
    // + how the calls differ from those written
    static inline const QString ChangedText = QStringLiteral(
        "The call data changed during the run (%1), so nothing was archived: the archive file was removed and every "
        "call is still in the call data.");
    // + the path and ExistingFileEnd
    static inline const QString ExistingFileStart = QStringLiteral("The archive file ");
    static inline const QString ExistingFileEnd = QStringLiteral(" already exists. Please choose a new name.");
    static inline const QString MemberName = QStringLiteral("archive.tmp");
    static inline const QString HeaderLine = QStringLiteral("Orvane Archive File");
    static inline const QString GeneratedOn = QStringLiteral("Generated on: "); // + dd/MM/yyyy

    // Calls moved per transaction To Database, and named per statement.
    static constexpr int BatchSize = 1000;
    // How long the collector may take to stop.
    static constexpr qint64 CollectorStopLimitMs = 60000;
    static constexpr qint64 CollectorStartLimitMs = 60000;
    // Tests set a shorter stop limit; 0 gives CollectorStopLimitMs again.
    static void setCollectorStopLimit(qint64 limitMs);

    // + the year text
    static inline const QString YearFaultText =
        QStringLiteral("The year box of \"Entire Year\" must hold a year of four digits, i.e. 2006: \"%1\" is not one.");
    // + the first month, the last month
    static inline const QString MonthsFaultText = QStringLiteral(
        "The month in the box \"And\" (%2) is before the month in the box \"Between:\" (%1): choose a range of "
        "months that does not end before it starts.");

    // The silent checks before a run: the file's name and location for To
    // File, a period with its year or both months, a destination; in this
    // order.
    static bool inputsPass(const ArchiveChoices& choices);

    // Why a chosen period cannot be right, naming its box: a year that is not
    // four digits, or a range of months that ends before it starts. Empty
    // when it can be.
    static QString periodFault(const ArchivePeriod& period);

    // Whether a call dated date ("dd/MM/yyyy") lies in the period: its last
    // four characters are the year; or its month key (year, then month) lies
    // between those of the two months, both included, compared character by
    // character.
    static bool isInPeriod(const QString& date, const ArchivePeriod& period);

    // The month lists' items: 01/2002 to 12 of lastYear (at least 2020).
    static QStringList monthItems(int lastYear);

    // What Browse puts in the location and name boxes for the dialog's file
    // name: the path with ".ovf" added unless it ends exactly so (case
    // counts), and the file's name without its folder, as chosen.
    struct ArchiveFile {
        QString location;
        QString name;
    };
    static ArchiveFile archiveFile(const QString& dialogFileName);

    // "Processing Record n of total".
    static QString progressText(qint64 row, qint64 total);

    // One archive.tmp line: the fifteen values joined by single blanks.
    static QString fileLine(const QStringList& values);

    // Points in a run, for tests that act there (stop the connection, look
    // at the collector).
    enum class Step {
        CollectorStopped,
        BatchMoved,
        FileWritten,
        ArchiveInPlace,
        CallsDeleted
    };
    using StepHook = std::function<void(Step)>;
    using Progress = std::function<void(qint64 row, qint64 total)>;
    using Zipper = std::function<ZipResult(const QString& archivePath, const QStringList& names,
                                           const QString& rootFolder, int recursionMode)>;

    ArchiveCalls(ArchiveChoices choices, Services::Service collector);

    // What packs archive.tmp (ZipFiles unless replaced).
    void setZipper(Zipper zipper) { m_zipper = std::move(zipper); }
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }

    // Runs the archive on the open named connection. Blocks: a window runs it
    // as a job.
    ArchiveOutcome run(const QString& connectionName, const Progress& progress);

private:
    static inline qint64 s_collectorStopLimitMs = CollectorStopLimitMs;

    // A call's line of archive.tmp, in the bytes written.
    struct CallLine {
        qint64 id = 0;
        QByteArray bytes;
    };

    bool completeEarlierRuns(ArchiveOutcome* outcome);
    bool callsHeldBy(const ArchiveMarker::Pending& archive, QList<qint64>* held, QString* error);
    // Whether a read of the calls locks them for their deletion.
    enum class RowLock {
        None,
        ForDelete
    };
    enum class Deletion {
        Done,
        Changed,
        Failed,
        Unknown // the commit's answer was lost: the calls may be removed
    };

    bool callLines(const QList<qint64>& ids, RowLock lock, QList<CallLine>* lines, QString* error);
    // The lines as archive.tmp holds them, each with its line end.
    static QByteArray joinedLines(const QList<CallLine>& lines);
    // The calls' ID and Date, read in pages of their IDs as the run walks
    // them (the run may move or delete the rows already read); total is
    // their number when the run began.
    bool readCalls(RowReader* rows, qint64* total, QString* error);
    // The next call of the walk, its position and the total kept for the
    // progress; false at the end, or with outcome's failure set when the
    // read fails.
    bool nextCall(RowReader& rows, qint64 total, const Progress& progress, ArchiveOutcome* outcome);
    void toDatabase(RowReader& rows, qint64 total, const Progress& progress, ArchiveOutcome* outcome);
    void toFile(RowReader& rows, qint64 total, const Progress& progress, ArchiveOutcome* outcome);
    Database::CommitOutcome moveBatch(const QList<qint64>& ids, QString* error);
    bool writeLines(const QList<qint64>& ids, QFile& file, PackedFile* packed, QList<qint64>* written,
                    QCryptographicHash* digest, QString* error);
    bool packAndCheck(const QString& runFolder, const PackedFile& written, const QList<qint64>& ids, QString* error);
    Deletion deleteCalls(const QList<qint64>& ids, const QByteArray& linesDigest, QString* error);
    QString column(const QString& name) const;
    void step(Step at) const;

    ArchiveChoices m_choices;
    Services::Service m_collector;
    Zipper m_zipper;
    StepHook m_stepHook;
    QString m_connection;
};

} // namespace Reports
