/*
 * Checks that RestrictedFile::open creates a file with owner read-write and group read under any
 * umask, and that opening or narrowing an existing file only clears permission bits. Each row gets
 * its own QTemporaryDir, so no case sees another's files. fileMode reads back the permission bits
 * of a path.
 */
#include "platform/RestrictedFile.h"

#include "support/FileMode.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(RestrictedFile, ANewFileIsForOwnerAndGroupOnlyWhateverTheUmask)
{
    // The umask can only remove bits from 0640: 0640 & ~0027 is still 0640, while 0640 & ~0077 is
    // 0600 because group read is cleared.
    const struct {
        mode_t umask;
        int mode;
    } rows[] = {{0000, 0640}, {0002, 0640}, {0022, 0640}, {0027, 0640}, {0077, 0600}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.umask);
        QTemporaryDir dir;
        // The umask is held for the whole row, so all three open modes below create their files
        // under it.
        ScopedUmask umask(row.umask);
        for (const QIODevice::OpenMode mode : {QIODevice::WriteOnly | QIODevice::Append,
                                               QIODevice::WriteOnly | QIODevice::Truncate,
                                               QIODevice::OpenMode(QIODevice::ReadWrite)}) {
            // The open mode's number is in the name, so each of the three modes creates a fresh
            // file instead of reopening the previous one.
            QFile file(dir.filePath(QStringLiteral("new-%1.csv").arg(mode.toInt())));
            ASSERT_TRUE(RestrictedFile::open(file, mode)) << file.errorString().toStdString();
            EXPECT_EQ(fileMode(file.fileName()), row.mode);
            // "201,0:00:15" is 11 bytes and "\r\n" adds 2, giving 13; this proves the file can be
            // written in each mode, ReadWrite included.
            EXPECT_EQ(file.write("201,0:00:15\r\n"), 13);
        }
    }
}

// Opening a file, or narrowing one moved into place, takes away what 0640
// does not allow and never adds a bit.
TEST(RestrictedFile, AnExistingFileOnlyLosesBitsBeyondOwnerAndGroupRead)
{
    const struct {
        int before;
        int after;
    } rows[] = {{0644, 0640}, {0666, 0640}, {0777, 0640}, {0660, 0640}, {0604, 0600}, {0640, 0640}, {0600, 0600}, {0620, 0600}, {04640, 0640}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before);
        QTemporaryDir dir;
        const QString opened = dir.filePath("opened.log");
        const QString moved = dir.filePath("moved.csv");
        for (const QString& path : {opened, moved}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept\r\n");
            file.close();
            // chmod runs after the file is closed so the starting mode is exact and the umask does
            // not affect it.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(row.before)), 0);
        }

        QFile file(opened);
        ASSERT_TRUE(RestrictedFile::open(file, QIODevice::WriteOnly | QIODevice::Append));
        file.write("added\r\n");
        file.close();
        // narrow takes a path, not an open file, as for a file that is already in place.
        RestrictedFile::narrow(moved);

        EXPECT_EQ(fileMode(opened), row.after);
        EXPECT_EQ(fileMode(moved), row.after);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The Append open kept the earlier bytes, so narrowing did not truncate or replace the
        // file.
        EXPECT_EQ(file.readAll(), "kept\r\nadded\r\n");
    }
}

TEST(RestrictedFile, ALinkIsNotFollowedWhenNarrowingAndAMissingFolderFailsTheOpen)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.txt");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.csv")));
    // narrow is given the symlink; the target keeping 0644 shows it does not change the file the
    // link points to.
    RestrictedFile::narrow(dir.filePath("link.csv"));
    EXPECT_EQ(fileMode(target), 0644);
    RestrictedFile::narrow(dir.filePath("missing.csv")); // nothing to narrow, no harm

    // The parent folder does not exist, so the open must fail and leave an error string rather
    // than create the folder.
    QFile missing(dir.filePath("no-folder/new.log"));
    EXPECT_FALSE(RestrictedFile::open(missing, QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_FALSE(missing.errorString().isEmpty());
}

} // namespace
