/*
 * Checks UnzipMembers against archives written member by member, each case in its own temporary
 * root holding an empty "target" folder. A case writes archive.zip, may change one stored byte,
 * runs its prepare step to lay files or links in place, then extracts its names plus an empty
 * spare into target. The result is judged on whether the call is done or gives an error naming
 * both the reason and the archive, on the exact tree of files and links below the root, and on no
 * message box being shown. Two plain tests cover a missing archive and the limit on names.
 */
#include "zip/modVBUnzip.h"

#include "platform/MessageBox.h"
#include "zip/TestArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Files = QMap<QString, QByteArray>;

// Every file and link below root but the archive, by its path below root;
// a link shows as "link:" and its target.
Files filesBelow(const QString& root)
{
    Files files;
    // Without FollowSymlinks the walk does not descend into a linked folder, so a link shows once
    // as itself and what it points to is listed only where it really lies.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        if (relative == "archive.zip")
            continue;
        // The link test comes first because isFile follows the link; the target is made relative
        // to the root, giving "link:elsewhere" for root/elsewhere.
        if (info.isSymLink())
            files.insert(relative, "link:" + QDir(root).relativeFilePath(info.symLinkTarget()).toUtf8());
        else if (info.isFile())
            files.insert(relative, readFile(info.filePath()));
    }
    return files;
}

// Absolute member name used by AbsoluteNameRefused; it is removed before and after each case, and
// every case checks that it was not written.
const QString Escape = QStringLiteral("/tmp/orvane-unzip-escape.txt");
// Long enough to be found alone in the archive's bytes when stored, so the corrupt case can change
// its byte 500 in place.
const QByteArray Long(1000, 'A');

struct UnzipCase {
    const char* title;
    QList<TestMember> members;
    QStringList names; // the spare is added by the test
    std::function<void(const QString& root)> prepare;
    Files expected;       // below the root afterwards
    QString errorHas;     // empty: the call is done
    bool corrupt = false; // one byte of the (stored) data is changed
    friend void PrintTo(const UnzipCase& c, std::ostream* os) { *os << c.title; }
};

void link(const QString& target, const QString& name)
{
    ASSERT_TRUE(QFile::link(target, name)) << name.toStdString();
}

// In AMissingMemberWritesNothing a.txt exists yet nothing is expected, so every name must be found
// before any file is written; OnlyTheSpareExtractsNothing passes just the empty spare and must
// still be done.
const UnzipCase Cases[] = {
    {"OneMemberReplacesAnExistingFileWithoutAsking", {{"script.sql", "new"}}, {"script.sql"}, [](const QString& root) { writeFile(root + "/target/script.sql", "old"); }, {{"target/script.sql", "new"}}, {}},
    {"AStoredFolderPartLandsBelowTheTarget", {{"sub/dir/x.txt", "x"}, {"other.txt", "o"}}, {"sub/dir/x.txt"}, {}, {{"target/sub/dir/x.txt", "x"}}, {}},
    {"ABackslashSeparatesFolders", {{"sub\\y.txt", "y"}}, {"sub\\y.txt"}, {}, {{"target/sub/y.txt", "y"}}, {}},
    {"SeveralMembers", {{"a.txt", "a"}, {"b.txt", "b"}}, {"a.txt", "b.txt"}, {}, {{"target/a.txt", "a"}, {"target/b.txt", "b"}}, {}},
    {"OnlyTheSpareExtractsNothing", {{"a.txt", "a"}}, {}, {}, {}, {}},
    {"ParentFolderRefused", {{"../x", "evil"}}, {"../x"}, {}, {}, ".."},
    {"AbsoluteNameRefused", {{Escape, "evil"}}, {Escape}, {}, {}, "absolute"},
    {"DrivePrefixRefused", {{"C:\\x", "evil"}}, {"C:\\x"}, {}, {}, "drive"},
    {"BackslashParentFoldersRefused", {{"a\\..\\..\\x", "evil"}}, {"a\\..\\..\\x"}, {}, {}, ".."},
    {"EmptyFolderPartRefused", {{"a//x", "evil"}}, {"a//x"}, {}, {}, "empty"},
    {"LinkMemberRefused", {{"lnk", "/etc/passwd", TestMember::Kind::Link}}, {"lnk"}, {}, {}, "symbolic link"},
    {"ALinkedFolderInTheTargetIsNotFollowed", {{"sub/x.txt", "evil"}}, {"sub/x.txt"}, [](const QString& root) {
         QDir(root).mkdir("elsewhere");
         link(root + "/elsewhere", root + "/target/sub");
     },
     {{"target/sub", "link:elsewhere"}},
     "link"},
    {"AnExistingLinkIsReplacedNotFollowed", {{"x.txt", "new"}}, {"x.txt"}, [](const QString& root) {
         writeFile(root + "/outside.txt", "keep");
         link(root + "/outside.txt", root + "/target/x.txt");
     },
     {{"outside.txt", "keep"}, {"target/x.txt", "new"}},
     {}},
    {"AMissingMemberWritesNothing", {{"a.txt", "a"}}, {"a.txt", "missing.txt"}, {}, {}, "missing.txt"},
    {"ADamagedMemberLeavesNoHalfFile", {{"c.txt", Long, TestMember::Kind::Stored}}, {"c.txt"}, [](const QString& root) { writeFile(root + "/target/c.txt", "old"); }, {{"target/c.txt", "old"}}, "c.txt", true},
};

