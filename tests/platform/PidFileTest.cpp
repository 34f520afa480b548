#include "platform/PidFile.h"
#include "support/FileMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The pid file in this process: what stands in its place is refused without
// being followed, and the holder removes only the file it holds.
namespace {

TEST(PidFile, WhatStandsInItsPlaceIsRefusedAndNamed)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("OrvaneCollect.pid");
    const QString target = folder.filePath("target");
    const struct {
        const char* what;
        std::function<bool()> plant;
        const char* why;
    } rows[] = {
        {"a link to a file",
         [&] {
             QFile file(target);
             return file.open(QIODevice::WriteOnly) && file.write("kept\n") == 5 && QFile::link(target, path);
         },
         "it is a symbolic link, which is not followed"},
        {"a link to nothing", [&] { return QFile::link(target, path); }, "it is a symbolic link, which is not followed"},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, "it is not a regular file"},
        {"a folder", [&] { return QDir().mkdir(path); }, "it is not a regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.plant());
        const bool hadTarget = QFile::exists(target);
        const PidFile::Claim claim = PidFile::hold(path);
        EXPECT_FALSE(claim.file);
        EXPECT_EQ(claim.holder, 0);
        EXPECT_TRUE(claim.error.contains(path) && claim.error.contains(row.why)) << claim.error.toStdString();
        const PidFile::Holder holder = PidFile::holder(path);
        EXPECT_FALSE(holder.held);
        EXPECT_TRUE(holder.error.contains(path) && holder.error.contains(row.why)) << holder.error.toStdString();
        const QString problem = PidFile::writeProblem(path);
        EXPECT_TRUE(problem.contains(path) && problem.contains(row.why)) << problem.toStdString();
        // Nothing was written or made where a link leads.
        EXPECT_EQ(QFile::exists(target), hadTarget);
        if (hadTarget) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "kept\n");
        }
        QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir().rmdir(path) : QFile::remove(path);
        QFile::remove(target);
    }
}

// A link put in the place of the held file, leading to it, is not the file
// held: the holder leaves it, as it leaves any other file put there.
TEST(PidFile, TheHolderRemovesOnlyTheFileItHolds)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("OrvaneCollect.pid");
    const QString moved = folder.filePath("moved.pid");
    {
        PidFile::Claim claim = PidFile::hold(path);
        ASSERT_TRUE(claim.file) << claim.error.toStdString();
        ASSERT_TRUE(QFile::rename(path, moved));
        ASSERT_TRUE(QFile::link(moved, path));
    }
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFile::exists(moved));
    {
        PidFile::Claim claim = PidFile::hold(moved);
        ASSERT_TRUE(claim.file) << claim.error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(moved));
}

// The inode of the file at path; 0 when there is none.
ino_t inodeAt(const QString& path)
{
    struct stat named { };
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 ? named.st_ino : 0;
}

// A pid file is for its owner alone, whatever the umask: one that others can
// open (0644, as earlier versions left it) is replaced, even while a look
// (a shared lock) holds it, since a mode changed now would not take back a
// descriptor opened before. One a program holds (an exclusive lock) is its
// holder's and stays.
TEST(PidFile, IsForItsOwnerAloneAndOneOthersCanOpenIsReplacedUnlessHeld)
{
    const ScopedUmask permissive(0);
    const QTemporaryDir folder;
    const QString path = folder.filePath("OrvaneCollect.pid");
    const struct {
        const char* what;
        int mode;   // of the file there before; 0: none
        int lock;   // that another descriptor holds on it; 0: none
        bool stays; // the file is the one there before
    } rows[] = {
        {"no file", 0, 0, false},
        {"a file for its owner alone", 0600, 0, true},
        {"a file others can read", 0644, 0, false},
        {"a file the group can write", 0620, 0, false},
        {"a file others can read, looked at", 0644, LOCK_SH, false},
        {"a file others can read, held by a program", 0644, LOCK_EX, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int other = -1;
        if (row.mode != 0) {
            other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, row.mode);
            ASSERT_GE(other, 0);
            ASSERT_EQ(::fchmod(other, mode_t(row.mode)), 0);
            if (row.lock != 0)
                ASSERT_EQ(::flock(other, row.lock), 0);
        }
        const ino_t before = inodeAt(path);
        {
            const PidFile::Claim claim = PidFile::hold(path);
            EXPECT_EQ(bool(claim.file), row.lock != LOCK_EX) << claim.error.toStdString();
            EXPECT_EQ(inodeAt(path) == before, row.stays);
            EXPECT_EQ(fileMode(path), row.stays ? row.mode : 0600);
            if (row.lock == LOCK_EX) {
                EXPECT_EQ(claim.holder, -1) << "held by a program that wrote no pid";
            }
        }
        if (other >= 0)
            ::close(other);
        QFile::remove(path);
    }
}

// Another user's pid file, which this user cannot open, is held by the
// process the kernel lists with an exclusive lock on it.
TEST(PidFile, TheHolderOfAFileThisUserCannotOpenIsFound)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's view needs root to take";
    const QTemporaryDir folder;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString path = folder.filePath("OrvaneCollect.pid");
    const PidFile::Claim claim = PidFile::hold(path);
    ASSERT_TRUE(claim.file) << claim.error.toStdString();
    ASSERT_EQ(::seteuid(65534), 0);
    const PidFile::Holder held = PidFile::holder(path);
    const int opened = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::seteuid(0), 0);
    EXPECT_LT(opened, 0) << "the pid file is open to others";
    EXPECT_TRUE(held.error.isEmpty()) << held.error.toStdString();
    EXPECT_TRUE(held.held);
    EXPECT_EQ(held.pid, qint64(::getpid()));
}

} // namespace
