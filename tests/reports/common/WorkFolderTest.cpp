/*
 * Tests WorkFolder's private folder, which lives under XDG_RUNTIME_DIR or, failing that, under
 * ~/.cache. It checks 0700 folders and 0600 files, the refusal of a symlink or plain file in the
 * folder's place, exclusive file creation that will not follow a link, and the clean-up each new
 * run folder performs. The fixture points XDG_RUNTIME_DIR at a temporary directory, so the private
 * folder is its "orvane" subfolder.
 */
#include "reports/common/WorkFolder.h"

#include "support/FileMode.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace Reports;

namespace {

class WorkFolderTest : public ::testing::Test {
protected:
    QTemporaryDir m_runtime;
    // Members initialise in declaration order, so m_runtime's path exists before the variable and
    // m_private are set from it.
    ScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.path().toUtf8()};
    QString m_private = QDir(m_runtime.path()).filePath("orvane");
    QString m_error;
};

TEST_F(WorkFolderTest, PrivateFolderIsMadeForTheUserOnly)
{
    ASSERT_TRUE(QDir().mkpath(m_private));
    ::chmod(QFile::encodeName(m_private).constData(), 0755);
    EXPECT_EQ(WorkFolder::privateFolder(&m_error), m_private) << m_error.toStdString();
    EXPECT_EQ(fileMode(m_private), 0700);
}

// As cron starts a program: no XDG_RUNTIME_DIR, and a home without .cache.
TEST_F(WorkFolderTest, CacheFolderAndItsParentsAreMadeWhenMissing)
{
    QTemporaryDir home;
    // std::nullopt unsets the variable for this scope.
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv noCache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    const QString cache = QDir(home.path()).filePath(".cache");
    const QString folder = QDir(cache).filePath("orvane");
    EXPECT_EQ(WorkFolder::privateFolder(&m_error), folder) << m_error.toStdString();
    // The missing parent .cache is created with mode 0700 as well.
    EXPECT_EQ(fileMode(cache), 0700);
    EXPECT_EQ(fileMode(folder), 0700);
    EXPECT_TRUE(WorkFolder::newRunFolder(&m_error)) << m_error.toStdString();
}

TEST_F(WorkFolderTest, LinkedOrPlainFilePrivateFolderIsRefused)
{
    QTemporaryDir elsewhere;
    // The private folder's path is now a symlink to another directory.
    ASSERT_TRUE(QFile::link(elsewhere.path(), m_private));
    EXPECT_FALSE(WorkFolder::privateFolder(&m_error));
    EXPECT_TRUE(m_error.contains(m_private));
    EXPECT_FALSE(WorkFolder::newRunFolder(&m_error));
    // Nothing was created through the link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    QFile::remove(m_private);
    QFile plain(m_private);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A plain file in the folder's place is refused in the same way.
    EXPECT_FALSE(WorkFolder::privateFolder(&m_error));
}

TEST_F(WorkFolderTest, FilesAreCreatedExclusivelyForTheUser)
{
    const auto run = WorkFolder::newRunFolder(&m_error);
    ASSERT_TRUE(run) << m_error.toStdString();
    EXPECT_EQ(fileMode(*run), 0700);
    QFile page;
    ASSERT_TRUE(WorkFolder::createFile(page, *run, "rpt.tmp", &m_error)) << m_error.toStdString();
    page.write("x");
    page.close();
    // Created 0600 whatever was written into it.
    EXPECT_EQ(fileMode(page.fileName()), 0600);

    QFile again;
    // The name already exists, so exclusive creation fails.
    EXPECT_FALSE(WorkFolder::createFile(again, *run, "rpt.tmp", &m_error));
    QTemporaryDir target;
    // rpt.csv is a dangling link to "stolen". createFile must refuse it and not create the link's
    // target.
    ASSERT_TRUE(QFile::link(QDir(target.path()).filePath("stolen"), QDir(*run).filePath("rpt.csv")));
    QFile linked;
    EXPECT_FALSE(WorkFolder::createFile(linked, *run, "rpt.csv", &m_error));
    EXPECT_FALSE(QFile::exists(QDir(target.path()).filePath("stolen")));
}

// A new run clears this program's earlier runs and other runs older than a
// day, and keeps what a viewer still shows and other programs' recent runs.
TEST_F(WorkFolderTest, NewRunClearsEarlierRunsNotHeldOnes)
{
    const auto first = WorkFolder::newRunFolder(&m_error);
    const auto shown = WorkFolder::newRunFolder(&m_error);
    ASSERT_TRUE(first && shown);
    WorkFolder::hold(*shown);
    // Made directly rather than by WorkFolder, so the new run treats them as other programs' runs
    // and only their age decides.
    const QString otherRecent = QDir(m_private).filePath("run-1-1-aaaaaa");
    const QString otherOld = QDir(m_private).filePath("run-1-2-bbbbbb");
    ASSERT_TRUE(QDir().mkpath(otherRecent) && QDir().mkpath(otherOld));
    // Two days back (now minus 172,800 s) is past the one-day limit.
    const time_t twoDaysAgo = ::time(nullptr) - 2 * 24 * 3600;
    const utimbuf old{twoDaysAgo, twoDaysAgo};
    ::utime(QFile::encodeName(otherOld).constData(), &old);

    const auto next = WorkFolder::newRunFolder(&m_error);
    ASSERT_TRUE(next);
    EXPECT_FALSE(QFileInfo::exists(*first));
    EXPECT_TRUE(QFileInfo::exists(*shown));
    EXPECT_TRUE(QFileInfo::exists(otherRecent));
    EXPECT_FALSE(QFileInfo::exists(otherOld));
    EXPECT_TRUE(QFileInfo::exists(*next));

    // Once released, the shown run no longer survives the next new run.
    WorkFolder::release(*shown);
    ASSERT_TRUE(WorkFolder::newRunFolder(&m_error));
    EXPECT_FALSE(QFileInfo::exists(*shown));
}

} // namespace
