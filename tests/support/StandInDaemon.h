#pragma once

#include "support/EventWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <csignal>
#include <optional>

// The stand-in service program (tests/programs/StandInDaemon.cpp), copied to
// where a service's program lies, so the process runs under that path.
namespace StandInDaemon {

// What the daemon wrote when it started.
struct Started {
    qint64 pid = 0;
    qint64 session = 0;
    QString registry; // its ORVANE_REGISTRY
};

// Copies the daemon to path (its folder made when needed).
inline bool copyTo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    return QFile::copy(QStringLiteral(ORVANE_TEST_DAEMON), path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// What the daemon at path wrote when it started; nothing before it has.
inline std::optional<Started> started(const QString& path)
{
    QFile file(path + QStringLiteral(".started"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The registry folder is the rest of the line: it may hold blanks.
    QString line = QString::fromLocal8Bit(file.readAll());
    if (!line.endsWith(QLatin1Char('\n')))
        return std::nullopt;
    line.chop(1);
    const QStringList words = line.split(QLatin1Char(' '));
    if (words.size() < 3)
        return std::nullopt;
    return Started{words[0].toLongLong(), words[1].toLongLong(), line.section(QLatin1Char(' '), 2)};
}

// Waits (bounded) until the daemon at path has started.
inline std::optional<Started> waitStarted(const QString& path)
{
    waitUntil([&] { return started(path).has_value(); }, 5000);
    return started(path);
}

// Forgets an earlier start, so the next one can be told apart.
inline void forgetStart(const QString& path)
{
    QFile::remove(path + QStringLiteral(".started"));
}

// True while a process runs the program at path (a zombie does not count).
inline bool running(qint64 pid, const QString& path)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == QFileInfo(path).canonicalFilePath();
}

// Every process that runs the program at path.
inline QList<qint64> processesOf(const QString& path)
{
    QList<qint64> pids;
    const QString program = QFileInfo(path).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program)
            pids.append(pid);
    }
    return pids;
}

// Ends every process of the program at path, whatever it ignores.
inline void killAll(const QString& path)
{
    for (qint64 pid : processesOf(path))
        ::kill(pid_t(pid), SIGKILL);
    waitUntil([&] { return processesOf(path).isEmpty(); }, 5000);
}

} // namespace StandInDaemon
