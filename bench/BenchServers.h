#pragma once

#include "bench/BulkLoad.h"

#include <QFile>
#include <QProcess>
#include <QString>

// The servers' own clients (dump and reload tools) as the benchmarks run
// them, as the servers' administrators; settings and bulk loads come from
// BulkLoad.h.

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

// The server's dump client's arguments for the data of these tables alone.
inline QStringList dataDumpArguments(const QString& dbType, const QStringList& tables)
{
    if (dbType == "1")
        return serverClientArguments(dbType) + QStringList{"--no-create-info", "--skip-triggers", "ORVANE"} + tables;
    QStringList arguments = serverClientArguments(dbType) + QStringList{"--data-only"};
    for (const QString& table : tables)
        arguments += QStringList{"-t", table};
    return arguments + QStringList{"orvane"};
}

// The server's client's arguments for reloading such a dump, stopping at the first error.
inline QStringList reloadArguments(const QString& dbType)
{
    if (dbType == "1")
        return serverClientArguments(dbType) + QStringList{"ORVANE"};
    return serverClientArguments(dbType) + QStringList{"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", "orvane"};
}
