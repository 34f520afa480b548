#include "loaders/importer/CsvImporter.h"

#include "loaders/CallStore.h"
#include "loaders/ServiceStartup.h"
#include "platform/Ansi.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString ConnectionName = QStringLiteral("CsvImporter");

// A line of the file as text, without its line end.
QString lineText(QByteArray bytes)
{
    while (!bytes.isEmpty() && (bytes.back() == '\r' || bytes.back() == '\n' || bytes.back() == '\0'))
        bytes.chop(1);
    return Ansi::toUnicode(bytes);
}

// The call record of a Call line: its texts and flags in column order.
CallRecord callRecord(const CsvLine& line)
{
    using K = CsvColumns::Key;
    const auto text = [&line](K key) { return line.values.at(key).toString(); };
    const auto flag = [&line](K key) { return qint16(line.values.at(key).toInt()); };
    return {text(K::Date),     text(K::Time),     text(K::Duration),    text(K::Extension),
            text(K::NumRings), text(K::OrigNum),  text(K::DestNum),     flag(K::Internal),
            flag(K::Error),    flag(K::Supervision), flag(K::Speedcall), flag(K::Forward),
            text(K::Trunk),    text(K::Account),  text(K::Site)};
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
    struct Entry { QString name; bool taken; };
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
        const QString path = entry.taken ? QDir(m_folders.importing()).filePath(entry.name)
                                         : m_folders.take(entry.name, &error);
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
    CallStore store(ConnectionName, *dialect);
    ImportOutcome counts;
    QString error;
    // The file was taken under the collector's lock, so it no longer grows:
    // one read holds all of it, a last line without its line end included.
    const QByteArray bytes = file.readAll();
    bool stored = file.error() == QFileDevice::NoError;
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
    return FileResult::Imported;
}

bool CsvImporter::storeLines(CallStore& store, const QByteArray& bytes, const CsvColumns& columns,
                             ImportOutcome& counts, QString* error)
{
    for (const QByteArray& raw : bytes.split('\n')) {
        const CsvLine line = CsvLine::read(lineText(raw), columns);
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

bool CsvImporter::storeCall(CallStore& store, const CallRecord& record, QString* error)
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
    case FileResult::Imported:
        if (ImporterFolders::store(path, m_folders.archive(), &error)) {
            ++outcome.files;
            return;
        }
        outcome.ok = false;
        outcome.errors.append(error);
        // Its rows are stored: it must never be taken again.
        if (!ImporterFolders::markImported(path, &error))
            outcome.errors.append(error);
        return;
    case FileResult::Failed:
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

bool ImportCsvFiles(ServiceStartup& startup)
{
    startup.log(QStringLiteral("Using Importer"));
    ImportOutcome outcome;
    const QString connectionString = ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass);
    if (connectionString.isEmpty()) {
        outcome.ok = false;
        outcome.errors.append(QStringLiteral("The database type \"%1\" is not recognised; nothing was imported")
                                  .arg(DBType));
    } else {
        outcome = CsvImporter(startup.folder(), connectionString).run();
    }
    for (const QString& error : std::as_const(outcome.errors)) {
        startup.log(error);
        std::fprintf(stderr, "orvane_importer: %s\n", qPrintable(error));
    }
    if (outcome.reachedEnd)
        ParseStatus = QStringLiteral("1");
    return outcome.ok;
}
