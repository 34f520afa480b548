#pragma once

#include "loaders/importer/CsvColumns.h"
#include "loaders/importer/CsvLine.h"
#include "loaders/importer/ImporterFolders.h"
#include "shared/DatabaseSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Loaders {
struct CallRecord;
class CallStore;
class ServiceStartup;
enum class RunResult;
} // namespace Loaders

namespace Importer {

// What one import run did.
struct ImportOutcome {
    bool ok = true;          // false when anything failed (map, connection, a file)
    bool reachedEnd = false; // every listed file was handled (imported or set aside)
    int files = 0;           // files imported and archived
    int calls = 0;           // call records stored
    int rejected = 0;        // lines stored in tblbaddata
    QStringList errors;      // one clear line per failure
    QStringList notes;       // what the operator should know that is no failure
};

// Loads the inbox files into tblphonedata by the column map of CSV.ini.
// Files left in Importing by an interrupted run come first, then the inbox
// files present when the run starts, in name order. Each file is taken from
// the inbox by a rename before it is read, stored in one transaction (a
// blank line is skipped, a line that gives no call goes to tblbaddata), and
// then moved to Archive. A file whose import fails is rolled back and moved
// to Failed, and the next files still load; when the database stops
// answering, the run ends and the file in hand waits in Importing for the
// next run. A file that another program still has open for writing (a
// writer that takes no lock) has its whole lines stored and waits in
// Importing; the next run goes on after them.
//
// Each import of a file's bytes is stored at most once. Before its COMMIT is
// sent, the import is noted beside the file (PendingImport: a token, the
// session and the byte range), and its transaction writes the token to
// tblimportstores. When the COMMIT's answer is lost, or the run ends before
// the file is archived or its stored bytes noted, the import is settled
// before the file is read again, by this run on a new connection or by the
// next: once the session that sent the COMMIT has ended (ended by the
// importer when the server still lists it), the token is on the server
// exactly when the calls are, and only the bytes after what is stored are
// imported.
class CsvImporter {
public:
    // importerFolder holds CSV.ini and the folders; connectionString is built
    // by ConnectionString (see shared/ConnectionString.h).
    CsvImporter(const QString& importerFolder, const QString& connectionString);
    virtual ~CsvImporter() = default;

    ImportOutcome run();

    // Lines stored per write of the file's transaction (the rest wait in memory).
    void setRowsPerWrite(int rows) { m_rowsPerWrite = rows; }
    // Time-outs of the run's connections: a call the server does not answer
    // within them ends the run, and the file in hand waits for the next one.
    // Without them, the run waits as long as the connection stays open.
    void setTimeouts(const DatabaseSettings::Timeouts& timeouts) { m_timeouts = timeouts; }

protected:
    // Adds one call record of the file to the store; false with *error ends
    // the file's import, and nothing of the file is kept.
    virtual bool storeCall(Loaders::CallStore& store, const Loaders::CallRecord& record, QString* error);

private:
    enum class FileResult {
        Imported,
        Waiting,
        Failed,
        Kept, // not imported: it waits in Importing for the next run
        DatabaseLost
    };

    enum class Settled {
        Stored,    // the import's calls are on the server
        NotStored, // none of them is
        Unknown    // not known yet: the file waits in Importing
    };

    bool openDatabase(QString* error);
    FileResult importFile(const QString& path, const CsvColumns& columns, ImportOutcome& outcome);
    // Settles the file's pending import, if any, on the open connection.
    Settled settle(const QString& path, QString* error);
    // After a COMMIT whose outcome was not seen: a new connection, and the settling.
    Settled settleLostAnswer(const QString& path, QString* error);
    bool storeLines(Loaders::CallStore& store, const QByteArray& bytes, const CsvColumns& columns, ImportOutcome& counts,
                    QString* error);
    bool databaseAnswers();
    void finishFile(const QString& path, FileResult result, ImportOutcome& outcome);

    QString m_folder;
    ImporterFolders m_folders;
    QString m_connectionString;
    QString m_session; // the server's session of the open connection
    int m_rowsPerWrite = 5000;
    std::optional<DatabaseSettings::Timeouts> m_timeouts;
};

// The importer's day's work on the start-up's work path: once it holds the
// run lock, the import of the inbox with the program-wide database values,
// its failures written to the debug log and to standard error. When another
// importer run holds the lock, no file is touched. Its connections have the
// start-up's time-outs.
Loaders::RunResult ImportCsvFiles(Loaders::ServiceStartup& startup);

} // namespace Importer
