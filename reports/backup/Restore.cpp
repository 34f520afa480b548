#include "reports/backup/Restore.h"

#include "platform/Ansi.h"
#include "reports/backup/RestoreParser.h"
#include "shared/Commit.h"
#include "shared/BulkRows.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/SiteTable.h"
#include "shared/TableAnalysis.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>

#include <optional>
#include <map>
#include <memory>
#include <vector>

namespace Reports {

namespace Backup {

namespace {

constexpr int ReasonsKept = 5;
constexpr qint64 ReadChunk = 1 << 20;
// What is kept of a line too long to read, to route it.
constexpr qsizetype LongLineStart = 64;

// The lines of a file ended by CR LF (a lone CR or LF is part of its line),
// each turned from the ANSI code page; the last line may lack its CR LF.
// Each byte is searched once; a line longer than MaxLineBytes is passed over
// without being held, only its start kept.
class LineSource {
public:
    enum class Read {
        Line,
        TooLong,
        End
    };

    explicit LineSource(QFile& file)
        : m_file(file) { }

    Read next(QString* line)
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n", m_searched);
            if (end >= 0) {
                *line = Ansi::toUnicode(QByteArray::fromRawData(m_buffer.constData() + m_pos, end - m_pos));
                m_pos = end + 2;
                m_searched = m_pos;
                return Read::Line;
            }
            // A CR at the end may be followed by its LF in the next read.
            m_searched = qMax(m_pos, m_buffer.size() - 1);
            if (m_buffer.size() - m_pos > MaxLineBytes)
                return passLongLine(line);
            if (m_atEnd) {
                if (m_pos >= m_buffer.size())
                    return Read::End;
                *line = Ansi::toUnicode(m_buffer.mid(m_pos));
                m_pos = m_buffer.size();
                return Read::Line;
            }
            m_buffer.remove(0, m_pos);
            m_searched -= m_pos;
            m_pos = 0;
            const QByteArray chunk = readChunk();
            if (m_failed)
                return Read::End;
            m_buffer += chunk;
        }
    }

    bool failed() const { return m_failed; }

private:
    QByteArray readChunk()
    {
        QByteArray chunk = m_file.read(ReadChunk);
        if (chunk.isEmpty()) {
            m_atEnd = true;
            m_failed = m_file.error() != QFileDevice::NoError;
        }
        return chunk;
    }

    // Reads on to the end of the line at m_pos, keeping only its start.
    Read passLongLine(QString* start)
    {
        *start = Ansi::toUnicode(m_buffer.mid(m_pos, LongLineStart));
        bool endsInCr = m_buffer.endsWith('\r');
        m_buffer.clear();
        m_pos = 0;
        m_searched = 0;
        while (!m_atEnd) {
            const QByteArray chunk = readChunk();
            if (endsInCr && chunk.startsWith('\n')) {
                m_buffer = chunk.mid(1);
                break;
            }
            const qsizetype end = chunk.indexOf("\r\n");
            if (end >= 0) {
                m_buffer = chunk.mid(end + 2);
                break;
            }
            endsInCr = chunk.endsWith('\r');
        }
        return Read::TooLong;
    }

    QFile& m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;      // the start of the next line
    qsizetype m_searched = 0; // where the search for its end goes on
    bool m_atEnd = false;
    bool m_failed = false;
};

QString groupLabel(Route route)
{
    switch (route) {
    case Route::SystemOptions: return QStringLiteral("System Options");
    case Route::RawData: return QStringLiteral("RAW Call Data");
    case Route::ProcessedCallData: return QStringLiteral("Processed Call Data");
    case Route::None: break;
    }
    return {};
}

// The columns of tblsite a backup does not carry: a site's external
// call-record database. A restored site keeps them from the row with its ID,
// read before the table is emptied; a site only the file has gets what the
// setup writes for a new site.
class KeptSiteColumns {
public:
    static bool appliesTo(const Table& table) { return table.name == QLatin1String("tblsite"); }
    static QStringList columns()
    {
        return {QStringLiteral("3PTDatabase"), QStringLiteral("3PTUser"), QStringLiteral("3PTPass"),
                QStringLiteral("3PTName")};
    }

