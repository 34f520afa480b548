/*
 * Checks that marks in a folder's CdrKeptRows file outlive the object that wrote them. keepOnly
 * removes only the named source's marks that are not in its list. A file that is torn, or that
 * others may write, is reported once by takeReadError, and the next add rewrites it so a later
 * reader sees no error.
 */
#include "collector/CdrKeptRows.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

// Two multi-line source names that differ, so a mark must carry its source's whole text for the
// two to stay apart.
const QString Source = QStringLiteral("914\n127.0.0.1\nasteriskcdrdb");
const QString Other = QStringLiteral("916\n127.0.0.1\nfreepbxcdr");

QString fileOf(const QTemporaryDir& dir)
{
    return dir.filePath(CdrKeptRows::kFile);
}

TEST(CdrKeptRows, MarksOutliveTheObjectThatWroteThem)
{
    QTemporaryDir dir;
    {
        CdrKeptRows kept(dir.path());
        EXPECT_FALSE(kept.contains(Source, "a"));
        ASSERT_TRUE(kept.add(Source, "a")) << kept.error().toStdString();
        // The row key holds a newline, a space and a NUL, so bytes that could break a line-based
        // file must read back intact.
        ASSERT_TRUE(kept.add(Source, QByteArray("b\n \0c", 5)));
        ASSERT_TRUE(kept.add(Other, "a"));
    }
    // Only owner and user read and write bits may remain once the file is written.
    EXPECT_EQ(QFile(fileOf(dir)).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    CdrKeptRows again(dir.path());
    EXPECT_EQ(again.takeReadError(), "");
    EXPECT_TRUE(again.contains(Source, "a"));
    EXPECT_TRUE(again.contains(Source, QByteArray("b\n \0c", 5)));
    EXPECT_TRUE(again.contains(Other, "a"));
    EXPECT_FALSE(again.contains(Other, "b"));

    // A whole pass of Source saw only "a": the mark of b goes, Other's stay.
    ASSERT_TRUE(again.keepOnly(Source, {"a", "z"}));
    // keepOnly on a source that has no marks, with an empty list, must still succeed.
    ASSERT_TRUE(again.keepOnly(QStringLiteral("never marked"), {}));
    CdrKeptRows third(dir.path());
    EXPECT_TRUE(third.contains(Source, "a"));
    EXPECT_FALSE(third.contains(Source, QByteArray("b\n \0c", 5)));
    EXPECT_TRUE(third.contains(Other, "a"));
}

// A file whose marks cannot be trusted or read is said once; what reads of
// it stays, and the next mark written replaces it.
TEST(CdrKeptRows, AFileThatDoesNotReadIsReported)
{
    // Each case writes the file by hand and sets its mode. It then checks the reported text, that
    // a second takeReadError is empty, whether the mark before the bad part survives, and that a
    // later add leaves a file a new reader accepts.
    const struct {
        const char* why;
        QByteArray content;
        QFile::Permissions permissions;
        const char* said;
        bool keepsA;
    } cases[] = {
        {"a torn line", "OTE0 61\nnot a mark\n", QFile::ReadOwner | QFile::WriteOwner, "holds a line that is not a mark",
         true},
        {"others may write it", "OTE0 61\n", QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther,
         "others than its owner may write it", false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        QFile file(fileOf(dir));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        ASSERT_TRUE(file.setPermissions(c.permissions));
        CdrKeptRows kept(dir.path());
        EXPECT_TRUE(kept.takeReadError().contains(c.said)) << c.why;
        EXPECT_EQ(kept.takeReadError(), "") << c.why;
        // A torn line still keeps the readable mark before it, while a file that others may write
        // keeps no mark at all.
        EXPECT_EQ(kept.contains("914", "a"), c.keepsA) << c.why;
        ASSERT_TRUE(kept.add("914", "b")) << c.why;
        CdrKeptRows again(dir.path());
        EXPECT_EQ(again.takeReadError(), "") << c.why;
        EXPECT_TRUE(again.contains("914", "b")) << c.why;
    }
}

} // namespace
