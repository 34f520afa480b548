/*
 * Checks ZipFiles by reading each written archive back through python3 rather than libzip: member
 * names, compression method, encryption flag, data and comment. A fixture gives each test a
 * temporary root with a work folder holding archive.tmp, and the name lists end with an empty
 * spare. The tests cover a fresh archive, names with folders, adding to an existing archive,
 * writing into a file made beforehand, and failures that must leave the archive's place unchanged.
 */
#include "zip/modVBZip.h"

#include "support/FileMode.h"
#include "support/PythonZip.h"
#include "zip/TestArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// CRLF line ends are kept in the data so the byte-for-byte comparisons show the file is stored
// unchanged.
const QByteArray Calls = "\"01/02/2024\",\"09:15\",\"00:01:05\",\"2001\"\r\n"
                         "\"01/02/2024\",\"09:17\",\"00:00:00\",\"2002\"\r\n";

class ZipFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkdir("work"));
        ASSERT_TRUE(writeFile(work("archive.tmp"), Calls));
    }
    QString work(const QString& name) const { return m_root.filePath("work/" + name); }

    // A missing python3 counts as a failure, not a skip, and a read that fails reports why;
    // callers then stop on the empty optional.
    std::optional<PythonZipArchive> read(const QString& archive)
    {
        if (!pythonAvailable()) {
            ADD_FAILURE() << "python3 is not installed";
            return std::nullopt;
        }
        QString why;
        std::optional<PythonZipArchive> read = readWithPython(archive, &why);
        EXPECT_TRUE(read) << why.toStdString();
        return read;
    }

    QTemporaryDir m_root;
};

// The archive of old calls' call: its work file, the spare, its folder, mode 2.
TEST_F(ZipFilesTest, TheArchiveOfOldCallsCallGivesOneDeflatedMemberWithoutFolder)
{
    const QString archive = m_root.filePath("calls.ovf");
    const ZipResult result = ZipFiles(archive, {"archive.tmp", ""}, m_root.filePath("work"), 2);
    ASSERT_TRUE(result.done) << result.error.toStdString();

    const std::optional<PythonZipArchive> zip = read(archive);
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->members.size(), 1);
    EXPECT_EQ(zip->members.at(0).name, "archive.tmp");
    // 8 is the deflate method number in the zip format, and bit 0 of the general purpose flags
    // marks an encrypted member.
    EXPECT_EQ(zip->members.at(0).compressType, 8) << "deflated";
    EXPECT_EQ(zip->members.at(0).flagBits & 1, 0) << "not encrypted";
    EXPECT_EQ(zip->members.at(0).data, Calls);
    EXPECT_TRUE(zip->comment.isEmpty());
}

TEST_F(ZipFilesTest, NamesKeepTheirFolderBelowTheRoot)
{
    ASSERT_TRUE(QDir(m_root.path()).mkpath("work/sub"));
    ASSERT_TRUE(writeFile(work("sub/a.txt"), "a"));
    const QString archive = m_root.filePath("out.zip");
    // The backslash in "sub\a.txt" is stored as "/", and members keep the order in which the names
    // were given.
    ASSERT_TRUE(ZipFiles(archive, {"sub\\a.txt", "archive.tmp", ""}, m_root.filePath("work"), 0).done);
    const std::optional<PythonZipArchive> zip = read(archive);
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->members.size(), 2);
    EXPECT_EQ(zip->members.at(0).name, "sub/a.txt");
    EXPECT_EQ(zip->members.at(1).name, "archive.tmp");
}

TEST_F(ZipFilesTest, AnExistingArchiveKeepsItsOtherMembers)
{
    const QString archive = m_root.filePath("calls.ovf");
    // archive.tmp already exists with other data: it is replaced and stays second, while
    // earlier.tmp is kept first and unchanged.
    ASSERT_TRUE(writeTestArchive(archive, {{"earlier.tmp", "kept"}, {"archive.tmp", "old calls"}}));
    ASSERT_TRUE(ZipFiles(archive, {"archive.tmp", ""}, m_root.filePath("work"), 2).done);

    const std::optional<PythonZipArchive> zip = read(archive);
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->members.size(), 2);
    EXPECT_EQ(zip->members.at(0).name, "earlier.tmp");
    EXPECT_EQ(zip->members.at(0).data, "kept");
    EXPECT_EQ(zip->members.at(1).name, "archive.tmp");
    EXPECT_EQ(zip->members.at(1).data, Calls);
}

// The caller makes the file first, for its owner alone: the archive written
// into it keeps that mode whatever the umask.
TEST_F(ZipFilesTest, AnEmptyFileBecomesTheArchiveAndKeepsItsMode)
{
    // With umask 0022 a newly made file would get 0644, so 0600 afterwards shows the existing
    // file's mode was kept.
    const ScopedUmask permissive(0022);
    QFile made(m_root.filePath("calls.ovf"));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    made.close();
    const ZipResult result = ZipFiles(made.fileName(), {"archive.tmp", ""}, m_root.filePath("work"), 2);
    ASSERT_TRUE(result.done) << result.error.toStdString();
    EXPECT_EQ(fileMode(made.fileName()), 0600);
    const std::optional<PythonZipArchive> zip = read(made.fileName());
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->members.size(), 1);
    EXPECT_EQ(zip->members.at(0).data, Calls);
}

// Each failure says what failed and leaves the place of the archive as it was.
TEST_F(ZipFilesTest, FailuresWriteNothing)
{
    ASSERT_TRUE(writeFile(m_root.filePath("plain"), "a file, not a folder"));
    ASSERT_TRUE(writeFile(m_root.filePath("notzip.ovf"), "not a zip archive"));
    // One name more than MaxZipNames; the spare is appended in the table below.
    QStringList tooMany(MaxZipNames + 1, "archive.tmp");
    struct Failure {
        QString archive;
        QStringList names;
        QString errorHas;
    };
    const Failure failures[] = {
        {m_root.filePath("plain/calls.ovf"), {"archive.tmp", ""}, "plain/calls.ovf"},
        {m_root.filePath("missing/calls.ovf"), {"archive.tmp", ""}, "missing/calls.ovf"},
        {m_root.filePath("notzip.ovf"), {"archive.tmp", ""}, "notzip.ovf"},
        {m_root.filePath("absent.ovf"), {"absent.tmp", ""}, "absent.tmp"},
        {m_root.filePath("climb.ovf"), {"../plain", ""}, ".."},
        {m_root.filePath("many.ovf"), tooMany << "", "1002"},
        {m_root.filePath("none.ovf"), {""}, "No file names"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.archive.toStdString());
        // readFile gives the empty array for a missing file, so a missing archive must stay
        // missing or empty; the entry list check below catches any file that was made.
        const QByteArray before = readFile(f.archive);
        const ZipResult result = ZipFiles(f.archive, f.names, m_root.filePath("work"), 2);
        EXPECT_FALSE(result.done);
        EXPECT_TRUE(result.error.contains(f.errorHas)) << result.error.toStdString();
        EXPECT_EQ(readFile(f.archive), before);
    }
    // Only what this test made remains: no archive appeared at any failing place, including
    // absent.ovf, climb.ovf, many.ovf and none.ovf.
    EXPECT_EQ(QDir(m_root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"notzip.ovf", "plain", "work"}));
}

} // namespace
