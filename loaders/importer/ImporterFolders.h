#pragma once

#include <QString>
#include <QStringList>

// The importer's folders, all in its own folder: "Inbox" where the collector
// appends the day's file, "Importing" for the files a run has taken, "Archive"
// for imported files and "Failed" for files whose import failed.
class ImporterFolders {
public:
    explicit ImporterFolders(const QString& importerFolder);

    QString inbox() const { return m_inbox; }
    QString importing() const { return m_importing; }
    QString archive() const { return m_archive; }
    QString failed() const { return m_failed; }

    // The names of the regular files of a folder that end in ".csv" (any
    // case), in name order.
    static QStringList csvFiles(const QString& folder);

    // Takes an inbox file for the run by one rename into Importing, so that the
    // collector's next append starts a new file in the inbox. The rename is
    // made holding the file's lock (flock), which the collector holds while
    // it appends: an append in progress ends first, and a later one finds the
    // file gone and starts a new one, so a taken file never grows. Fails,
    // leaving the file where it is, when Importing already holds a file of
    // that name.
    // Returns the taken file's path, or empty with *error set.
    QString take(const QString& name, QString* error);

    // Moves a file into folder (created when missing) under its own name; when
    // the folder already holds a file of that name, the file is appended to it
    // so that neither is lost. Returns false with *error set; the file is then
    // still where it was.
    static bool store(const QString& path, const QString& folder, QString* error);

    // Renames a taken file whose rows are stored but that could not be
    // archived to "<name>.imported" beside it, so that no run takes it again.
    static bool markImported(const QString& path, QString* error);

private:
    QString m_inbox;
    QString m_importing;
    QString m_archive;
    QString m_failed;
};
