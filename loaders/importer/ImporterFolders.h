#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QFile;

namespace Importer {

// One import of the bytes [first, end) of a file: its token, written to
// tblimportstores in the transaction of the part's calls, and the server's
// session that sends the transaction's COMMIT. Once that session has ended,
// the token is on the server exactly when the calls are.
struct PendingImport {
    QString token;
    QString session;
    qint64 first = 0;
    qint64 end = 0;
};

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
    // case), in name order. Names are read as the bytes they are: a name
    // that is not UTF-8 is listed as its Windows-1252 reading, and take()
    // and taken() give the file that name.
    static QStringList csvFiles(const QString& folder);

    // Takes an inbox file for the run by one rename into Importing, so that the
    // collector's next append starts a new file in the inbox. The rename is
    // made holding the file's lock (flock), which the collector holds while
    // it appends: an append in progress ends first, and a later one finds the
    // file gone and starts a new one, so a taken file never grows. Fails,
    // leaving the file where it is, when Importing already holds a file of
    // that name. The take is durable when it returns: both folders synced.
    // Returns the taken file's path, or empty with *error set.
    QString take(const QString& name, QString* error);

    // The path of a file an interrupted run left in Importing, listed by
    // csvFiles(); a name that is not UTF-8 is renamed to its listed name.
    // Empty with *error set when that fails.
    QString taken(const QString& name, QString* error);

    // True when another program still has the file open for writing: a
    // writer that takes no lock may still append to a taken file. Where the
    // system cannot tell, false.
    static bool openForWriting(const QFile& file);

    // How many bytes of a taken file earlier runs have stored (0 for none),
    // kept beside it while it waits in Importing for a writer to finish.
    // The notes below are written durably (the note synced, renamed into
    // place, its folder synced) before the setters return true.
    static qint64 storedBytes(const QString& path);
    static bool setStoredBytes(const QString& path, qint64 bytes, QString* error);
    static void clearStoredBytes(const QString& path);

    // The import of a part of a taken file whose COMMIT may have been sent
    // (see PendingImport), noted beside the file before it is sent and
    // cleared once the import is settled. Nothing when there is none.
    static std::optional<PendingImport> pendingImport(const QString& path);
    static bool setPendingImport(const QString& path, const PendingImport& import, QString* error);
    static void clearPendingImport(const QString& path);

    // Moves a file into folder (created when missing) under its own name; when
    // the folder already holds a file of that name, the file is appended to it
    // so that neither is lost. Durable when it returns true (the folders
    // synced; appended bytes synced before the file is removed). Returns
    // false with *error set; the file is then still where it was, unless
    // the move was made but its folders could not be synced.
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

} // namespace Importer
