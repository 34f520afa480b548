#include "reports/backup/ArchiveCalls.h"

#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "platform/WriteError.h"
#include "reports/backup/ArchiveMarker.h"
#include "reports/backup/CallDataLock.h"
#include "reports/common/WorkFolder.h"
#include "shared/CallFieldNames.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/RowReader.h"
#include "shared/RunLock.h"
#include "shared/SqlDialect.h"
#include "shared/TableAnalysis.h"
#include "shared/Transaction.h"
#include "zip/ZipCheck.h"
#include "zip/modVBZip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace Reports {

namespace {

constexpr int FirstListYear = 2002;
constexpr int LastFixedListYear = 2020;
const QString LineEnd = QStringLiteral("\r\n");
// What settles a removal of archived calls whose commit's answer was lost.
const QString NextRunRemoves =
    QStringLiteral("The next archive run removes whichever of them are still in the call data before it starts.");
constexpr int RecursionMode = 2;

// The key a month text is compared by: its year, then its month.
QString monthKey(const QString& month)
{
    return month.right(4) + month.left(2);
}

// "?, ?, ?" for n values.
QString placeholders(qsizetype n)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), n);
    return marks.join(QStringLiteral(", "));
}

QVariantList values(const QList<qint64>& ids)
{
    QVariantList list;
    list.reserve(ids.size());
    for (qint64 id : ids)
        list.append(id);
    return list;
}

// The columns of tblarchive: those of tblphonedata less ID.
const QStringList& archiveColumns()
{
    return callColumns();
}

// The values of an archive.tmp line after ID: the call's columns less Site.
QStringList fileColumns()
{
    QStringList columns = callColumns();
    columns.removeAll(QStringLiteral("Site"));
    return columns;
}

// Takes a free name beside path: an empty file made there for its owner
// alone. The zip is written into it and keeps its mode, so the calls are
// never readable by others, whatever the umask. The path, or nothing with
// the reason.
std::optional<QString> privateFileBeside(const QString& path, QString* error)
{
    const QFileInfo target(path);
    for (;;) {
        const QString name = QStringLiteral("%1.%2.tmp")
                                 .arg(target.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile file;
        if (WorkFolder::createFile(file, target.path(), name, error))
            return file.fileName();
        if (!QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isSymLink())
            return std::nullopt; // not a name taken meanwhile: the folder refuses it
    }
}

// Writes bytes and counts them into what was written.
bool writeAll(QFile& file, const QByteArray& bytes, PackedFile* written, QString* error)
{
    if (file.write(bytes) == bytes.size()) {
        written->add(bytes);
        return true;
    }
    *error = QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), writeError(file));
    return false;
}

} // namespace

bool ArchiveCalls::inputsPass(const ArchiveChoices& choices)
{
    if (choices.destination == ArchiveDestination::ToFile
        && (choices.archiveLocation.isEmpty() || choices.archiveName.isEmpty()))
        return false;
    switch (choices.period.kind) {
    case ArchivePeriod::Kind::None:
        return false;
    case ArchivePeriod::Kind::EntireYear:
        break;
    case ArchivePeriod::Kind::SelectedMonths:
        if (choices.period.firstMonth.isEmpty() || choices.period.lastMonth.isEmpty())
            return false;
        break;
    }
    return choices.destination != ArchiveDestination::None;
}

QString ArchiveCalls::periodFault(const ArchivePeriod& period)
{
    static const QRegularExpression fourDigits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}")));
    if (period.kind == ArchivePeriod::Kind::EntireYear && !fourDigits.match(period.year).hasMatch())
        return YearFaultText.arg(period.year);
    if (period.kind == ArchivePeriod::Kind::SelectedMonths
        && QString::compare(monthKey(period.lastMonth), monthKey(period.firstMonth)) < 0)
        return MonthsFaultText.arg(period.firstMonth, period.lastMonth);
    return {};
}

bool ArchiveCalls::isInPeriod(const QString& date, const ArchivePeriod& period)
{
    switch (period.kind) {
    case ArchivePeriod::Kind::EntireYear:
        return date.right(4) == period.year;
    case ArchivePeriod::Kind::SelectedMonths: {
        const QString key = monthKey(date.right(7));
        return QString::compare(monthKey(period.firstMonth), key) <= 0
            && QString::compare(key, monthKey(period.lastMonth)) <= 0;
    }
    case ArchivePeriod::Kind::None:
        break;
    }
    return false;
}

