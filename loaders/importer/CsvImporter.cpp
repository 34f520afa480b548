#include "loaders/importer/CsvImporter.h"

#include "loaders/CallStore.h"
#include "loaders/importer/ImportEvidence.h"
#include "loaders/ServiceStartup.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/ServerSessions.h"
#include "shared/SqlDialect.h"
#include "shared/TableAnalysis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Importer {

namespace {

const QString ConnectionName = QStringLiteral("CsvImporter");

// How long a run waits for the session of an earlier import to end once
// asked to.
constexpr int SessionEndWaitMs = 60000;

// The call record of a Call line: its texts and flags in column order.
Loaders::CallRecord callRecord(const CsvLine& line)
{
    using K = CsvColumns::Key;
    const auto text = [&line](K key) { return line.values.at(key).toString(); };
    const auto flag = [&line](K key) { return qint16(line.values.at(key).toInt()); };
    return {text(K::Date), text(K::Time), text(K::Duration), text(K::Extension),
            text(K::NumRings), text(K::OrigNum), text(K::DestNum), flag(K::Internal),
            flag(K::Error), flag(K::Supervision), flag(K::Speedcall), flag(K::Forward),
            text(K::Trunk), text(K::Account), text(K::Site)};
}

} // namespace

CsvImporter::CsvImporter(const QString& importerFolder, const QString& connectionString)
    : m_folder(importerFolder), m_folders(importerFolder), m_connectionString(connectionString)
{
}

ImportOutcome CsvImporter::run()
{
    ImportOutcome outcome;
    const auto fail = [&outcome](const QString& error) {
        outcome.ok = false;
        outcome.errors.append(error);
    };
    QString error;
    if (m_connectionString.isEmpty()) {
        fail(QStringLiteral("No database is set up for the importer; nothing was imported"));
        return outcome;
    }
    if (!openDatabase(&error)) {
        fail(error + QStringLiteral("; nothing was imported"));
        return outcome;
    }

    // Files an interrupted run had taken come first; inbox files that arrive
    // during the run wait for the next one.
    struct Entry {
        QString name;
        bool taken;
    };
    QList<Entry> entries;
    for (const QString& name : ImporterFolders::csvFiles(m_folders.importing()))
        entries.append({name, true});
    for (const QString& name : ImporterFolders::csvFiles(m_folders.inbox()))
        entries.append({name, false});

    outcome.reachedEnd = true;
    for (const Entry& entry : std::as_const(entries)) {
        // The map is read for every file, so a corrected map acts at once.
        const std::optional<CsvColumns> columns = CsvColumns::read(m_folder, &error);
        if (!columns) {
            fail(error + QStringLiteral("; the inbox files were left as they are"));
            outcome.reachedEnd = false;
            break;
        }
        const QString path = entry.taken ? m_folders.taken(entry.name, &error) : m_folders.take(entry.name, &error);
        if (path.isEmpty()) {
            fail(error);
            continue;
        }
        // An import whose outcome an earlier run did not learn is settled first.
        const Settled settled = entry.taken ? settle(path, &error) : Settled::NotStored;
        if (settled == Settled::Unknown) {
            fail(QStringLiteral("%1; %2 waits in %3 for the next run")
                     .arg(error, QFileInfo(path).fileName(), m_folders.importing()));
            outcome.reachedEnd = false;
            break;
        }
        if (settled == Settled::Stored)
            outcome.notes.append(QStringLiteral("The lines of %1 that an earlier run stored without learning so "
                                                "were found stored; they are not imported again")
                                     .arg(QFileInfo(path).fileName()));
        const FileResult result = importFile(path, *columns, outcome);
        finishFile(path, result, outcome);
        if (result == FileResult::DatabaseLost) {
            outcome.reachedEnd = false;
            break;
        }
    }
    analyseWrittenTables(ConnectionName, {
                                             {QStringLiteral("tblphonedata"), outcome.calls},
                                             {QStringLiteral("tblbaddata"), outcome.rejected},
                                         });
    Database::closeConnection(ConnectionName);
    return outcome;
}

