#pragma once

#include "collector/CapturedRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>


// Rows waiting for the database, kept in a file of the collector's folder so
// that nothing captured is lost while the database is down, nor when the
// collector stops before it answers again. Rows are appended at the end and
// taken from the front, in order.
//
// One line per row: the capture time in milliseconds since the epoch, the
// site and the data, the last two base64-encoded, separated by blanks. A line
// without its line end is a row torn by a crash during its append: opening
// the spool moves it to kTornFile beside the spool (never lost, never glued
// to the next row) and cuts it from the spool.
class Spool {
public:
    static inline const QString kFile = QStringLiteral("CollectorSpool.dat");
    static inline const QString kTornFile = QStringLiteral("CollectorSpool.torn");

    explicit Spool(const QString& folder);

    QString filePath() const { return m_path; }
    QString tornFilePath() const;

    // Appends one row; it is on disk (synced) when this returns true.
    bool append(const CapturedRecord& row);

    // Every row, oldest first; nothing when the spool cannot be read.
    std::optional<QList<CapturedRecord>> readAll();

    // Removes the n oldest rows once they are stored; the spool is replaced
    // in one rename, so a crash leaves either the old or the new spool.
    bool removeFirst(qsizetype n);

    // True only when the spool is known to hold no row.
    bool isEmpty();

    // What the last failed operation met.
    QString errorString() const { return m_error; }

private:
    bool repair();
    bool readLines(QList<QByteArray>& lines);
    bool readLines(QList<QByteArray>& lines, QByteArray& tail);
    bool rewrite(const QByteArray& content);
    bool fail(const QString& what);

    QString m_folder;
    QString m_path;
    QString m_error;
    bool m_repaired = false;
};