QStringList ArchiveCalls::monthItems(int lastYear)
{
    QStringList items;
    for (int year = FirstListYear; year <= std::max(lastYear, LastFixedListYear); ++year)
        for (int month = 1; month <= 12; ++month)
            items.append(QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year));
    return items;
}

ArchiveCalls::ArchiveFile ArchiveCalls::archiveFile(const QString& dialogFileName)
{
    const QString extension = QStringLiteral(".ovf");
    return {dialogFileName.endsWith(extension, Qt::CaseSensitive) ? dialogFileName : dialogFileName + extension,
            QFileInfo(dialogFileName).fileName()};
}

QString ArchiveCalls::progressText(qint64 row, qint64 total)
{
    return QStringLiteral("Processing Record %1 of %2").arg(row).arg(total);
}

QString ArchiveCalls::fileLine(const QStringList& values)
{
    return values.join(QLatin1Char(' '));
}

void ArchiveCalls::setCollectorStopLimit(qint64 limitMs)
{
    s_collectorStopLimitMs = limitMs > 0 ? limitMs : CollectorStopLimitMs;
}

ArchiveCalls::ArchiveCalls(ArchiveChoices choices, Services::Service collector)
    : m_choices(std::move(choices)), m_collector(std::move(collector)), m_zipper(ZipFiles)
{
}

ArchiveOutcome ArchiveCalls::run(const QString& connectionName, const Progress& progress)
{
    m_connection = connectionName;
    ArchiveOutcome outcome;

    // A restore of the calls empties and refills tblphonedata: the two never
    // run together. Taken before the collector is touched.
    RunLock callData;
    QString lockError;
    if (!takeCallDataLock(CallDataRun::Archive, m_connection, &callData, &lockError)) {
        outcome.failure = lockError;
        outcome.refused = true;
        return outcome;
    }
    // The collector writes only raw lines, never the calls read here, and its
    // pid file keeps it one: when it cannot be stopped the run goes on,
    // saying so at its end. One that is not installed does not run.
    QString stopError;
    bool stillStopping = false;
    if (!Services::stop(m_collector, s_collectorStopLimitMs, &stopError, &stillStopping)
        && Services::status(m_collector) != Services::State::NotInstalled) {
        outcome.collectorStopFailure = stopError;
        outcome.collectorStillStopping = stillStopping;
    }
    // Started again however the run ends (a running one is left as it is).
    struct Restart {
        ArchiveCalls* run;
        ArchiveOutcome* outcome;
        ~Restart()
        {
            QString error;
            if (!Services::start(run->m_collector, CollectorStartLimitMs, &error))
                outcome->collectorFailure = error;
        }
    } restart{this, &outcome};
    step(Step::CollectorStopped);
    // However the run ends, the calls it moved or deleted are analysed for.
    struct Analysis {
        ArchiveCalls* run;
        ArchiveOutcome* outcome;
        ~Analysis()
        {
            const bool toDatabase = run->m_choices.destination == ArchiveDestination::ToDatabase;
            analyseWrittenTables(
                run->m_connection,
                {{QStringLiteral("tblphonedata"), outcome->archived + outcome->earlierCompleted},
                 {QStringLiteral("tblarchive"), toDatabase ? outcome->archived : 0}});
        }
    } analysis{this, &outcome};
    if (!completeEarlierRuns(&outcome))
        return outcome;

    RowReader rows(m_connection);
    qint64 total = 0;
    QString error;
    if (!readCalls(&rows, &total, &error)) {
        outcome.failure = QStringLiteral("The call data could not be read: %1").arg(error);
        return outcome;
    }
    if (total == 0)
        return outcome;
    if (m_choices.destination == ArchiveDestination::ToFile)
        toFile(rows, total, progress, &outcome);
    else
        toDatabase(rows, total, progress, &outcome);
    return outcome;
}

QString ArchiveCalls::column(const QString& name) const
{
    return Database::columnName(m_connection, name);
}

void ArchiveCalls::step(Step at) const
{
    if (m_stepHook)
        m_stepHook(at);
}