bool CsvImporter::openDatabase(QString* error)
{
    const bool opened = m_timeouts ? Database::openConnection(m_connectionString, *m_timeouts, ConnectionName, error)
                                   : Database::openConnection(m_connectionString, ConnectionName, error);
    if (opened) {
        // A COMMIT whose answer is lost is settled once this session has ended.
        if (const std::optional<QString> session = ServerSessions::sessionOf(ConnectionName)) {
            m_session = *session;
            return true;
        }
        *error = QStringLiteral("The database does not name the session of the importer's connection");
    }
    Database::closeConnection(ConnectionName);
    return false;
}

CsvImporter::FileResult CsvImporter::importFile(const QString& path, const CsvColumns& columns,
                                                ImportOutcome& outcome)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.errors.append(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return FileResult::Failed;
    }
    const std::optional<SqlDialect> dialect = Database::dialect(ConnectionName);
    if (!dialect) {
        outcome.errors.append(QStringLiteral("Cannot store %1: the database connection is not open").arg(path));
        return FileResult::DatabaseLost;
    }

    // One transaction for the whole file: all of its lines are stored, or none.
    Loaders::CallStore store(ConnectionName, *dialect);
    ImportOutcome counts;
    QString error;
    // What earlier runs stored of a file a writer kept open is not read again.
    const qint64 start = ImporterFolders::storedBytes(path);
    bool stored = file.seek(start);
    // A writer that takes no lock may still append to the file. While one
    // has it open, only its whole lines are stored and the file waits; once
    // none has, the file can grow no more and all of it is read, a last line
    // without its line end included.
    const bool writing = stored && ImporterFolders::openForWriting(file);
    QByteArray bytes = file.readAll();
    if (writing)
        bytes.truncate(CsvLine::wholeLinesLength(bytes));
    stored = stored && file.error() == QFileDevice::NoError;
    if (!stored)
        error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    // The import is noted beside the file before its transaction begins, and
    // its token is the transaction's first row.
    const PendingImport pending{ImportEvidence::newToken(), m_session, start, start + bytes.size()};
    const bool noted = stored && !bytes.isEmpty();
    if (noted && !ImporterFolders::setPendingImport(path, pending, &error)) {
        outcome.errors.append(error);
        return FileResult::Kept;
    }
    if (noted) {
        stored = store.begin() && ImportEvidence::write(ConnectionName, pending, QFileInfo(path).fileName(), &error);
        if (!stored && error.isEmpty())
            error = store.error();
        if (!stored)
            error = QStringLiteral("Cannot store the lines of %1: %2").arg(path, error);
    }
    if (stored)
        stored = storeLines(store, bytes, columns, counts, &error);
    if (stored && !store.write()) {
        stored = false;
        error = QStringLiteral("Cannot store the lines of %1: %2").arg(path, store.error());
    }
    const QString name = QFileInfo(path).fileName();
    if (!stored) {
        // No COMMIT was sent: nothing of the file is stored.
        store.rollback();
        ImporterFolders::clearPendingImport(path);
        const std::optional<QString> silent =
            Database::silenceText(ConnectionName, QStringLiteral("the statements storing the lines of %1").arg(name));
        outcome.errors.append(silent ? *silent + QStringLiteral(" None of them was stored.") : error);
        return silent || !databaseAnswers() ? FileResult::DatabaseLost : FileResult::Failed;
    }
    if (!store.commit()) {
        // A server that stopped answering is not asked again in this run:
        // the next run settles the import.
        if (const std::optional<QString> silent =
                Database::silenceText(ConnectionName, QStringLiteral("the COMMIT of the import of %1").arg(name))) {
            outcome.errors.append(*silent
                                  + QStringLiteral(" Whether it stored the lines is not known yet; the next run "
                                                   "finds out before it imports the file again, and imports only "
                                                   "what was not stored."));
            return FileResult::DatabaseLost;
        }
        // The COMMIT may have reached the server: its token tells.
        const QString why = store.error();
        switch (settleLostAnswer(path, &error)) {
        case Settled::Stored:
            outcome.notes.append(QStringLiteral("The database's answer to the commit of %1 was lost (%2); its lines "
                                                "were found stored")
                                     .arg(name, why));
            break;
        case Settled::NotStored:
            outcome.errors.append(QStringLiteral("Cannot store the lines of %1: %2; none of them was stored")
                                      .arg(path, why));
            return FileResult::Kept;
        case Settled::Unknown:
            outcome.errors.append(QStringLiteral("The database's answer to the commit of the lines of %1 was lost "
                                                 "(%2), and whether it stored them is not known yet (%3); the next "
                                                 "run finds out before it imports the file again, and imports only "
                                                 "what was not stored")
                                      .arg(path, why, error));
            return FileResult::DatabaseLost;
        }
    }
    outcome.calls += counts.calls;
    outcome.rejected += counts.rejected;
    if (!writing)
        return FileResult::Imported;
    // The note of the import goes once the mark says how far the file is stored.
    if (ImporterFolders::setStoredBytes(path, pending.end, &error)) {
        ImporterFolders::clearPendingImport(path);
        if (noted)
            ImportEvidence::forget(ConnectionName, pending.token);
        return FileResult::Waiting;
    }
    // Its lines are stored, and the note of the import says so to the next run.
    outcome.ok = false;
    outcome.errors.append(error);
    return FileResult::Waiting;
}