class UnzipMembersCase : public ::testing::TestWithParam<UnzipCase> {
protected:
    // A cleared script makes shown() start empty for each case, which the final check relies on;
    // an escape file left from an earlier run is removed so it cannot fail this case.
    void SetUp() override
    {
        MessageBox::setMode(MessageBox::Mode::Scripted);
        MessageBox::clearScript();
        QFile::remove(Escape);
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkdir("target"));
    }
    void TearDown() override { QFile::remove(Escape); }

    QTemporaryDir m_root;
};

TEST_P(UnzipMembersCase, ExtractsOrRefuses)
{
    const UnzipCase& c = GetParam();
    const QString root = m_root.path();
    const QString archive = root + "/archive.zip";
    ASSERT_TRUE(writeTestArchive(archive, c.members));
    // The member is stored, so its 1000 bytes appear unchanged in the file; changing one keeps
    // every size and offset, leaving the member's data no longer matching what was written.
    if (c.corrupt) {
        QByteArray bytes = readFile(archive);
        const qsizetype at = bytes.indexOf(Long);
        ASSERT_GE(at, 0);
        bytes[at + 500] = 'B';
        ASSERT_TRUE(writeFile(archive, bytes));
    }
    if (c.prepare)
        c.prepare(root);

    const ZipResult result = UnzipMembers(archive, root + "/target", c.names + QStringList{QString()});

    if (c.errorHas.isEmpty()) {
        EXPECT_TRUE(result.done) << result.error.toStdString();
    } else {
        EXPECT_FALSE(result.done);
        EXPECT_TRUE(result.error.contains(c.errorHas)) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(archive)) << result.error.toStdString();
    }
    // The whole tree is compared, so a refused case must leave target empty, and a file written
    // anywhere else below the root also fails.
    EXPECT_EQ(filesBelow(root), c.expected);
    EXPECT_FALSE(QFile::exists(Escape));
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << "no question is asked";
}

INSTANTIATE_TEST_SUITE_P(Members, UnzipMembersCase, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(UnzipMembers, AMissingArchiveSaysSo)
{
    QTemporaryDir root;
    const QString archive = root.filePath("Data.dat");
    const ZipResult result = UnzipMembers(archive, root.filePath("target"), {"x", ""});
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.error.contains(archive)) << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("target")));
}

TEST(UnzipMembers, MoreThanAHundredNamesAreRefusedBeforeAnythingIsWritten)
{
    QTemporaryDir root;
    const QString archive = root.filePath("archive.zip");
    QList<TestMember> members;
    QStringList names;
    for (int i = 0; i <= MaxUnzipNames; ++i) {
        names << QString("m%1.txt").arg(i);
        members << TestMember{names.last(), "x"};
    }
    ASSERT_TRUE(writeTestArchive(archive, members));

    QStringList hundred = names.mid(0, MaxUnzipNames) << QString();
    EXPECT_TRUE(UnzipMembers(archive, root.filePath("all"), hundred).done);
    EXPECT_EQ(QDir(root.filePath("all")).entryList(QDir::Files).size(), MaxUnzipNames);

    // Appending the spare to the full list gives one name over the limit; the error must give that
    // count, and the target folder must not be made.
    const ZipResult tooMany = UnzipMembers(archive, root.filePath("none"), names << QString());
    EXPECT_FALSE(tooMany.done);
    EXPECT_TRUE(tooMany.error.contains("101")) << tooMany.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("none")));
}

} // namespace