// An archive file that an interrupted run put in place holds calls still in
// tblphonedata: they are deleted before anything is selected, so they are
// not archived twice; but only once the file shows that it holds them.
// A marker whose file never came into place names calls that were never
// archived; it goes. A marker that does not match its file stops the run and
// stays.
bool ArchiveCalls::completeEarlierRuns(ArchiveOutcome* outcome)
{
    QList<ArchiveMarker::Pending> archives;
    QString error;
    if (!ArchiveMarker::pending(&archives, &error)) {
        outcome->failure = error;
        return false;
    }
    for (const ArchiveMarker::Pending& archive : std::as_const(archives)) {
        if (!QFileInfo::exists(archive.archivePath)) {
            ArchiveMarker::remove(archive.archivePath);
            continue;
        }
        QList<qint64> held;
        if (!callsHeldBy(archive, &held, &error)) {
            outcome->failure = error;
            return false;
        }
        std::sort(held.begin(), held.end());
        if (const Deletion deletion = deleteCalls(held, {}, &error); deletion != Deletion::Done) {
            outcome->failure = deletion == Deletion::Unknown
                ? Database::unknownOutcomeText(
                    QStringLiteral("The removal of the calls an earlier archive run put into %1")
                        .arg(QDir::toNativeSeparators(archive.archivePath)),
                    NextRunRemoves, error)
                : QStringLiteral("An earlier archive run put calls into %1 but did not remove them from "
                                 "the call data, and they cannot be removed now: %2")
                      .arg(QDir::toNativeSeparators(archive.archivePath), error);
            return false;
        }
        outcome->earlierCompleted += archive.ids.size();
        ArchiveMarker::remove(archive.archivePath);
    }
    return true;
}

// Reads the archive.tmp member of an earlier run's archive file (a piece at a
// time) against its marker: its header, then one line per call that the
// marker names and no other, each the very line this run writes for the call
// while the call is still in tblphonedata. held gets the calls still there.
// False, with the marker's refusal, when anything differs.
bool ArchiveCalls::callsHeldBy(const ArchiveMarker::Pending& archive, QList<qint64>* held, QString* error)
{
    held->clear();
    const QSet<qint64> named(archive.ids.cbegin(), archive.ids.cend());
    QSet<qint64> found;
    QList<CallLine> batch;
    QString why;       // how the file differs from the marker
    QString readError; // why the calls could not be read
    // Compares the file's lines of the batch with the calls as they are now.
    const auto check = [&] {
        QList<qint64> ids;
        for (const CallLine& line : std::as_const(batch))
            ids.append(line.id);
        QList<CallLine> current;
        if (!callLines(ids, RowLock::None, &current, &readError))
            return false;
        QHash<qint64, QByteArray> now;
        for (const CallLine& line : std::as_const(current))
            now.insert(line.id, line.bytes);
        for (const CallLine& line : std::as_const(batch)) {
            const auto call = now.constFind(line.id);
            if (call == now.cend())
                continue; // deleted by the earlier run before it was killed
            if (*call != line.bytes) {
                why = QStringLiteral("the file's line for call %1 differs from the call in the call data").arg(line.id);
                return false;
            }
            held->append(line.id);
        }
        batch.clear();
        return true;
    };
    qint64 number = 0;
    const ZipResult read = readMemberLines(archive.archivePath, MemberName, [&](const QByteArray& line) {
        ++number;
        if (number == 1 || number == 2) {
            if (number == 1 ? line == Ansi::fromUnicode(HeaderLine) : line.startsWith(Ansi::fromUnicode(GeneratedOn)))
                return true;
            why = QStringLiteral("the file does not begin as an archive file");
            return false;
        }
        bool isNumber = false;
        const qint64 id = line.left(line.indexOf(' ')).toLongLong(&isNumber);
        if (!isNumber)
            why = QStringLiteral("line %1 of the file is not a call's line").arg(number);
        else if (!named.contains(id))
            why = QStringLiteral("the file holds call %1, which the marker does not name").arg(id);
        else if (found.contains(id))
            why = QStringLiteral("the file holds call %1 twice").arg(id);
        if (!why.isEmpty())
            return false;
        found.insert(id);
        batch.append({id, line});
        return batch.size() < BatchSize || check();
    });
    if (why.isEmpty() && readError.isEmpty()) {
        if (!read)
            why = read.error;
        else if (number < 2)
            why = QStringLiteral("the file does not begin as an archive file");
        else
            check();
    }
    if (!readError.isEmpty()) {
        held->clear();
        *error = QStringLiteral("The calls that the archive file %1 holds could not be checked: %2")
                     .arg(QDir::toNativeSeparators(archive.archivePath), readError);
        return false;
    }
    if (why.isEmpty() && found.size() != named.size()) {
        const QSet<qint64> missing = named - found;
        why = QStringLiteral("the marker names %1 calls that the file does not hold, such as call %2")
                  .arg(missing.size())
                  .arg(*std::min_element(missing.cbegin(), missing.cend()));
    }
    if (why.isEmpty())
        return true;
    held->clear();
    *error = ArchiveMarker::refusal(archive.archivePath, why);
    return false;
}