    bool read(const QString& connection, QString* why)
    {
        SiteTable sites(connection);
        const std::optional<QList<SiteRow>> rows = sites.readAll();
        if (!rows) {
            *why = sites.lastError();
            return false;
        }
        for (const SiteRow& row : *rows)
            m_rows[row.ID] = row;
        return true;
    }

    // The kept values after the file's, whose first is the site's ID.
    void append(QVariantList& binds) const
    {
        const auto kept = m_rows.find(binds.isEmpty() ? 0 : binds.first().toLongLong());
        SiteRow row;
        if (kept != m_rows.end())
            row = kept->second;
        else
            SiteTable::setSetupExternalDatabase(row);
        for (const QString* value : {&row.PTDatabase, &row.PTUser, &row.PTPass, &row.PTName})
            binds.append(value->isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(*value));
    }

private:
    std::map<qint64, SiteRow> m_rows;
};

// One restore group: its tables emptied and refilled in one transaction on
// a connection of its own, committed by finish() unless a line was refused.
class GroupRestore {
public:
    GroupRestore(Route route, const QString& source, RestoreSummary& summary)
        : m_route(route), m_source(source), m_connection(QStringLiteral("%1-restore-%2").arg(source).arg(int(route))), m_dialect(Database::dialect(source).value_or(SqlDialect(SqlDialect::Server::MySql))), m_summary(summary)
    {
    }

    ~GroupRestore()
    {
        if (m_open)
            rollback();
        m_single.clear();
        Database::closeConnection(m_connection);
    }

    void add(const Statement& statement, qint64 line)
    {
        if (m_failed)
            return;
        QVariantList binds;
        QString why;
        if (!bindValues(statement, &binds, &why)) {
            refuse(line, why);
            return;
        }
        qsizetype bytes = 0;
        for (const QString& value : statement.values)
            bytes += value.size() * qsizetype(sizeof(QChar));
        // A batch ends before the row that would take it past its byte total.
        if ((m_table != statement.table || m_batchBytes + bytes > RestoreBatchBytes) && !flush())
            return;
        if (!m_begun.contains(statement.table->name) && !beginTable(*statement.table))
            return;
        if (m_table != statement.table) {
            m_table = statement.table;
            m_columns = m_table->columns;
            if (KeptSiteColumns::appliesTo(*m_table))
                m_columns += KeptSiteColumns::columns();
        }
        if (KeptSiteColumns::appliesTo(*m_table))
            m_keptSites.append(binds);
        m_batchBytes += bytes;
        m_batch.append({std::move(binds), line});
        if (m_batch.size() >= RestoreBatchSize)
            flush();
    }

    // A line of the group that cannot be restored: the group stays as it was.
    void refuse(qint64 line, const QString& why)
    {
        ++m_summary.refused;
        note(QStringLiteral("line %1: %2").arg(line).arg(why));
        fail();
    }

    // Writes what is left and commits; a group that failed, or a file that
    // was not read to its end, rolls back instead.
    void finish(bool fileRead)
    {
        if (!m_open)
            return;
        if (fileRead && flush() && moveUserKeys()) {
            QString why;
            switch (Database::commit(m_connection, &why)) {
            case Database::CommitOutcome::Committed: {
                m_open = false;
                m_summary.inserted += m_inserted;
                QList<TableWrite> writes;
                for (const QString& table : std::as_const(m_begun))
                    writes.append({table, m_tableRows.value(table), true});
                analyseWrittenTables(m_connection, writes);
                return;
            }
            case Database::CommitOutcome::Unknown:
                // Perhaps restored: not among the groups left as they were.
                m_open = false;
                m_failed = true;
                clearBatch();
                m_summary.unknownGroups.append(groupLabel(m_route));
                if (m_summary.unknownWhy.isEmpty())
                    m_summary.unknownWhy = why;
                return;
            case Database::CommitOutcome::NotCommitted:
                break;
            }
            note(QStringLiteral("%1 could not be committed: %2").arg(groupLabel(m_route), why));
        }
        fail();
    }

private:
    struct Pending {
        QVariantList binds;
        qint64 line;
    };

