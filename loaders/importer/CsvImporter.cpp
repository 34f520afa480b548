#include "loaders/importer/CsvImporter.h"

#include "loaders/CallStore.h"
#include "loaders/ServiceStartup.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"
#include "shared/TableAnalysis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Importer {

namespace {

const QString ConnectionName = QStringLiteral("CsvImporter");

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
    if (!Database::openConnection(m_connectionString, ConnectionName, &error)) {
        fail(error + QStringLiteral("; nothing was imported"));
        Database::closeConnection(ConnectionName);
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
    else
        stored = storeLines(store, bytes, columns, counts, &error);
    if (stored && !store.commit()) {
        stored = false;
        error = QStringLiteral("Cannot store the lines of %1: %2").arg(path, store.error());
    }
    if (!stored) {
        store.rollback();
        outcome.errors.append(error);
        return databaseAnswers() ? FileResult::Failed : FileResult::DatabaseLost;
    }
    outcome.calls += counts.calls;
    outcome.rejected += counts.rejected;
    if (!writing)
        return FileResult::Imported;
    if (ImporterFolders::setStoredBytes(path, start + bytes.size(), &error))
        return FileResult::Waiting;
    // Its lines are stored: a file that cannot say how far must not be read again.
    outcome.ok = false;
    outcome.errors.append(error);
    return FileResult::Imported;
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
        const bool archived = ImporterFolders::store(path, m_folders.archive(), &error);
        ImporterFolders::clearStoredBytes(path);
        if (archived) {
            ++outcome.files;
            return;
        }
        outcome.ok = false;
        outcome.errors.append(error);
        // Its rows are stored: it must never be taken again.
        if (!ImporterFolders::markImported(path, &error))
            outcome.errors.append(error);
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
        case RunLock::Result::Taken:
            outcome = CsvImporter(startup.folder(), connectionString).run();
            break;
        }
    }
    for (const QString& line : outcome.notes + outcome.errors)
        startup.report(line);
    return outcome.ok ? Loaders::RunResult::Done : Loaders::RunResult::Failed;
}

} // namespace Importer
