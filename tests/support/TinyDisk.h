#pragma once

#include <QString>

// A folder on a filesystem of a few KiB, for what a program says when the
// disk is full: a tmpfs mounted over the folder in a mount namespace of the
// calling thread's own, so nothing outside the test sees it. Needs root (or
// CAP_SYS_ADMIN); mounted() is false, with why(), elsewhere.
//
//   TinyDisk disk(m_dir.path(), 16);
//   if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
class TinyDisk {
public:
    TinyDisk(const QString& folder, int kibibytes);
    ~TinyDisk();
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};
