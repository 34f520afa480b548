/*
 * Takes a per-user lock file in a private runtime folder; the lock is held as long as m_lock
 * lives.
 */
#include "monitor/SingleInstance.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace Monitor {

QString SingleInstance::lockPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(QStringLiteral("orvane/orvane_monitor.lock"));
}

bool SingleInstance::acquire()
{
    const QString path = lockPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!Folders::make(folder, Folders::Private))
        return false;
    // Only the owner may read, write or enter the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(0); // stale only when its program has ended
    // A zero timeout returns at once when another instance holds the lock.
    return m_lock->tryLock(0);
}

} // namespace Monitor
