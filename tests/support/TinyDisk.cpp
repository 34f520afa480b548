/*
 * Mounts a size-limited tmpfs over a folder after moving the calling thread into a mount namespace
 * whose mounts are private. If either step fails, m_why gets the reason and m_mounted stays false.
 * The destructor detaches the mount only when the constructor made it.
 */
#include "support/TinyDisk.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

// The calling thread's own mount namespace, its mounts private to it; once.
bool ownMountNamespace(QString* why)
{
    // A static local is initialised once, so the unshare and remount run at most once per process,
    // and every later TinyDisk reuses that first outcome, whether 0 or an errno.
    static const int error = [] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return errno;
        return 0;
    }();
    if (error != 0)
        *why = QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    return error == 0;
}

} // namespace

TinyDisk::TinyDisk(const QString& folder, int kibibytes)
    : m_folder(folder)
{
    if (!ownMountNamespace(&m_why))
        return;
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0700";
    if (mount("tmpfs", m_folder.toLocal8Bit().constData(), "tmpfs", 0, options.constData()) != 0) {
        m_why = QStringLiteral("tmpfs not mounted: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

TinyDisk::~TinyDisk()
{
    if (m_mounted)
        umount2(m_folder.toLocal8Bit().constData(), MNT_DETACH);
}