bool ArchiveCalls::readCalls(RowReader* rows, qint64* total, QString* error)
{
    const QString id = column(QStringLiteral("ID"));
    PreparedStatement count(m_connection);
    if (!count.run(QStringLiteral("SELECT COUNT(*), MAX(%1) FROM tblphonedata").arg(id)) || !count.nextRow()) {
        *error = count.lastError();
        return false;
    }
    *total = count.query().value(0).toLongLong();
    const qint64 lastId = count.query().value(1).toLongLong();
    count.query().finish();
    if (*total == 0)
        return true;
    // Only the calls there now: those stored meanwhile (by the processor)
    // are neither read nor deleted.
    if (!rows->open({{id, column(QStringLiteral("Date"))}, QStringLiteral("tblphonedata"), id + QStringLiteral(" <= ?"), {lastId}, {id}})) {
        *error = rows->lastError();
        return false;
    }
    return true;
}

bool ArchiveCalls::nextCall(RowReader& rows, qint64 total, const Progress& progress, ArchiveOutcome* outcome)
{
    if (!rows.next()) {
        if (rows.failed())
            outcome->failure = QStringLiteral("The call data could not be read: %1").arg(rows.lastError());
        return false;
    }
    ++outcome->rowsRead;
    progress(outcome->rowsRead, qMax(total, outcome->rowsRead));
    return true;
}

void ArchiveCalls::toDatabase(RowReader& rows, qint64 total, const Progress& progress, ArchiveOutcome* outcome)
{
    QList<qint64> batch;
    const auto flush = [&] {
        QString error;
        if (batch.isEmpty())
            return true;
        if (const Database::CommitOutcome moved = moveBatch(batch, &error);
            moved != Database::CommitOutcome::Committed) {
            outcome->failure = moved == Database::CommitOutcome::Unknown
                ? Database::unknownOutcomeText(QStringLiteral("The move of %1 calls to the archive table")
                                                   .arg(batch.size()),
                                               QStringLiteral("Each call is moved whole or not at all: archive again "
                                                              "to move the calls still in the call data."),
                                               error)
                : QStringLiteral("Calls could not be moved to the archive table: %1").arg(error);
            return false;
        }
        outcome->archived += batch.size();
        batch.clear();
        step(Step::BatchMoved);
        return true;
    };
    while (nextCall(rows, total, progress, outcome)) {
        if (!isInPeriod(rows.string(1), m_choices.period))
            continue;
        batch.append(rows.integer(0));
        if (batch.size() == BatchSize && !flush())
            return;
    }
    if (!outcome->failed())
        flush();
}

// Copies the calls into tblarchive and deletes them in one transaction; the
// two counts must agree, or nothing of it stays.
Database::CommitOutcome ArchiveCalls::moveBatch(const QList<qint64>& ids, QString* error)
{
    Transaction move(m_connection);
    if (!move.begin(error))
        return Database::CommitOutcome::NotCommitted;
    QStringList columns;
    for (const QString& name : archiveColumns())
        columns.append(column(name));
    const QString list = columns.join(QStringLiteral(", "));
    const QString where = QStringLiteral(" WHERE %1 IN (%2)").arg(column(QStringLiteral("ID")), placeholders(ids.size()));
    PreparedStatement copy(m_connection);
    PreparedStatement remove(m_connection);
    const bool done =
        copy.run(QStringLiteral("INSERT INTO tblarchive (%1) SELECT %1 FROM tblphonedata").arg(list) + where, values(ids))
        && remove.run(QStringLiteral("DELETE FROM tblphonedata") + where, values(ids));
    if (!done) {
        *error = copy.lastError().isEmpty() ? remove.lastError() : copy.lastError();
        return Database::CommitOutcome::NotCommitted;
    }
    if (copy.rowsAffected() != remove.rowsAffected()) {
        *error = QStringLiteral("%1 calls were copied but %2 deleted; none of them was moved.")
                     .arg(copy.rowsAffected())
                     .arg(remove.rowsAffected());
        return Database::CommitOutcome::NotCommitted;
    }
    return move.commit(error);
}

