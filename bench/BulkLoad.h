#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

// Bare bulk loads by the servers' own clients, the baselines the benchmarks
// measure against: psql's \copy on PostgreSQL, LOAD DATA LOCAL INFILE on
// MariaDB, as the server's administrator.

inline QString testDbValue(const QString& name)
{
    QFile env(QStringLiteral(ORVANE_SOURCE_DIR "/scripts/testdb.env"));
    if (env.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : env.readAll().split('\n')) {
            if (line.startsWith(name.toUtf8() + '='))
                return QString::fromUtf8(line.mid(name.size() + 1)).trimmed();
        }
    }
    return {};
}

// A value for PostgreSQL's COPY text form.
inline QString copyText(const QString& value)
{
    QString text = value;
    text.replace('\\', "\\\\").replace('\t', "\\t").replace('\r', "\\r").replace('\n', "\\n");
    return text;
}

// Runs one statement (a LOAD DATA or psql's \copy from file included) as
// the server's administrator, with the server's own client.
inline bool adminStatement(const QString& dbType, const QString& statement, QString* error,
                           const QString& stdinFile = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (dbType == "1") {
        env.insert("MYSQL_PWD", testDbValue("ORVANE_TEST_MARIADB_ROOT_PASS"));
        process.setProcessEnvironment(env);
        process.start("mariadb", {"--no-defaults", "--local-infile=1", "-h", "127.0.0.1", "-P", testDbValue("ORVANE_TEST_MARIADB_PORT"), "-u", "root", "ORVANE", "-e", statement});
    } else {
        env.insert("PGPASSWORD", testDbValue("ORVANE_TEST_POSTGRES_PASS"));
        process.setProcessEnvironment(env);
        if (!stdinFile.isEmpty())
            process.setStandardInputFile(stdinFile);
        process.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p", testDbValue("ORVANE_TEST_POSTGRES_PORT"), "-U", "postgres", "-d", "orvane", "-c", statement});
    }
    process.waitForFinished(-1);
    *error = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Loads a file in the tab-separated text form (backslash escapes) into a
// table, as the server's administrator, with the server's own client.
inline bool bulkLoad(const QString& dbType, const QString& table, const QString& columns, const QString& file,
                     QString* error)
{
    if (dbType == "1")
        return adminStatement(dbType,
                              QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE %2 CHARACTER SET utf8mb4 (%3)")
                                  .arg(file, table, columns),
                              error);
    return adminStatement(dbType, QStringLiteral("\\copy %1 (%2) FROM STDIN").arg(table, columns), error, file);
}

// Brings the server's statistics of a table up to date after a bulk load,
// as the server's own background analysis does a little later: a query
// planned before that sees a freshly loaded table as nearly empty. On
// PostgreSQL its background vacuum clears the rows the bench deleted
// before the load too, as it does after a mass delete on a server in use:
// until then every read in key order (a report's first page, a dump)
// steps over each of them.
inline bool analyzeTable(const QString& dbType, const QString& table, QString* error)
{
    return adminStatement(dbType,
                          (dbType == "1" ? QStringLiteral("ANALYZE TABLE ") : QStringLiteral("VACUUM ANALYZE ")) + table,
                          error);
}

// Brings a table the bench wrote to and deleted from back to a settled
// state before a timed write: its deleted rows cleared and, on PostgreSQL,
// the writes before flushed by a checkpoint, so that neither of two writes
// compared pays for the other's leftovers.
inline bool settleTable(const QString& dbType, const QString& table, QString* error)
{
    return analyzeTable(dbType, table, error) && (dbType == "1" || adminStatement(dbType, QStringLiteral("CHECKPOINT"), error));
}

inline bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