CsvImporter::Settled CsvImporter::settle(const QString& path, QString* error)
{
    const std::optional<PendingImport> pending = ImporterFolders::pendingImport(path);
    if (!pending)
        return Settled::NotStored;
    const QString name = QFileInfo(path).fileName();
    // Once the session that sent the COMMIT has ended, its transaction is
    // final: a COMMIT still on its way cannot land after the look.
    switch (ServerSessions::waitForEnd(ConnectionName, pending->session, SessionEndWaitMs)) {
    case ServerSessions::Session::Ended:
        break;
    case ServerSessions::Session::Running:
        *error = QStringLiteral("The database session of an earlier import of %1 did not end").arg(name);
        return Settled::Unknown;
    case ServerSessions::Session::Unknown:
        *error = QStringLiteral("Cannot ask the database whether an earlier import of %1 was stored").arg(name);
        return Settled::Unknown;
    }
    QString unread;
    const std::optional<bool> stored = ImportEvidence::stored(ConnectionName, pending->token, &unread);
    if (!stored) {
        *error = Database::silenceText(ConnectionName, QStringLiteral("the read of the note of an earlier import of %1").arg(name))
                     .value_or(QStringLiteral("Cannot ask the database whether an earlier import of %1 was stored: %2")
                                   .arg(name, unread));
        return Settled::Unknown;
    }
    // The bytes it covered are stored: the mark says so before the note goes.
    if (*stored && !ImporterFolders::setStoredBytes(path, pending->end, error))
        return Settled::Unknown;
    ImporterFolders::clearPendingImport(path);
    ImportEvidence::forget(ConnectionName, pending->token);
    return *stored ? Settled::Stored : Settled::NotStored;
}

CsvImporter::Settled CsvImporter::settleLostAnswer(const QString& path, QString* error)
{
    Database::closeConnection(ConnectionName);
    if (!openDatabase(error))
        return Settled::Unknown;
    return settle(path, error);
}

bool CsvImporter::storeLines(Loaders::CallStore& store, const QByteArray& bytes, const CsvColumns& columns,
                             ImportOutcome& counts, QString* error)
{
    for (const QString& text : CsvLine::lines(bytes)) {
        const CsvLine line = CsvLine::read(text, columns);
        if (line.kind == CsvLine::Kind::Blank)
            continue;
        if (line.kind == CsvLine::Kind::Rejected) {
            store.addRejected(line.splitText);
            ++counts.rejected;
        } else {
            if (!storeCall(store, callRecord(line), error))
                return false;
            ++counts.calls;
        }
        if (store.pending() >= m_rowsPerWrite && !store.write()) {
            *error = QStringLiteral("Cannot store the lines: %1").arg(store.error());
            return false;
        }
    }
    return true;
}

