#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// Whether some process or thread is waiting for a lock on the file at path,
// as the kernel lists it in /proc/locks ("->" marks a waiting request).
inline bool someoneWaitsToLock(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(info.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 6 && fields.at(1) == "->" && fields.at(6).endsWith(inode))
            return true;
    }
    return false;
}
