/*
 * Checks ReplyTable, which reads a comma-separated prompts file into ordered prompt and reply
 * pairs, and the functions LookupReply and ipCommandText, which turn a received chunk or a setting
 * into text to send. Parsing is checked from raw bytes against one named row per format rule.
 * Lookup is checked against one parsed table, and loading goes through a temporary folder.
 */
#include "collector/ReplyTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

using Entries = QList<ReplyTable::Entry>;

TEST(ReplyTable, ParsesPromptsFile)
{
    struct Row {
        const char* name;
        QByteArray contents;
        Entries expected;
    };
    // Fields pair up in reading order across line breaks. A line of three fields makes its third
    // field a prompt, whose reply is the first field of the next line. A final prompt with nothing
    // after it gets an empty reply.
    const Row rows[] = {
        {"OnePair", "START?,Y\r\n", {{"START?", "Y"}}},
        {"ThirdFieldStartsNextPair", "a,b,c\r\nd\r\n", {{"a", "b"}, {"c", "d"}}},
        {"SingleFieldTakesNextLine", "single\r\nreply\r\n", {{"single", "reply"}}},
        {"BlanksAroundUnquoted", "  a ,\t b \r\n", {{"a", "b"}}},
        {"QuotedKeepsCommasAndBlanks", "\"x, y \",\"q\"\r\n", {{"x, y ", "q"}}},
        {"QuotedMayHoldLineEnd", "\"Login:\r\n\",secret\r\n", {{"Login:\r\n", "secret"}}},
        {"TextAfterClosingQuoteIgnored", "\"abc\"junk,x\r\n", {{"abc", "x"}}},
        {"BlankLinesSkipped", "\r\n\r\na,b\r\n  \r\n\r\nc,d\r\n\r\n", {{"a", "b"}, {"c", "d"}}},
        {"CommaAtLineEndIsEmptyReply", "a,\r\nb,c\r\n", {{"a", ""}, {"b", "c"}}},
        {"LastPromptWithoutReply", "a,b\r\nc", {{"a", "b"}, {"c", ""}}},
        {"LfLineEnds", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"Windows1252", "\xa3,\x80\r\n", {{QStringLiteral("\u00A3"), QStringLiteral("\u20AC")}}},
        {"EmptyFile", "", {}},
    };
    // The row name goes into the failure message, so a broken case can be told apart inside the
    // loop.
    for (const Row& row : rows)
        EXPECT_EQ(ReplyTable::parse(row.contents).entries(), row.expected) << row.name;
}

TEST(ReplyTable, LookupMatchesWholeChunkExactly)
{
    // Holds a duplicate prompt, a prompt with an empty reply and a quoted prompt with an embedded
    // CR LF, so each lookup rule below has an entry to hit.
    const ReplyTable table = ReplyTable::parse("START?,Y\r\nSTART?,Z\r\nsilent,\r\n\"Login:\r\n\",user\r\n");
    struct Row {
        QString chunk;
        QString reply;
    };
    // Matching is case-sensitive and covers the whole chunk. A chunk with an extra line end, or
    // one that is only a prefix of a prompt, gets the empty reply.
    const Row rows[] = {
        {"START?", "Y"}, // the first of two equal prompts wins
        {"start?", ""},
        {"START?\r\n", ""},
        {"START", ""},
        {"silent", ""}, // an empty reply never answers
        {"Login:\r\n", "user"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LookupReply(table, row.chunk), row.reply) << row.chunk.toStdString();
}

TEST(ReplyTable, LoadsFromFolderMissingFileIsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the network file is written, so the serial file is absent for the missing-file checks
    // below.
    QFile file(QDir(dir.path()).filePath(ReplyTable::kNetworkFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("START?,Y\r\n");
    file.close();

    // The folder must resolve to the same file with or without a trailing slash.
    for (const QString& folder : {dir.path(), dir.path() + "/"})
        EXPECT_EQ(ReplyTable::load(folder, ReplyTable::kNetworkFile).entries(), (Entries{{"START?", "Y"}}));
    // A missing file gives an empty table rather than a failure, and a lookup on it answers
    // nothing.
    EXPECT_TRUE(ReplyTable::load(dir.path(), ReplyTable::kSerialFile).isEmpty());
    EXPECT_EQ(LookupReply(ReplyTable::load(dir.path(), ReplyTable::kSerialFile), "START?"), "");
}

TEST(ReplyTable, IpCommandsText)
{
    struct Row {
        QString setting;
        QString sent;
    };
    // Only the exact upper-case names map to text. Lower case, empty and unknown settings send
    // nothing.
    const Row rows[] = {
        {"RETURN", "\r\n"},
        {"ESCAPE", "\""}, // the character with code 34
        {"return", ""},
        {"", ""},
        {"OTHER", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ipCommandText(row.setting), row.sent) << row.setting.toStdString();
}

} // namespace
