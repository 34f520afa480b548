#include "platform/TextDecoding.h"
#include "support/PersonMadeFiles.h"

#include <gtest/gtest.h>

// The reading of every text file a person makes: the encoding is chosen
// once for the whole file.
TEST(TextDecoding, EachFileIsReadInOneEncoding)
{
    for (const PersonMadeFile& file : PersonMadeFiles) {
        SCOPED_TRACE(file.why);
        const QByteArray bytes = bytesOf(file, [](int, const QByteArray& value) { return value; });
        EXPECT_EQ(TextDecoding::decode(bytes), file.texts.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
}

TEST(TextDecoding, EdgesOfTheChoice)
{
    const struct {
        const char* why;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"empty", "", ""},
        {"only the UTF-8 mark", "\xEF\xBB\xBF", ""},
        {"UTF-16LE with its mark", QByteArray("\xFF\xFEZ\0\xEB\0\xAC\x20", 8), QStringLiteral("Z\u00EB\u20AC")},
        // A file cut off inside what would open a UTF-8 sequence is still
        // read whole, its last byte included.
        {"Windows-1252 ending in a byte that opens a UTF-8 sequence", "Caf\xE9", QStringLiteral("Caf\u00E9")},
        {"ending in the first byte of a two-byte sequence", "K\xC3", QStringLiteral("K\u00C3")},
        {"an overlong UTF-8 form", "\xC0\xAF", QStringLiteral("\u00C0\u00AF")},
        {"a UTF-8 encoded surrogate", "\xED\xA0\x80", QStringLiteral("\u00ED\u00A0\u20AC")},
        // With the mark and a byte that is not UTF-8: nothing is lost.
        {"the UTF-8 mark before Windows-1252", "\xEF\xBB\xBF"
                                               "Caf\xE9",
         QStringLiteral("Caf\u00E9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(TextDecoding::decode(c.bytes), c.text);
    }
}
