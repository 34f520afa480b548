#include "platform/PidFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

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

} // namespace
