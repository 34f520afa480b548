#pragma once

#include <QString>

#include <memory>

// A pid file held by the program it names: the program keeps an exclusive
// kernel lock (flock) on the file for its whole life and writes its pid in
// it. The kernel drops the lock when the process ends, however it ends, so a
// file that a killed process left behind names no running program and the
// next start takes it over. Only the holder ever takes the exclusive lock
// or removes the file; others look with a shared lock, which they drop at
// once. The file is for its owner alone (mode 0600), and one that other users
// can open is replaced, so none of them can hold it (platform/LockFile.h). It
// is never followed through a symbolic link, and one that is a link or not a
// regular file is refused, named in the error.
//
//   PidFile::Claim claim = PidFile::hold(path);
//   if (!claim.file) return fail(claim.holder ? "one runs already" : claim.error);
class PidFile {
public:
    struct Claim {
        std::unique_ptr<PidFile> file; // held: kept for the life of the process
        qint64 holder = 0;             // another process holds it: its pid (-1 when it names none yet)
        QString error;                 // why it is not held
    };

    // Takes the file at path (made when missing) for this process.
    static Claim hold(const QString& path);

    struct Holder {
        bool held = false;
        qint64 pid = 0; // the pid the holder wrote; 0 when it wrote none yet
        QString error;  // when whether it is held cannot be told
    };

    // Who holds the file at path: not held when the file is missing. Another
    // user's file, which this user cannot open, is looked up in the kernel's
    // list of locks.
    static Holder holder(const QString& path);

    // Why the file at path (made when missing) cannot be held and written;
    // empty when it can.
    static QString writeProblem(const QString& path);

    // Removes the file while it is still the one held (not a link or another
    // file put in its place), then lets it go.
    ~PidFile();
    PidFile(const PidFile&) = delete;
    PidFile& operator=(const PidFile&) = delete;

private:
    PidFile(QString path, int fd)
        : m_path(std::move(path)), m_fd(fd) { }

    QString m_path;
    int m_fd;
};