    void note(const QString& reason)
    {
        if (m_summary.reasons.size() < ReasonsKept)
            m_summary.reasons.append(reason);
    }

    void rollback()
    {
        Database::connection(m_connection).rollback();
        m_open = false;
    }

    void fail()
    {
        if (m_failed)
            return;
        m_failed = true;
        clearBatch();
        if (m_open)
            rollback();
        m_summary.keptGroups.append(groupLabel(m_route));
    }

    bool serverFailure(const QString& what, const QString& why)
    {
        note(QStringLiteral("%1: %2").arg(what, why));
        fail();
        return false;
    }

    bool run(const QString& sql, const QVariantList& binds = {}, QString* why = nullptr)
    {
        PreparedStatement statement(m_connection);
        if (statement.run(sql, binds))
            return true;
        if (why)
            *why = statement.lastError();
        return false;
    }

    // The group's connection and transaction, then the table emptied.
    bool beginTable(const Table& table)
    {
        QString why;
        if (!m_open) {
            if (!Database::cloneConnection(m_source, m_connection, &why))
                return serverFailure(groupLabel(m_route), why);
            QSqlDatabase db = Database::connection(m_connection);
            if (!db.transaction())
                return serverFailure(groupLabel(m_route), Database::errorText(db));
            m_open = true;
        }
        if (KeptSiteColumns::appliesTo(table) && !m_keptSites.read(m_connection, &why))
            return serverFailure(QStringLiteral("%1 could not be read").arg(table.name), why);
        if (!run(QStringLiteral("DELETE FROM %1").arg(table.name), {}, &why))
            return serverFailure(QStringLiteral("%1 could not be emptied").arg(table.name), why);
        const std::optional<QString> keyValues = isUsers(table) ? m_dialect.allowKeyValues(table.name) : std::nullopt;
        if (keyValues && !run(*keyValues, {}, &why))
            return serverFailure(table.name, why);
        m_begun.append(table.name);
        return true;
    }

    static bool isUsers(const Table& table) { return table.name == QLatin1String("tblusers"); }

    bool isPostgreSql() const { return m_dialect.server() == SqlDialect::Server::PostgreSql; }

    // The batch in one statement; when the server refuses it, each row on its
    // own, to name the lines refused.
    bool flush()
    {
        if (m_failed)
            return false;
        if (m_batch.isEmpty())
            return true;
        const bool marked = !isPostgreSql() || run(QStringLiteral("SAVEPOINT restore_batch"));
        QString why;
        if (marked && insertMany(&why)) {
            if (isPostgreSql())
                run(QStringLiteral("RELEASE SAVEPOINT restore_batch"));
            m_inserted += m_batch.size();
            m_tableRows[m_table->name] += m_batch.size();
            clearBatch();
            return true;
        }
        if (isPostgreSql())
            run(QStringLiteral("ROLLBACK TO SAVEPOINT restore_batch"));
        bool refused = false;
        for (const Pending& row : std::as_const(m_batch)) {
            if (isPostgreSql())
                run(QStringLiteral("SAVEPOINT restore_row"));
            if (insertOne(row, &why)) {
                ++m_inserted;
                ++m_tableRows[m_table->name];
                continue;
            }
            if (isPostgreSql())
                run(QStringLiteral("ROLLBACK TO SAVEPOINT restore_row"));
            refused = true;
            ++m_summary.refused;
            note(QStringLiteral("line %1: the database refused the row: %2").arg(row.line).arg(why));
        }
        clearBatch();
        if (refused)
            fail();
        return !refused;
    }