bool CsvImporter::storeCall(Loaders::CallStore& store, const Loaders::CallRecord& record, QString* error)
{
    Q_UNUSED(error);
    store.addCall(record);
    return true;
}

bool CsvImporter::databaseAnswers()
{
    Recordset probe(ConnectionName);
    return probe.open(QStringLiteral("SELECT 1"));
}

void CsvImporter::finishFile(const QString& path, FileResult result, ImportOutcome& outcome)
{
    QString error;
    switch (result) {
    case FileResult::Imported: {
        const std::optional<PendingImport> pending = ImporterFolders::pendingImport(path);
        const bool archived = ImporterFolders::store(path, m_folders.archive(), &error);
        if (!archived) {
            outcome.ok = false;
            outcome.errors.append(error);
            // Its rows are stored: it must never be taken again. Should the
            // mark fail too, the note of its import tells the next run so.
            if (!ImporterFolders::markImported(path, &error)) {
                outcome.errors.append(error);
                return;
            }
        }
        outcome.files += archived;
        ImporterFolders::clearStoredBytes(path);
        ImporterFolders::clearPendingImport(path);
        if (pending)
            ImportEvidence::forget(ConnectionName, pending->token);
        return;
    }
    case FileResult::Waiting:
        outcome.notes.append(QStringLiteral("%1 is still open for writing by another program; its lines so far are "
                                            "stored and it waits in %2 for the next run")
                                 .arg(QFileInfo(path).fileName(), m_folders.importing()));
        return;
    case FileResult::Failed:
        ImporterFolders::clearStoredBytes(path);
        outcome.ok = false;
        if (ImporterFolders::store(path, m_folders.failed(), &error))
            outcome.errors.append(QStringLiteral("%1 was not imported and is kept in %2")
                                      .arg(QFileInfo(path).fileName(), m_folders.failed()));
        else
            outcome.errors.append(error + QStringLiteral("; it is tried again at the next run"));
        return;
    case FileResult::Kept:
        outcome.ok = false;
        outcome.errors.append(QStringLiteral("%1 waits in %2 for the next run")
                                  .arg(QFileInfo(path).fileName(), m_folders.importing()));
        return;
    case FileResult::DatabaseLost:
        outcome.ok = false;
        outcome.errors.append(QStringLiteral("The database stopped answering; %1 waits in %2 for the next run")
                                  .arg(QFileInfo(path).fileName(), m_folders.importing()));
        return;
    }
}

Loaders::RunResult ImportCsvFiles(Loaders::ServiceStartup& startup)
{
    startup.log(QStringLiteral("Using Importer"));
    ImportOutcome outcome;
    const QString connectionString = ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass);
    RunLock lock;
    if (connectionString.isEmpty()) {
        outcome.ok = false;
        outcome.errors.append(QStringLiteral("The database type \"%1\" is not recognised; nothing was imported")
                                  .arg(DBType));
    } else {
        switch (startup.takeRunLock(lock, connectionString)) {
        case RunLock::Result::Busy:
            return Loaders::RunResult::AlreadyRunning;
        case RunLock::Result::Failed:
            outcome.ok = false;
            outcome.errors.append(lock.error() + QStringLiteral("; nothing was imported"));
            break;
        case RunLock::Result::Taken: {
            CsvImporter importer(startup.folder(), connectionString);
            importer.setTimeouts(startup.timeouts());
            outcome = importer.run();
            break;
        }
        }
    }
    for (const QString& line : outcome.notes + outcome.errors)
        startup.report(line);
    return outcome.ok ? Loaders::RunResult::Done : Loaders::RunResult::Failed;
}

} // namespace Importer
