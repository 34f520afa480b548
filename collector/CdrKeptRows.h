#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <utility>

namespace Collector {

// Rows of external call-record tables (CdrPoll) that were stored but whose
// delete there failed: they stay in the table, and must not be stored again.
// Each is marked by its source (the table's site and database) and the
// fingerprint of its values. The marks are kept in kFile in the collector's
// folder, so that a new start of the collector finds them; the file is
// replaced whole (written beside it, synced, renamed), so a crash leaves the
// earlier marks or the new ones, and it is the owner's alone (0600).
class CdrKeptRows {
public:
    static inline const QString kFile = QStringLiteral("CollectorCdrKept.dat");

    // Reads the marks of the folder's file; a missing file holds none. A
    // file that cannot be read (or that another user could have written) is
    // reported once by takeReadError() and replaced when marks are next
    // written.
    explicit CdrKeptRows(const QString& folder);

    bool contains(const QString& source, const QByteArray& print) const;

    // Marks a row; true once the mark is on disk. When it cannot be written
    // the mark is still kept while the collector runs, and error() says why.
    bool add(const QString& source, const QByteArray& print);

    // After a poll read the whole table of source: the marks of rows no
    // longer in it (seen holds those that are) are dropped.
    bool keepOnly(const QString& source, const QSet<QByteArray>& seen);

    // Why the last write failed.
    QString error() const { return m_error; }
    // Why the file could not be read at the start, once; empty when it could.
    QString takeReadError() { return std::exchange(m_readError, QString()); }

private:
    void load();
    bool save();

    QString m_path;
    QString m_error;
    QString m_readError;
    QHash<QString, QSet<QByteArray>> m_marks;
};

} // namespace Collector