    void clearBatch()
    {
        m_batch.clear();
        m_batchBytes = 0;
    }

    bool isNumeric(qsizetype column) const { return m_table->isNumeric(m_columns.at(column)); }

    QString columnList() const
    {
        QStringList names;
        for (const QString& column : m_columns)
            names.append(m_dialect.name(column));
        return names.join(QStringLiteral(", "));
    }

    bool insertOne(const Pending& row, QString* why)
    {
        std::unique_ptr<PreparedStatement>& statement = m_single[m_table->name];
        if (!statement) {
            statement = std::make_unique<PreparedStatement>(m_connection);
            statement->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(m_table->name, columnList(),
                                        QStringLiteral("?,").repeated(m_columns.size()).chopped(1)));
        }
        if (statement->isPrepared() && statement->execute(row.binds))
            return true;
        *why = statement->lastError();
        return false;
    }

    bool insertMany(QString* why)
    {
        if (isPostgreSql())
            return insertArrays(why);
        if (m_dialect.server() == SqlDialect::Server::MySql && hasJsonTable())
            return insertJson(why);
        return insertValues(why);
    }

    // PostgreSQL: one array per column, read back as rows by unnest().
    bool insertArrays(QString* why)
    {
        const qsizetype columns = m_columns.size();
        std::vector<BulkRows::ArrayText> arrays(columns);
        for (const Pending& row : std::as_const(m_batch)) {
            for (qsizetype i = 0; i < columns; ++i) {
                const QVariant& value = row.binds.at(i);
                if (value.isNull())
                    arrays[i].addNull();
                else if (isNumeric(i))
                    arrays[i].add(value.toLongLong());
                else
                    arrays[i].add(value.toString());
            }
        }
        QStringList casts;
        QVariantList binds;
        for (qsizetype i = 0; i < columns; ++i) {
            casts.append(isNumeric(i) ? QStringLiteral("CAST(? AS bigint[])")
                                      : QStringLiteral("CAST(? AS text[])"));
            binds.append(arrays[i].text());
        }
        return run(QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                       .arg(m_table->name, columnList(), casts.join(QStringLiteral(", "))),
                   binds, why);
    }

    // MariaDB 10.6+ and MySQL 8: the rows as one JSON array, read by JSON_TABLE.
    bool insertJson(QString* why)
    {
        BulkRows::JsonRows rows;
        for (const Pending& row : std::as_const(m_batch)) {
            rows.beginRow();
            for (qsizetype i = 0; i < row.binds.size(); ++i) {
                const QVariant& value = row.binds.at(i);
                if (value.isNull())
                    rows.addNull();
                else if (isNumeric(i))
                    rows.add(value.toLongLong());
                else
                    rows.add(value.toString());
            }
        }
        QStringList columns;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            columns.append(QStringLiteral("c%1 %2 PATH '$[%1]'")
                               .arg(i)
                               .arg(isNumeric(i)
                                        ? QStringLiteral("BIGINT")
                                        : QStringLiteral("LONGTEXT CHARACTER SET utf8mb4")));
        return run(QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM JSON_TABLE(CONVERT(? USING utf8mb4), '$[*]' "
                                  "COLUMNS(%3)) AS restored")
                       .arg(m_table->name, columnList(), columns.join(QStringLiteral(", "))),
                   {rows.text()}, why);
    }

