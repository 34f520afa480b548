#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

// The test database servers as the benchmarks reach them: their settings,
// and their own clients run as the servers' administrators.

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

// Loads a file in the tab-separated text form (backslash escapes) into a
// table, as the server's administrator, with the server's own client.
inline bool bulkLoad(const QString& dbType, const QString& table, const QString& columns, const QString& file,
              QString* error)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (dbType == "1") {
        env.insert("MYSQL_PWD", testDbValue("ORVANE_TEST_MARIADB_ROOT_PASS"));
        process.setProcessEnvironment(env);
        process.start("mariadb", {"--no-defaults", "--local-infile=1", "-h", "127.0.0.1", "-P",
                                  testDbValue("ORVANE_TEST_MARIADB_PORT"), "-u", "root", "ORVANE", "-e",
                                  QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE %2 CHARACTER SET utf8mb4 (%3)")
                                      .arg(file, table, columns)});
    } else {
        env.insert("PGPASSWORD", testDbValue("ORVANE_TEST_POSTGRES_PASS"));
        process.setProcessEnvironment(env);
        process.setStandardInputFile(file);
        process.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                               testDbValue("ORVANE_TEST_POSTGRES_PORT"), "-U", "postgres", "-d", "orvane", "-c",
                               QStringLiteral("\\copy %1 (%2) FROM STDIN").arg(table, columns)});
    }
    process.waitForFinished(-1);
    *error = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Runs a client program of the server (mariadb-dump, pg_dump, mariadb, psql)
// as its administrator, its password in the environment; input and output
// name files for its standard input and output when not empty.
inline bool runServerClient(const QString& dbType, const QString& program, const QStringList& arguments,
                            const QString& input, const QString& output, QString* error)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (dbType == "1")
        env.insert("MYSQL_PWD", testDbValue("ORVANE_TEST_MARIADB_ROOT_PASS"));
    else
        env.insert("PGPASSWORD", testDbValue("ORVANE_TEST_POSTGRES_PASS"));
    process.setProcessEnvironment(env);
    if (!input.isEmpty())
        process.setStandardInputFile(input);
    if (!output.isEmpty())
        process.setStandardOutputFile(output);
    process.start(program, arguments);
    process.waitForFinished(-1);
    *error = program + ": " + QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The connection arguments of the server's clients, as its administrator.
inline QStringList serverClientArguments(const QString& dbType)
{
    if (dbType == "1")
        return {"--no-defaults", "-h", "127.0.0.1", "-P", testDbValue("ORVANE_TEST_MARIADB_PORT"), "-u", "root"};
    return {"-h", "127.0.0.1", "-p", testDbValue("ORVANE_TEST_POSTGRES_PORT"), "-U", "postgres"};
}
