#include "zip/ZipCheck.h"

#include "zip/TestArchive.h"
#include "zip/modVBZip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The check the archive of old calls makes before it deletes anything: the
// archive holds exactly the file as it was written, whole; and the reading of
// a member line by line, by which a later run checks an archive file.
namespace {

const QByteArray Calls = "Orvane Archive File\r\nGenerated on: 05/03/2024\r\n7 01/02/2024 09:15\r\n";
const QStringList Names{"archive.tmp", QString()};

// archive.tmp as it was written.
PackedFile written()
{
    PackedFile file{"archive.tmp"};
    file.add(Calls.left(7));
    file.add(Calls.mid(7));
    return file;
}

class ZipCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QFile file(m_root.filePath("archive.tmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(Calls), Calls.size());
    }
    QString path(const QString& name) const { return m_root.filePath(name); }

    QTemporaryDir m_root;
};

TEST_F(ZipCheckTest, AnArchiveOfTheFileAsPackedPasses)
{
    ASSERT_TRUE(ZipFiles(path("calls.ovf"), Names, m_root.path(), 2));
    const ZipResult result = verifyMembers(path("calls.ovf"), {written()});
    EXPECT_TRUE(result) << result.error.toStdString();
}

struct BadArchive {
    const char* what;
    QList<TestMember> members;
    const char* says;
};

class ZipCheckRefuses : public ZipCheckTest, public ::testing::WithParamInterface<BadArchive> { };

TEST_P(ZipCheckRefuses, AnArchiveThatDiffersFromTheFile)
{
    ASSERT_TRUE(writeTestArchive(path("calls.ovf"), GetParam().members));
    const ZipResult result = verifyMembers(path("calls.ovf"), {written()});
    EXPECT_FALSE(result) << GetParam().what;
    EXPECT_TRUE(result.error.contains(QLatin1String(GetParam().says))) << result.error.toStdString();
}

QByteArray changedByte()
{
    QByteArray data = Calls;
    data[data.size() - 3] = '6';
    return data;
}

void PrintTo(const BadArchive& bad, std::ostream* out)
{
    *out << bad.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipCheckRefuses,
    ::testing::Values(BadArchive{"a second member", {{"archive.tmp", Calls}, {"other.tmp", "x"}}, "holds 2 members"},
                      BadArchive{"no member (no file is written)", {}, "cannot be read"},
                      BadArchive{"another name", {{"archive.txt", Calls}}, "missing"},
                      BadArchive{"shorter", {{"archive.tmp", Calls.left(10)}}, "holds 10 bytes"},
                      BadArchive{"same size, other bytes", {{"archive.tmp", changedByte()}}, "CRC differs"}));

TEST_F(ZipCheckTest, AFileThatIsNoArchiveIsRefused)
{
    QFile file(path("calls.ovf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip archive");
    file.close();
    EXPECT_FALSE(verifyMembers(path("calls.ovf"), {written()}));
    EXPECT_FALSE(verifyMembers(path("missing.ovf"), {written()}));
}

// A member whose data no longer matches its stored CRC fails when read back,
// though its size and stored CRC are those written.
TEST_F(ZipCheckTest, AMemberDamagedInTheArchiveIsRefused)
{
    ASSERT_TRUE(writeTestArchive(path("calls.ovf"), {{"archive.tmp", Calls, TestMember::Kind::Stored}}));
    QFile file(path("calls.ovf"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The stored bytes stand as they are: change one of them.
    const qsizetype at = bytes.indexOf("7 01/02/2024");
    ASSERT_GT(at, 0);
    bytes[at] = '8';
    file.seek(0);
    file.write(bytes);
    file.close();
    const ZipResult result = verifyMembers(path("calls.ovf"), {written()});
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.error.contains("CRC")) << result.error.toStdString();
}

// Lines far more than one read's worth, each given whole without its line
// end, however the reads cut them; the reading stops where the reader says.
TEST_F(ZipCheckTest, AMemberIsReadLineByLine)
{
    QByteArray data;
    QList<QByteArray> lines;
    for (int i = 0; i < 20000; ++i) {
        lines.append(QByteArray::number(i) + " 01/02/2024 09:15 " + QByteArray(i % 37, 'x'));
        data += lines.last() + (i % 2 ? "\r\n" : "\n");
    }
    data += "no line end";
    lines.append("no line end");
    ASSERT_GT(data.size(), 3 * 64 * 1024);
    ASSERT_TRUE(writeTestArchive(path("calls.ovf"), {{"archive.tmp", data}}));

    QList<QByteArray> read;
    ZipResult result = readMemberLines(path("calls.ovf"), "archive.tmp", [&](const QByteArray& line) {
        read.append(line);
        return true;
    });
    EXPECT_TRUE(result) << result.error.toStdString();
    EXPECT_EQ(read, lines);

    read.clear();
    result = readMemberLines(path("calls.ovf"), "archive.tmp", [&](const QByteArray& line) {
        read.append(line);
        return read.size() < 3;
    });
    EXPECT_TRUE(result) << result.error.toStdString();
    EXPECT_EQ(read, lines.mid(0, 3));
}

TEST_F(ZipCheckTest, AMemberThatCannotBeReadInLinesFails)
{
    const auto readAll = [this](const QString& member) {
        return readMemberLines(path("calls.ovf"), member, [](const QByteArray&) { return true; });
    };
    ASSERT_TRUE(writeTestArchive(path("calls.ovf"), {{"archive.tmp", QByteArray(2 * 1024 * 1024, 'x')}}));
    ZipResult result = readAll("archive.tmp");
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.error.contains("a line is longer than")) << result.error.toStdString();
    result = readAll("other.tmp");
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.error.contains("it is missing")) << result.error.toStdString();

    // A damaged member fails once it is read to its end.
    ASSERT_TRUE(writeTestArchive(path("calls.ovf"), {{"archive.tmp", Calls, TestMember::Kind::Stored}}));
    QFile file(path("calls.ovf"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[bytes.indexOf("7 01/02/2024")] = '8';
    file.seek(0);
    file.write(bytes);
    file.close();
    result = readAll("archive.tmp");
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.error.contains("CRC")) << result.error.toStdString();
}

} // namespace