    // Other servers: rows of placeholders, within the server's limit of bound
    // values per statement.
    bool insertValues(QString* why)
    {
        const qsizetype columns = m_columns.size();
        const qsizetype perStatement = m_dialect.rowsPerValuesInsert(int(columns));
        const QString row = QLatin1Char('(') + QStringLiteral("?,").repeated(columns).chopped(1) + QLatin1Char(')');
        for (qsizetype first = 0; first < m_batch.size(); first += perStatement) {
            const qsizetype count = qMin(perStatement, m_batch.size() - first);
            QVariantList binds;
            for (qsizetype i = first; i < first + count; ++i)
                binds += m_batch.at(i).binds;
            if (!run(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                         .arg(m_table->name, columnList(), QStringList(count, row).join(QLatin1Char(','))),
                     binds, why))
                return false;
        }
        return true;
    }

    bool hasJsonTable()
    {
        if (!m_jsonTable) {
            PreparedStatement version(m_connection);
            m_jsonTable = version.run(QStringLiteral("SELECT VERSION()")) && version.nextRow()
                && BulkRows::jsonTableIn(version.query().value(0).toString());
        }
        return *m_jsonTable;
    }

    // New accounts get keys past the restored ones: PostgreSQL's sequence is
    // moved (and must be: a key at the type's top leaves it nowhere to go);
    // SQL Server's explicit keys are switched off again.
    bool moveUserKeys()
    {
        if (!m_begun.contains(QLatin1String("tblusers")))
            return true;
        QString why;
        const std::optional<QString> move =
            m_dialect.keysAfterGivenValues(QStringLiteral("tblusers"), QStringLiteral("UserID"));
        if (move && !run(*move, {}, &why))
            return serverFailure(QStringLiteral("the key of new accounts cannot be moved past the restored "
                                                "UserIDs"),
                                 why);
        return true;
    }

    Route m_route;
    QString m_source;
    QString m_connection;
    SqlDialect m_dialect;
    RestoreSummary& m_summary;
    bool m_open = false;
    bool m_failed = false;
    QStringList m_begun;            // the tables emptied
    const Table* m_table = nullptr; // the table of the batch
    QStringList m_columns;          // the columns its rows fill
    KeptSiteColumns m_keptSites;
    QList<Pending> m_batch;
    qsizetype m_batchBytes = 0; // the size of the batch's values
    qint64 m_inserted = 0;
    QHash<QString, qint64> m_tableRows; // rows inserted, by table
    std::map<QString, std::unique_ptr<PreparedStatement>> m_single;
    std::optional<bool> m_jsonTable;
};

} // namespace

RestoreSummary restore(const QString& path, const Groups& groups, const QString& connection,
                       const RestoreProgress& progress)
{
    RestoreSummary summary;
    QFile file(path);
    const auto unreadable = [&] {
        summary.fileRead = false;
        summary.error = QStringLiteral("The backup file %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString());
    };
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable();
        return summary;
    }
    std::map<Route, std::unique_ptr<GroupRestore>> restores;
    const auto groupOf = [&](Route route) -> GroupRestore& {
        std::unique_ptr<GroupRestore>& group = restores[route];
        if (!group)
            group = std::make_unique<GroupRestore>(route, connection, summary);
        return *group;
    };
    RestoreReader reader(groups);
    const auto take = [&](const QList<ReadOutcome>& outcomes) {
        for (const ReadOutcome& outcome : outcomes) {
            if (outcome.kind == ReadOutcome::Kind::Statement)
                groupOf(outcome.route).add(outcome.statement, outcome.line);
            else if (outcome.kind == ReadOutcome::Kind::Refused)
                groupOf(outcome.route).refuse(outcome.line, outcome.reason);
        }
    };
    LineSource lines(file);
    QString line;
    for (;;) {
        const LineSource::Read read = lines.next(&line);
        if (read == LineSource::Read::End)
            break;
        ++summary.lines;
        take(read == LineSource::Read::Line ? reader.feed(line) : reader.feedTooLong(line));
        if (progress)
            progress(summary.lines);
    }
    take(reader.finish());
    if (lines.failed())
        unreadable();
    for (auto& [route, group] : restores)
        group->finish(summary.fileRead);
    return summary;
}

} // namespace Backup

} // namespace Reports
