#pragma once

#include "collector/CapturedRecord.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Collector {

// Records waiting for the database, kept in files of the collector's folder
// so that nothing captured is lost while the database is down, nor when the
// collector stops before it answers again. Records are appended at the end
// and taken from the front, in order.
//
// The spool is a run of segment files (CollectorSpool-<number>.dat, oldest
// number first). Appends go to the newest segment until it holds
// kRowsPerSegment records; a process never appends to a segment an earlier
// one wrote. Stored records leave the spool a whole segment at a time: the
// segment is unlinked, so removing needs no free space and the rest is
// never rewritten. Only one segment is ever read into memory. The records
// of an append are written before anything is synced; a new segment is
// created, written and synced before its folder is, so no empty segment
// stands on disk for a record it should hold.
//
// One line per record: the capture time in milliseconds since the epoch, the
// site and the data, the last two base64-encoded, separated by blanks; a
// record of a store whose outcome is unknown adds the store's tokens
// (separated by commas; an earlier version wrote the highest ID before the
// store instead) and its session, base64-encoded. An
// append that fails is cut off the segment at once. A line that does not
// read as a record (a torn append of a crash) is moved to kTornFile beside
// the spool when its segment is read: never lost, never glued to a record,
// never stored (a line without its line end included, since a record cut
// at a field's end reads as a shorter one), cut from the segment, and told.
class Spool {
public:
    static inline const QString kTornFile = QStringLiteral("CollectorSpool.torn");
    // Records per segment: one drain transaction at most.
    static constexpr int kRowsPerSegment = 5000;

    explicit Spool(const QString& folder, int rowsPerSegment = kRowsPerSegment);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    QString tornFilePath() const;

    // The segment files, oldest first.
    QStringList segmentFiles() const;

    // Appends one record; it is on disk (synced) when this returns true.
    bool append(const CapturedRecord& row);

    // Appends rows in one write (one per segment they fill), then syncs
    // them: on disk when this returns true, none of them when false.
    bool append(const QList<CapturedRecord>& rows);

    // Appends rows as segments of their own (more than one only when they
    // fill one), written and synced as append() does: each segment leaves
    // the spool as a whole once its rows are stored. False, with no
    // segment left, when they are not all on disk.
    bool appendSegment(const QList<CapturedRecord>& rows);

    // What reads of segments set aside since the last call, one text per
    // segment (told once): how many lines, and the file that keeps them or
    // why it could not be written.
    QStringList takeSetAside();

    // The records of the oldest segment, in order; an empty list when the
    // spool is empty, nothing when the segment cannot be read. Later appends
    // go to a new segment, so the records handed out are the segment's all.
    std::optional<QList<CapturedRecord>> oldest();

    // Removes the oldest segment, once its records are stored. Durable: the
    // folder is synced, so the segment stays gone after a power loss too;
    // one whose records all carry the mark of the store that sent them may
    // come back then, and is settled.
    bool removeOldest(bool durable = true);

    // Makes the removals made without a folder sync durable, with one sync
    // of the folder when there are any; true when none is left undurable.
    // Called before a store's token is deleted: a segment marked with it
    // must not come back after a power loss once the token is gone.
    bool makeRemovalsDurable();

    // Replaces the oldest segment by rows (the ones of it not stored yet),
    // in one rename.
    bool replaceOldest(const QList<CapturedRecord>& rows);

    // Every record, oldest first; nothing when the spool cannot be read.
    // Reads the whole spool: for checks, not for storing.
    std::optional<QList<CapturedRecord>> readAll();

    // True only when the spool holds no segment.
    bool isEmpty() const { return segmentFiles().isEmpty(); }

    // What the last failed operation met, and whether it was a full disk.
    QString errorString() const { return m_error; }
    bool diskFull() const { return m_diskFull; }

    // Test seam: segments may hold this many bytes in all, as on a disk that
    // small; an append that does not fit writes what fits and fails with
    // ENOSPC. Negative for no limit.
    void setCapacity(qint64 bytes);

private:
    void closeSegment();
    std::optional<QList<CapturedRecord>> readSegment(const QString& path);
    void setAside(const QString& segment, const QByteArray& lines, const QList<CapturedRecord>& rows);
    bool replaceSegment(const QString& segment, const QList<CapturedRecord>& rows);
    bool fail(const QString& what, int error);
    // Every sync of the spool's folder goes through here: each one makes the
    // removals before it durable.
    bool syncFolder(const QString& folder);
    QString segmentPath(qint64 number) const;

    QString m_folder;
    QString m_error;
    QStringList m_setAside;    // told by takeSetAside()
    QSet<QString> m_toldAside; // segments whose set-aside lines were told
    bool m_diskFull = false;
    qint64 m_capacity = -1;
    qint64 m_used = 0; // bytes of the segments, kept while m_capacity is set
    int m_rowsPerSegment;
    int m_fd = -1;     // the segment appended to, -1 for none yet
    qint64 m_next = 0; // the number of the next new segment
    int m_rowsInSegment = 0;
    bool m_removalUnsynced = false; // a segment was removed without a folder sync since the last one
};

} // namespace Collector