void ArchiveCalls::toFile(RowReader& rows, qint64 total, const Progress& progress, ArchiveOutcome* outcome)
{
    QString error;
    const std::optional<QString> runFolder = WorkFolder::newRunFolder(&error);
    if (!runFolder) {
        outcome->failure = error;
        return;
    }
    WorkFolder::hold(*runFolder);
    QFile file;
    PackedFile packed{MemberName};
    // archive.tmp and its run folder go however the run ends.
    struct Cleanup {
        QString folder;
        QFile& file;
        ~Cleanup()
        {
            file.close();
            WorkFolder::release(folder);
            QDir(folder).removeRecursively();
        }
    } cleanup{*runFolder, file};

    const auto fail = [outcome](const QString& why) { outcome->failure = why; };
    if (!WorkFolder::createFile(file, *runFolder, MemberName, &error)
        || !writeAll(file,
                     Ansi::fromUnicode(HeaderLine + LineEnd + GeneratedOn + Ansi::shortDate(Clock::now().date()) + LineEnd),
                     &packed, &error))
        return fail(error);

    QList<qint64> batch;
    QList<qint64> written;
    QCryptographicHash lines(QCryptographicHash::Sha256);
    while (nextCall(rows, total, progress, outcome)) {
        if (!isInPeriod(rows.string(1), m_choices.period))
            continue;
        batch.append(rows.integer(0));
        if (batch.size() == BatchSize) {
            if (!writeLines(batch, file, &packed, &written, &lines, &error))
                return fail(error);
            batch.clear();
        }
    }
    if (outcome->failed())
        return;
    if (!writeLines(batch, file, &packed, &written, &lines, &error))
        return fail(error);
    if (!file.flush()) {
        return fail(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), writeError(file)));
    }
    file.close();
    step(Step::FileWritten);

    if (!packAndCheck(*runFolder, packed, written, &error))
        return fail(error);
    step(Step::ArchiveInPlace);
    switch (deleteCalls(written, lines.result(), &error)) {
    case Deletion::Done:
        break;
    case Deletion::Changed:
        // The file holds calls that are not the ones removed: it goes, and
        // every call stays where it is.
        QFile::remove(m_choices.archiveLocation);
        ArchiveMarker::remove(m_choices.archiveLocation);
        return fail(ChangedText.arg(error));
    case Deletion::Failed:
        return fail(QStringLiteral("The archive file %1 holds the calls, but they could not be removed from the call "
                                   "data: %2. The next archive run removes them before it starts.")
                        .arg(m_choices.archiveLocation, error));
    case Deletion::Unknown:
        return fail(Database::unknownOutcomeText(
            QStringLiteral("The archive file %1 holds the calls; their removal from the call data")
                .arg(m_choices.archiveLocation),
            NextRunRemoves, error));
    }
    step(Step::CallsDeleted);
    if (!written.isEmpty())
        ArchiveMarker::remove(m_choices.archiveLocation);
    outcome->archived = written.size();
}

// Appends the lines of the calls with these IDs (those still there), in ID
// order, and notes which were written and their bytes.
bool ArchiveCalls::writeLines(const QList<qint64>& ids, QFile& file, PackedFile* packed, QList<qint64>* written,
                              QCryptographicHash* digest, QString* error)
{
    QList<CallLine> lines;
    if (!callLines(ids, RowLock::None, &lines, error))
        return false;
    const QByteArray bytes = joinedLines(lines);
    if (!writeAll(file, bytes, packed, error))
        return false;
    digest->addData(bytes);
    for (const CallLine& line : std::as_const(lines))
        written->append(line.id);
    return true;
}

// The one place a call's archive.tmp line is made, for writing it and for
// checking a written one: ID and the call's values less Site, as plain text,
// in the ANSI code page.
bool ArchiveCalls::callLines(const QList<qint64>& ids, RowLock lock, QList<CallLine>* lines, QString* error)
{
    lines->clear();
    if (ids.isEmpty())
        return true;
    QStringList columns{column(QStringLiteral("ID"))};
    for (const QString& name : fileColumns())
        columns.append(column(name));
    const QString list = columns.join(QStringLiteral(", "));
    const QString rest = QStringLiteral("WHERE %1 IN (%2) ORDER BY %1").arg(column(QStringLiteral("ID")), placeholders(ids.size()));
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    PreparedStatement select(m_connection);
    if (!select.run(lock == RowLock::ForDelete && dialect
                        ? dialect->selectForUpdate(list, QStringLiteral("tblphonedata"), rest)
                        : QStringLiteral("SELECT %1 FROM tblphonedata %2").arg(list, rest),
                    values(ids))) {
        *error = QStringLiteral("The calls could not be read: %1").arg(select.lastError());
        return false;
    }
    QSqlQuery& query = select.query();
    while (query.next()) {
        QStringList line;
        for (int i = 0; i < columns.size(); ++i)
            line.append(query.value(i).toString());
        lines->append({query.value(0).toLongLong(), Ansi::fromUnicode(fileLine(line))});
    }
    if (select.readFailed()) {
        *error = QStringLiteral("The calls could not be read: %1").arg(select.lastError());
        return false;
    }
    return true;
}

