#pragma once

#include "support/StandInDaemon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <memory>

// The built collector copied to where an installation has it
// (ROOT/Collector/orvane_collector), so its processes run as that
// installation's collector; StandInDaemon::processesOf() and killAll() find
// them by that path. A test that uses it lists orvane_collector among its
// programs (tests/CMakeLists.txt).
namespace BuiltCollector {

inline bool copyTo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    return QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/collector/orvane_collector"), path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

// The collector at path started by hand, as from a shell (with this
// process's environment, its registry included), its error output kept.
// Extra variables go on top, a program first ("setpriv", ...) when given.
inline std::unique_ptr<QProcess> runByHand(const QString& path, const QList<QPair<QString, QString>>& extra = {},
                                           const QStringList& before = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extra)
        environment.insert(name, value);
    process->setProcessEnvironment(environment);
    if (before.isEmpty())
        process->start(path, {});
    else
        process->start(before.first(), before.mid(1) + QStringList{path});
    process->waitForStarted(10000);
    return process;
}

// Waits (bounded) until the collector has said a line of its own, one it
// begins with "orvane_collector: " (not the registry's, say), holding text;
// *said gathers its error output.
inline bool saidOnItsOwnLine(QProcess& process, const QByteArray& text, QByteArray* said, int capMs = 30000)
{
    return waitUntil(
        [&] {
            *said += process.readAllStandardError();
            for (const QByteArray& line : said->split('\n')) {
                if (line.startsWith("orvane_collector: ") && line.contains(text))
                    return true;
            }
            return false;
        },
        capMs);
}

// Whether the process has ended, waiting at most capMs (it may have ended
// while the event loop ran already).
inline bool ended(QProcess& process, int capMs = 10000)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(capMs);
}

} // namespace BuiltCollector
