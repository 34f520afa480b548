#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/Clock.h"

namespace Collector {

// The day's file of captured records for the importer, when the collector
// collects to files (CollectDB on): "Importer/Inbox/dd-MM-yyyy.csv" beside
// the collector's folder. Each record is one line: its text without its own
// line end (a trailing run of CR, LF and NUL), then CR LF, in Windows-1252.
// The records of one store are appended in one write and synced once (the
// folder too when the file is new), so they are on disk when the store
// counts them added: the PBX does not send them again. The importer reads the file line by
// line and stops at an empty line, so a record's own line end is not written
// as well. The collector never creates the inbox folder.
class InboxFile {
public:
    explicit InboxFile(const QString& collectorFolder);

    // "12-03-2017.csv" for 12 March 2017.
    static QString fileName(const QDate& day);
    // The bytes written for one record.
    static QByteArray line(const QString& record);

    QString folder() const { return m_folder; }
    QString path(const QDate& day) const;

    // Appends the records to the file of the given day (today by default),
    // holding the file's lock (flock) while it writes and syncs them. When
    // the importer has taken the file meanwhile (renamed it under that lock),
    // they go to a new file of that name instead. All or none: on false,
    // none of them is in the file.
    bool append(const QStringList& records, const QDate& day = Clock::now().date());

    QString errorString() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
};

} // namespace Collector
