/*
 * Checks Folders::make. Each missing folder on the path is made with the asked mode minus group
 * and other write bits, whatever the umask. A folder already there keeps its mode, and a repeat
 * call succeeds. A plain file on the path fails with a message naming that file.
 */
#include "platform/Folders.h"

#include "support/FileMode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Whatever the umask, every folder made gets the mode asked for, less any
// group or other write bit; a folder that was there keeps its own mode.
TEST(Folders, MissingFoldersGetTheirModeWhateverTheUmask)
{
    const struct {
        mode_t umask;
        mode_t asked;
        int made;
    } rows[] = {
        {0000, Folders::Shared, 0755},
        {0077, Folders::Shared, 0755},
        {0000, Folders::Private, 0700},
        {0000, 0777, 0755},
        {0022, 0770, 0750},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::oct << row.umask << " " << row.asked);
        QTemporaryDir base;
        // The base folder is set to 0770 so that it can be seen unchanged after make.
        ASSERT_TRUE(QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup));
        // The umask is set only for this row's iteration.
        const ScopedUmask umask(row.umask);
        QString error;
        ASSERT_TRUE(Folders::make(base.filePath("a/b/c"), row.asked, &error)) << error.toStdString();
        for (const char* made : {"a", "a/b", "a/b/c"})
            EXPECT_EQ(fileMode(base.filePath(made)), row.made) << made;
        EXPECT_EQ(fileMode(base.path()), 0770) << "an existing folder is left as it is";
        EXPECT_TRUE(Folders::make(base.filePath("a/b/c"), row.asked)) << "a second call finds it there";
    }
}

TEST(Folders, APlainFileInThePathSaysWhich)
{
    QTemporaryDir base;
    QFile plain(base.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QString error;
    EXPECT_FALSE(Folders::make(base.filePath("plain/sub"), Folders::Shared, &error));
    // The message names the file that is in the way, not the full path asked for.
    EXPECT_EQ(error, "The folder " + base.filePath("plain") + " cannot be made: Not a directory");
    EXPECT_FALSE(Folders::make(base.filePath("plain"), Folders::Shared, &error));
    EXPECT_EQ(error, "The folder " + base.filePath("plain") + " cannot be made: Not a directory");
}

} // namespace
