/*
 * Runs one password sequence against an archive with two AES-256 members sharing a password and
 * one plain member, with message boxes scripted so each answer is queued before its call. A right
 * answer extracts both members after a single prompt, a wrong one fails naming the member, an
 * empty answer refuses, and after that refusal even the right answer is neither asked for nor
 * used.
 */
#include "zip/modVBUnzip.h"

#include "platform/MessageBox.h"
#include "zip/TestArchive.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A refused password stays refused for the program run, so the whole
// sequence is one test in a program of its own.
TEST(UnzipPassword, AnsweredExtractsRefusedStaysRefused)
{
    // Skips when this libzip build cannot write AES-256, since the archive could not be made.
    if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1))
        GTEST_SKIP() << "this libzip cannot encrypt";
    MessageBox::setMode(MessageBox::Mode::Scripted);
    MessageBox::clearScript();
    QTemporaryDir root;
    const QString archive = root.filePath("secret.zip");
    ASSERT_TRUE(writeTestArchive(archive, {{"a.txt", "first", TestMember::Kind::Deflated, "Tr0ub4dor"}, {"b.txt", "second", TestMember::Kind::Deflated, "Tr0ub4dor"}, {"plain.txt", "plain"}}));

    MessageBox::scriptInput("Tr0ub4dor");
    const ZipResult answered = UnzipMembers(archive, root.filePath("one"), {"a.txt", "b.txt", ""});
    EXPECT_TRUE(answered.done) << answered.error.toStdString();
    EXPECT_EQ(readFile(root.filePath("one/a.txt")), "first");
    EXPECT_EQ(readFile(root.filePath("one/b.txt")), "second");
    ASSERT_EQ(MessageBox::shown().size(), 1) << "one question for the call";
    EXPECT_TRUE(MessageBox::shown().at(0).isInput);
    EXPECT_EQ(MessageBox::shown().at(0).text, "Please Enter The Password!");
    EXPECT_EQ(MessageBox::shown().at(0).title, "") << "the program's own title";

    MessageBox::scriptInput("wrong");
    const ZipResult wrong = UnzipMembers(archive, root.filePath("wrong"), {"a.txt", ""});
    EXPECT_FALSE(wrong.done);
    EXPECT_TRUE(wrong.error.contains("a.txt")) << wrong.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("wrong/a.txt")));

    MessageBox::scriptInput("");
    const ZipResult refused = UnzipMembers(archive, root.filePath("two"), {"a.txt", ""});
    EXPECT_FALSE(refused.done);
    EXPECT_TRUE(refused.error.contains("password")) << refused.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("two/a.txt")));
    // One prompt per call so far: the answered, wrong and refused calls each asked once.
    EXPECT_EQ(MessageBox::shown().size(), 3);

    MessageBox::scriptInput("Tr0ub4dor");
    const ZipResult later = UnzipMembers(archive, root.filePath("three"), {"b.txt", ""});
    EXPECT_FALSE(later.done);
    EXPECT_FALSE(QFileInfo::exists(root.filePath("three/b.txt")));
    EXPECT_EQ(MessageBox::shown().size(), 3) << "refused without asking";

    EXPECT_TRUE(UnzipMembers(archive, root.filePath("four"), {"plain.txt", ""}).done)
        << "members without a password still extract";
}