QByteArray ArchiveCalls::joinedLines(const QList<CallLine>& lines)
{
    QByteArray bytes;
    for (const CallLine& line : lines)
        bytes += line.bytes + LineEnd.toLatin1();
    return bytes;
}

// Packs archive.tmp under a free name beside the chosen file, checks the
// member against the bytes written and renames it into place (never over
// another file).
bool ArchiveCalls::packAndCheck(const QString& runFolder, const PackedFile& written, const QList<qint64>& ids,
                                QString* error)
{
    const QString target = m_choices.archiveLocation;
    const std::optional<QString> claimed = privateFileBeside(target, error);
    if (!claimed) {
        *error = QStringLiteral("The archive file could not be written: %1").arg(*error);
        return false;
    }
    const QString packed = *claimed;
    const QStringList names{MemberName, QString()};
    ZipResult result = m_zipper(packed, names, runFolder, RecursionMode);
    if (result)
        result = verifyMembers(packed, {written});
    if (!result) {
        QFile::remove(packed);
        *error = QStringLiteral("The archive file could not be written: %1").arg(result.error);
        return false;
    }
    if (!ids.isEmpty() && !ArchiveMarker::write(target, ids, error)) {
        QFile::remove(packed);
        return false;
    }
    QFile archive(packed);
    if (QFileInfo::exists(target) || !archive.rename(target)) {
        const QString why = QFileInfo::exists(target) ? QStringLiteral("a file of that name exists")
                                                      : archive.errorString();
        QFile::remove(packed);
        if (!ids.isEmpty())
            ArchiveMarker::remove(target);
        *error = QStringLiteral("The archive file %1 could not be put in place: %2").arg(target, why);
        return false;
    }
    return true;
}

// Deletes the calls with these IDs (in ascending order) in one transaction,
// which must remove exactly them: every one still there and, when linesDigest
// is given, still with the lines it was taken of (joinedLines). Otherwise it
// is rolled back and the deletion is Changed, with *error saying how.
ArchiveCalls::Deletion ArchiveCalls::deleteCalls(const QList<qint64>& ids, const QByteArray& linesDigest,
                                                 QString* error)
{
    if (ids.isEmpty())
        return Deletion::Done;
    Transaction deletion(m_connection);
    if (!deletion.begin(error))
        return Deletion::Failed;
    QCryptographicHash found(QCryptographicHash::Sha256);
    qint64 removed = 0;
    for (qsizetype from = 0; from < ids.size(); from += BatchSize) {
        const QList<qint64> part = ids.mid(from, BatchSize);
        // Locked as they are read, so what is compared is what goes.
        QList<CallLine> lines;
        if (!callLines(part, RowLock::ForDelete, &lines, error))
            return Deletion::Failed;
        found.addData(joinedLines(lines));
        PreparedStatement remove(m_connection);
        if (!remove.run(QStringLiteral("DELETE FROM tblphonedata WHERE %1 IN (%2)")
                            .arg(column(QStringLiteral("ID")), placeholders(part.size())),
                        values(part))) {
            *error = remove.lastError();
            return Deletion::Failed;
        }
        removed += remove.rowsAffected();
    }
    if (removed != ids.size()) {
        *error = QStringLiteral("%1 of the %2 calls written were no longer there").arg(ids.size() - removed).arg(ids.size());
        return Deletion::Changed;
    }
    if (!linesDigest.isEmpty() && found.result() != linesDigest) {
        *error = QStringLiteral("calls were changed after they were written");
        return Deletion::Changed;
    }
    switch (deletion.commit(error)) {
    case Database::CommitOutcome::Committed:
        return Deletion::Done;
    case Database::CommitOutcome::NotCommitted:
        return Deletion::Failed;
    case Database::CommitOutcome::Unknown:
        return Deletion::Unknown;
    }
    return Deletion::Failed;
}

} // namespace Reports
