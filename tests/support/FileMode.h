#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The permission bits of a file (-1 when it cannot be read), and a umask set
// for the life of the object, so a test sees the mode a program gives a file
// whatever umask the test runs under.
//
//   ScopedUmask permissive(0022);
//   EXPECT_EQ(fileMode(path), 0640);
inline int fileMode(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask)
        : m_old(::umask(mask)) { }
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};
