#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

// The CPU time the test database servers have used so far, in seconds:
// MariaDB's one process and PostgreSQL's postmaster with its backends, as
// scripts/testdb.sh starts them under $ORVANE_TESTDB_DIR. Read before and
// after a run, it tells the server's work for the run apart from the
// program's own (a backend that ends during the run takes its time with it).
namespace ServerCpu {

// utime + stime of /proc/<pid>/stat, and the parent's pid.
inline bool processTicks(const QString& pid, qint64* ticks, QString* parent)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold spaces, in brackets.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return false;
    *parent = QString::fromLatin1(fields.at(1));
    *ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return true;
}

inline QString firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readLine()).trimmed();
}

inline double seconds()
{
    const QString folder = qEnvironmentVariable("ORVANE_TESTDB_DIR", QStringLiteral("/tmp/orvane-testdb"));
    const QString mariadb = firstLine(folder + QStringLiteral("/mariadb/mysqld.pid"));
    const QString postmaster = firstLine(folder + QStringLiteral("/postgres/data/postmaster.pid"));
    qint64 total = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        qint64 ticks = 0;
        QString parent;
        if (pid.at(0).isDigit() && processTicks(pid, &ticks, &parent)
            && (pid == mariadb || pid == postmaster || (!postmaster.isEmpty() && parent == postmaster)))
            total += ticks;
    }
    return double(total) / double(sysconf(_SC_CLK_TCK));
}

} // namespace ServerCpu
