#include "reports/backup/Restore.h"

#include "platform/Ansi.h"
#include "reports/backup/RestoreParser.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <map>
#include <memory>

namespace Backup {

namespace {

constexpr int ReasonsKept = 5;
constexpr qint64 ReadChunk = 1 << 20;

// The lines of a file ended by CR LF (a lone CR or LF is part of its line),
// each turned from the ANSI code page; the last line may lack its CR LF.
class LineSource {
public:
    explicit LineSource(QFile& file) : m_file(file) {}

    bool next(QString* line)
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n", m_pos);
            if (end >= 0) {
                *line = Ansi::toUnicode(m_buffer.mid(m_pos, end - m_pos));
                m_pos = end + 2;
                return true;
            }
            if (m_atEnd) {
                if (m_pos >= m_buffer.size())
                    return false;
                *line = Ansi::toUnicode(m_buffer.mid(m_pos));
                m_pos = m_buffer.size();
                return true;
            }
            m_buffer.remove(0, m_pos);
            m_pos = 0;
            const QByteArray chunk = m_file.read(ReadChunk);
            if (chunk.isEmpty()) {
                m_atEnd = true;
                m_failed = m_file.error() != QFileDevice::NoError;
                if (m_failed)
                    return false;
            }
            m_buffer += chunk;
        }
    }

    bool failed() const { return m_failed; }

private:
    QFile& m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

// Inserts the statements read, in transactions of RestoreBatchSize.
class Inserter {
public:
    Inserter(const QString& connection, RestoreSummary& summary)
        : m_connection(connection)
        , m_dialect(Database::dialect(connection).value_or(SqlDialect(SqlDialect::Server::MySql)))
        , m_summary(summary)
    {
    }

    void add(const Statement& statement, qint64 line)
    {
        QVariantList binds;
        QString why;
        if (!bindValues(statement, &binds, &why)) {
            refuse(line, why);
            return;
        }
        m_batch.append({statement.table, std::move(binds), line});
        if (m_batch.size() >= RestoreBatchSize)
            flush();
    }

    void refuse(qint64 line, const QString& why)
    {
        ++m_summary.refused;
        if (m_summary.reasons.size() < ReasonsKept)
            m_summary.reasons.append(QStringLiteral("line %1: %2").arg(line).arg(why));
    }

    void finish()
    {
        flush();
        if (!m_usersWritten)
            return;
        PreparedStatement statement(m_connection);
        if (m_dialect.server() == SqlDialect::Server::PostgreSql)
            statement.run(QStringLiteral("SELECT setval(pg_get_serial_sequence('tblusers', 'userid'), "
                                         "COALESCE(MAX(UserID), 0) + 1, false) FROM tblusers"));
        else if (m_dialect.server() == SqlDialect::Server::SqlServer)
            statement.run(QStringLiteral("SET IDENTITY_INSERT tblusers OFF"));
    }

private:
    struct Pending {
        const Table* table;
        QVariantList binds;
        qint64 line;
    };

    PreparedStatement& statementFor(const Table& table)
    {
        std::unique_ptr<PreparedStatement>& statement = m_statements[table.name];
        if (!statement) {
            statement = std::make_unique<PreparedStatement>(m_connection);
            QStringList names;
            for (const QString& column : table.columns)
                names.append(m_dialect.name(column));
            const QString marks = QStringLiteral("?,").repeated(table.columns.size()).chopped(1);
            if (table.name == QLatin1String("tblusers") && m_dialect.server() == SqlDialect::Server::SqlServer)
                PreparedStatement(m_connection).run(QStringLiteral("SET IDENTITY_INSERT tblusers ON"));
            statement->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table.name, names.join(QStringLiteral(", ")), marks));
        }
        return *statement;
    }

    bool insert(const Pending& row, QString* why = nullptr)
    {
        PreparedStatement& statement = statementFor(*row.table);
        const bool done = statement.isPrepared() && statement.execute(row.binds);
        if (!done && why)
            *why = statement.lastError();
        if (done && row.table->name == QLatin1String("tblusers"))
            m_usersWritten = true;
        return done;
    }

    void flush()
    {
        if (m_batch.isEmpty())
            return;
        QSqlDatabase db = Database::connection(m_connection);
        const bool inTransaction = db.transaction();
        bool done = inTransaction;
        for (qsizetype i = 0; done && i < m_batch.size(); ++i)
            done = insert(m_batch.at(i));
        if (done && db.commit()) {
            m_summary.inserted += m_batch.size();
            m_batch.clear();
            return;
        }
        if (inTransaction)
            db.rollback();
        // One at a time, so only the rows the server refuses are lost.
        for (const Pending& row : std::as_const(m_batch)) {
            QString why;
            if (insert(row, &why))
                ++m_summary.inserted;
            else
                refuse(row.line, QStringLiteral("the database refused the row: ") + why);
        }
        m_batch.clear();
    }

    QString m_connection;
    SqlDialect m_dialect;
    RestoreSummary& m_summary;
    std::map<QString, std::unique_ptr<PreparedStatement>> m_statements;
    QList<Pending> m_batch;
    bool m_usersWritten = false;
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
    Inserter inserter(connection, summary);
    RestoreReader reader(groups);
    const auto take = [&](const QList<ReadOutcome>& outcomes) {
        for (const ReadOutcome& outcome : outcomes) {
            if (outcome.kind == ReadOutcome::Kind::Statement)
                inserter.add(outcome.statement, outcome.line);
            else if (outcome.kind == ReadOutcome::Kind::Refused)
                inserter.refuse(outcome.line, outcome.reason);
        }
    };
    LineSource lines(file);
    QString line;
    while (lines.next(&line)) {
        ++summary.lines;
        take(reader.feed(line));
        if (progress)
            progress(summary.lines);
    }
    take(reader.finish());
    inserter.finish();
    if (lines.failed())
        unreadable();
    return summary;
}

} // namespace Backup
