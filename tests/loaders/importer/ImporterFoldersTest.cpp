/*
 * Drives ImporterFolders against a fresh temporary root, writing files into Inbox and checking
 * where they end up. A file goes from Inbox to Importing with take (or is adopted there with
 * taken) and leaves Importing with store, which joins it to Archive, or with markImported. Taken
 * files can carry a pending-import note that must not outlive the file. Some tests hold a flock or
 * set a umask to check how those steps behave around a concurrent writer and file modes.
 */
#include "loaders/importer/ImporterFolders.h"

#include "tests/support/EventWait.h"
#include "tests/support/FileMode.h"
#include "tests/support/LockWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

using namespace Importer;

namespace {

class ImporterFoldersTest : public testing::Test {
protected:
    // Only Inbox is made here; the tests expect take and store to work when Importing and Archive
    // do not yet exist.
    void SetUp() override { ASSERT_TRUE(QDir(m_root.path()).mkpath("Inbox")); }

    // Opens in append mode, so two writes to one path join their texts. An ASSERT failing here
    // returns from this helper only, not from the calling test.
    void write(const QString& path, const QByteArray& text)
    {
        QFile file(m_root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(text);
    }
    // A missing file reads as "<missing>" rather than as empty, so it cannot wrongly match an
    // expected empty text.
    QByteArray read(const QString& path) const
    {
        QFile file(m_root.filePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_root;
    // Declared after m_root so the temporary directory exists before the folders object is built
    // from its path.
    ImporterFolders m_folders{m_root.path()};
};

TEST_F(ImporterFoldersTest, ListsCsvFilesByName)
{
    for (const char* name : {"Inbox/31-05-2024.csv", "Inbox/01-06-2024.csv", "Inbox/notes.txt", "Inbox/02-06-2024.CSV"})
        write(name, "x\r\n");
    // A directory and a symlink both named .csv are left out of the expected list, so only regular
    // files count; the upper-case .CSV is listed. The order is by name bytes, not by date: 01-06 <
    // 02-06 < 31-05.
    ASSERT_TRUE(QDir(m_root.path()).mkpath("Inbox/folder.csv"));
    ASSERT_TRUE(QFile::link(m_root.filePath("Inbox/notes.txt"), m_root.filePath("Inbox/link.csv")));

    EXPECT_EQ(ImporterFolders::csvFiles(m_folders.inbox()),
              QStringList({"01-06-2024.csv", "02-06-2024.CSV", "31-05-2024.csv"}));
}

TEST_F(ImporterFoldersTest, TakingMovesTheFileWholeAndNeverOverwrites)
{
    write("Inbox/17-05-2024.csv", "a\r\n");
    QString error;
    const QString taken = m_folders.take("17-05-2024.csv", &error);
    EXPECT_EQ(taken, m_root.filePath("Importing/17-05-2024.csv")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(m_root.filePath("Inbox/17-05-2024.csv")));

    // The collector's next record starts a new file; it cannot be taken
    // while the first one is still in hand.
    write("Inbox/17-05-2024.csv", "b\r\n");
    // A second file of the same name is refused while Importing still holds the first: empty
    // result, error set, and both files keep their own content.
    EXPECT_TRUE(m_folders.take("17-05-2024.csv", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read("Inbox/17-05-2024.csv"), "b\r\n");
    EXPECT_EQ(read("Importing/17-05-2024.csv"), "a\r\n");
}

// The note of an import in flight reads back whole (a PostgreSQL session's
// name holds blanks); a day's file of the same name taken later does not
// inherit the note of an earlier one.
TEST_F(ImporterFoldersTest, APendingImportIsReadBackAndNotInheritedByTheNextFile)
{
    write("Inbox/17-05-2024.csv", "a\r\n");
    QString error;
    const QString taken = m_folders.take("17-05-2024.csv", &error);
    ASSERT_FALSE(taken.isEmpty()) << error.toStdString();
    EXPECT_FALSE(ImporterFolders::pendingImport(taken));
    // The session text holds blanks and end exceeds 32-bit range, so the note must keep whole
    // strings and 64-bit offsets.
    const PendingImport import{"0b7f6a4e-token", "4711:2026-12-16 04:10:59.5+00", 760, 5000000000};
    ASSERT_TRUE(ImporterFolders::setPendingImport(taken, import, &error)) << error.toStdString();
    const std::optional<PendingImport> read = ImporterFolders::pendingImport(taken);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->token, import.token);
    EXPECT_EQ(read->session, import.session);
    EXPECT_EQ(read->first, import.first);
    EXPECT_EQ(read->end, import.end);

    // The file went to Archive, and the run ended before its note went.
    ASSERT_TRUE(ImporterFolders::store(taken, m_root.filePath("Archive"), &error)) << error.toStdString();
    write("Inbox/17-05-2024.csv", "b\r\n");
    // After the earlier file was stored, the new take lands on the very same path, and the check
    // that follows shows no note is left on it.
    ASSERT_EQ(m_folders.take("17-05-2024.csv", &error), taken) << error.toStdString();
    EXPECT_FALSE(ImporterFolders::pendingImport(taken));
}

TEST_F(ImporterFoldersTest, TakingWaitsForAnAppendInProgress)
{
    write("Inbox/17-05-2024.csv", "a\r\n");
    // The collector holds the file's lock while it appends.
    QFile appending(m_root.filePath("Inbox/17-05-2024.csv"));
    ASSERT_TRUE(appending.open(QIODevice::WriteOnly | QIODevice::Append));
    // The collector's exclusive flock, taken before the importer thread starts, so take must block
    // on it.
    ASSERT_EQ(::flock(appending.handle(), LOCK_EX), 0);
    QString taken;
    QString error;
    std::thread importer([&] { taken = m_folders.take("17-05-2024.csv", &error); });
    // Waits until the lock has a waiter, so "b" is appended only after take is blocked; the
    // expected "a\r\nb\r\n" then shows take moved the file after the append.
    const bool waited = waitUntil([&] { return someoneWaitsToLock(appending.fileName()); });
    appending.write("b\r\n");
    appending.flush();
    ::flock(appending.handle(), LOCK_UN);
    appending.close();
    importer.join();

    EXPECT_TRUE(waited);
    EXPECT_EQ(taken, m_root.filePath("Importing/17-05-2024.csv")) << error.toStdString();
    EXPECT_EQ(read("Importing/17-05-2024.csv"), "a\r\nb\r\n");
}

TEST_F(ImporterFoldersTest, StoringJoinsAFileOfTheSameName)
{
    QString error;
    write("Inbox/17-05-2024.csv", "a\r\n");
    ASSERT_TRUE(ImporterFolders::store(m_root.filePath("Inbox/17-05-2024.csv"), m_folders.archive(), &error))
        << error.toStdString();
    write("Inbox/17-05-2024.csv", "b\r\n");
    // The second store appends to the archived file rather than replacing it.
    ASSERT_TRUE(ImporterFolders::store(m_root.filePath("Inbox/17-05-2024.csv"), m_folders.archive(), &error));
    EXPECT_EQ(read("Archive/17-05-2024.csv"), "a\r\nb\r\n");
    EXPECT_FALSE(QFile::exists(m_root.filePath("Inbox/17-05-2024.csv")));

    write("Inbox/18-05-2024.csv", "c\r\n");
    // The file stays in the inbox under an added .imported suffix, which csvFiles no longer lists.
    ASSERT_TRUE(ImporterFolders::markImported(m_root.filePath("Inbox/18-05-2024.csv"), &error));
    EXPECT_EQ(read("Inbox/18-05-2024.csv.imported"), "c\r\n");
    EXPECT_EQ(ImporterFolders::csvFiles(m_folders.inbox()), QStringList());
}

// File names are bytes: one that is not UTF-8 is listed as its Windows-1252
// reading and taken under that name, whether in the inbox or left in
// Importing by an interrupted run.
TEST_F(ImporterFoldersTest, ANameThatIsNotUtf8IsListedReadablyAndTaken)
{
    ASSERT_TRUE(QDir(m_root.path()).mkpath("Importing"));
    const QString readable = QStringLiteral("caf\u00e9.csv");
    for (const char* folder : {"Inbox", "Importing"}) {
        // The name is made from raw bytes with POSIX open so Qt's name encoding is bypassed.
        const QByteArray path = QFile::encodeName(m_root.filePath(folder)) + "/caf\xe9.csv";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << folder;
        // Each copy holds the first two letters of its folder, "In" or "Im", to show which file a
        // later step reached.
        ASSERT_EQ(::write(fd, folder, 2), 2);
        ::close(fd);
    }
    EXPECT_EQ(ImporterFolders::csvFiles(m_folders.inbox()), QStringList({readable}));
    EXPECT_EQ(ImporterFolders::csvFiles(m_folders.importing()), QStringList({readable}));

    QString error;
    const QString left = m_folders.taken(readable, &error);
    EXPECT_EQ(left, m_root.filePath("Importing/" + readable)) << error.toStdString();
    EXPECT_EQ(read("Importing/" + readable), "Im");
    // The adopted file must leave Importing first; otherwise the take below would be refused for
    // the same name.
    ASSERT_TRUE(ImporterFolders::store(left, m_folders.archive(), &error)) << error.toStdString();

    const QString taken = m_folders.take(readable, &error);
    EXPECT_EQ(taken, m_root.filePath("Importing/" + readable)) << error.toStdString();
    EXPECT_EQ(read("Importing/" + readable), "In");
    EXPECT_EQ(ImporterFolders::csvFiles(m_folders.inbox()), QStringList());
}

// Files dropped in with the umask's 0644 leave the inbox for owner and group only.
TEST_F(ImporterFoldersTest, StoredFilesAreForOwnerAndGroupOnly)
{
    // With umask 0022 new files get 0644, as checked at 904, so the 0640 at 908 comes from store
    // and markImported.
    ScopedUmask permissive(0022);
    QString error;
    ASSERT_TRUE(QDir(m_root.path()).mkpath("Archive"));
    // The second row's archive file already exists, so the joined case is checked too.
    write("Archive/18-05-2024.csv", "joined\r\n");
    const struct {
        const char* file;
        bool imported; // marked imported, else stored in the archive
        const char* result;
    } rows[] = {
        {"17-05-2024.csv", false, "Archive/17-05-2024.csv"},
        {"18-05-2024.csv", false, "Archive/18-05-2024.csv"},
        {"19-05-2024.csv", true, "Inbox/19-05-2024.csv.imported"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.result);
        const QString inboxFile = QStringLiteral("Inbox/") + row.file;
        const QString path = m_root.filePath(inboxFile);
        write(inboxFile, "a\r\n");
        ASSERT_EQ(fileMode(path), 0644);
        ASSERT_TRUE(row.imported ? ImporterFolders::markImported(path, &error)
                                 : ImporterFolders::store(path, m_folders.archive(), &error))
            << error.toStdString();
        EXPECT_EQ(fileMode(m_root.filePath(row.result)), 0640);
    }
}

} // namespace
