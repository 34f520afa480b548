/*
 * Checks EncryptionTools and the storage helpers: the keyed cipher against fixed stored forms and
 * over every 16-bit code unit, the keys it refuses, the form with four hex digits per code unit,
 * percent encoding over Windows-1252, and MD5 of strings and files. Failures come back as empty
 * optionals rather than partial text. Where a form has an inverse, the cases check both
 * directions.
 */
#include "shared/EncryptionTools.h"

#include "platform/Ansi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <span>

// Lets gtest print QString values as quoted text in failure messages.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace Qt::Literals::StringLiterals;

namespace {

// A key of the application key's shape: 19 printable characters, one '+'.
const QString kKey = QStringLiteral("Tq7Rb2Lx9+Vm4Kp8Zd3");

// A plain text paired with its expected encoded form.
struct StoredCase {
    QString text;
    QString stored;
};

// Each text encodes to its form, and the form decodes back to the text.
template <typename Encode, typename Decode>
void expectBothWays(std::span<const StoredCase> cases, Encode encode, Decode decode)
{
    for (const StoredCase& c : cases) {
        // Names the stored form in any failure inside the loop.
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(encode(c.text), c.stored);
        EXPECT_EQ(decode(c.stored), c.text);
    }
}

// Stored forms under kKey, computed by an independent implementation of the
// cipher. They must never change: stored accounts depend on them.
const StoredCase kStoredForms[] = {
    {u""_s, u""_s},
    {u"A"_s, u"1331"_s},
    {u"a"_s, u"5D31"_s},
    {u"Administrator"_s, u"13312779665927392A5366944B731460268C207C145F68894B74"_s},
    {u"Password1"_s, u"023122792B5963394F5368944A730460928C"_s},
    {u"P@ss w0rd!"_s, u"023103792B596339805325948C7312605D8C7A7C"_s},
    {u"ann@example.com"_s, u"5D312D7967590E3921532A9423730D60248C2D7C055F408923740B60667D"_s},
    {u"101010101010101010101010101010101010101011"_s,
     u"8D318F7933593D3991538D948D738860928C8B7C895F89898A7490600C7D3D5C3B319081365B8C318E7932593E3990538E948C738960918C8A7C885F8A89897491600D7D3E5C3C319181355B8D318F7933593E39"_s},
    {u"Caf\u00E9 \u20AC5"_s, u"113122796F59A7398053FE4D9173"_s},
    {u"\u03A9\u03BC\u03AD\u03B3\u03B1"_s, u"FB34FF7CF55CFD3CF554"_s},
    {u"\u6F22\u5B57"_s, u"330F140B"_s},
    {u"\U0001F600"_s, u"32B85F50"_s},
    {u"Tab\tLF\nCR\r"_s, u"063122796B596D390853149462732360068C667C"_s},
    {QString(44, u'x'),
     u"2A31577920595C3958532A94547318602C8C537C185F288951741C605B7D265C5B315881225B2A31577920595C3958532A94547318602C8C537C185F288951741C605B7D265C5B315881225B2A31577920595C3958532A94"_s},
};

TEST(EncryptionTools, StoredFormsAreStable)
{
    const EncryptionTools tools;
    expectBothWays(
        kStoredForms, [](const QString& text) { return encipherForStorage(kKey, text); },
        [](const QString& hex) { return decipherFromStorage(kKey, hex); });
    for (const StoredCase& c : kStoredForms) {
        // Encrypt keeps one code unit per code unit.
        const std::optional<QString> enciphered = tools.Encrypt(kKey, c.text);
        ASSERT_TRUE(enciphered);
        EXPECT_EQ(enciphered->size(), c.text.size());
        // The stored form has four hex digits per code unit: "A" gives "1331", and the two-unit
        // emoji gives eight digits.
        EXPECT_EQ(c.stored.size(), 4 * c.text.size());
    }
}

// Every 16-bit code unit comes back, under keys at the edges of what the
// cipher accepts: one character, control characters, the highest code (206).
TEST(EncryptionTools, DecryptRestoresEveryCodeUnit)
{
    // Every value is present, lone surrogates included, so any round trip through a Unicode
    // encoding would lose some of them.
    QString all(0x10000, Qt::Uninitialized);
    for (int u = 0; u < 0x10000; ++u)
        all[u] = QChar(static_cast<char16_t>(u));

    const EncryptionTools tools;
    for (const QString& key : {kKey, u"z"_s, u"\u0001\u0002\u007F"_s, u"\u00CE\u00CE\u00CE"_s,
                               u"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"_s}) {
        SCOPED_TRACE(key.toStdString());
        const std::optional<QString> enciphered = tools.Encrypt(key, all);
        ASSERT_TRUE(enciphered);
        // Under each key the result differs from the input.
        EXPECT_NE(*enciphered, all);
        EXPECT_EQ(tools.Decrypt(key, *enciphered), all);
    }
}

// An empty key, or one whose half no longer fits the shift window (code 207
// and up) or that has no Windows-1252 code, would give no text back.
TEST(EncryptionTools, UnusableKeysFail)
{
    const EncryptionTools tools;
    for (const QString& key : {u""_s, u"abc\u00CF"_s, u"\u00FF"_s, u"ab\u03A9"_s}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(tools.Encrypt(key, u"text"_s));
        EXPECT_FALSE(tools.Decrypt(key, u"text"_s));
        // The storage form refuses the same keys.
        EXPECT_FALSE(encipherForStorage(key, u"text"_s));
    }
}

TEST(EncryptionTools, HexadecimalForm)
{
    const EncryptionTools tools;
    // Each code unit becomes four hex digits, low byte first: U+20AC gives "AC20", and the emoji's
    // two surrogates give "3DD8" and "00DE".
    const StoredCase cases[] = {
        {u""_s, u""_s},
        {u"A"_s, u"4100"_s},
        {u"AB"_s, u"41004200"_s},
        {u"\u20AC\n"_s, u"AC200A00"_s},
        {u"\U0001F600"_s, u"3DD800DE"_s},
    };
    expectBothWays(
        cases, [&](const QString& text) { return tools.URLEncodeBinaryData(text); },
        [&](const QString& hex) { return tools.URLDecodeBinaryData(hex); });
    // Lower-case digits decode as well.
    EXPECT_EQ(tools.URLDecodeBinaryData(u"ac20"_s), u"\u20AC"_s);
}

TEST(EncryptionTools, BadHexadecimalFails)
{
    const EncryptionTools tools;
    // Lengths that are not a multiple of four, non-hex characters, a space, a sign, a 0x prefix
    // and non-ASCII digits all fail.
    for (const QString& hex : {u"4"_s, u"41"_s, u"410"_s, u"41000"_s, u"41G0"_s, u"41 0"_s,
                               u"+100"_s, u"0x41"_s, u"4100\u0661\u0661\u0661\u0661"_s}) {
        SCOPED_TRACE(hex.toStdString());
        EXPECT_FALSE(tools.URLDecodeBinaryData(hex));
        // The storage decoder refuses the same input.
        EXPECT_FALSE(decipherFromStorage(kKey, hex));
    }
}

TEST(EncryptionTools, PercentForm)
{
    const EncryptionTools tools;
    // Letters and digits stay as they are; everything else becomes %XX of its Windows-1252 byte in
    // upper case, so é gives %E9 and € gives %80.
    const StoredCase cases[] = {
        {u" "_s, u"%20"_s},
        {u":"_s, u"%3A"_s},
        {u"\n"_s, u"%0A"_s},
        {u"\u0001"_s, u"%01"_s},
        {u"Az09"_s, u"Az09"_s},
        {u"a+b=c&d"_s, u"a%2Bb%3Dc%26d"_s},
        {u"%"_s, u"%25"_s},
        {u"Caf\u00E9 \u20AC"_s, u"Caf%E9%20%80"_s},
    };
    expectBothWays(
        cases, [&](const QString& text) { return tools.URLEncode(text); },
        [&](const QString& text) { return tools.URLDecode(text); });

    // Every Windows-1252 character comes back.
    QString all;
    // All 256 Windows-1252 characters survive encoding and decoding.
    for (int b = 0; b < 256; ++b)
        all += Ansi::character(static_cast<unsigned char>(b));
    const std::optional<QString> encoded = tools.URLEncode(all);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(tools.URLDecode(*encoded), all);

    // A character with no Windows-1252 byte makes the whole encode fail.
    for (const QString& text : {u"\u03A9"_s, u"a b\u0100"_s})
        EXPECT_FALSE(tools.URLEncode(text)) << text.toStdString();
}

TEST(EncryptionTools, PercentDecodeKeepsWhatIsNotAnEscape)
{
    const EncryptionTools tools;
    // Decoding leaves "+" alone, keeps incomplete or non-hex escapes as literal text, accepts
    // lower-case hex, and passes through characters outside escapes; in "%%41" the first "%" stays
    // and "%41" becomes "A".
    const StoredCase cases[] = {
        {u"a+b"_s, u"a+b"_s},
        {u"100%"_s, u"100%"_s},
        {u"%4"_s, u"%4"_s},
        {u"%G1x"_s, u"%G1x"_s},
        {u"%e9"_s, u"\u00E9"_s},
        {u"%%41"_s, u"%A"_s},
        {u"\u03A9%20"_s, u"\u03A9 "_s},
    };
    for (const StoredCase& c : cases)
        EXPECT_EQ(tools.URLDecode(c.text), c.stored) << c.text.toStdString();
}

TEST(EncryptionTools, MD5HashString)
{
    const EncryptionTools tools;
    // Digests come back as upper-case hex.
    const StoredCase cases[] = {
        {u""_s, u"D41D8CD98F00B204E9800998ECF8427E"_s},
        {u"a"_s, u"0CC175B9C0F1B6A831C399E269772661"_s},
        {u"abc"_s, u"900150983CD24FB0D6963F7D28E17F72"_s},
        {u"message digest"_s, u"F96B697D7CB7938D525A2F31AAF161D0"_s},
        {u"abcdefghijklmnopqrstuvwxyz"_s, u"C3FCD3D76192E4007DFB496CCA67E13B"_s},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s,
         u"D174AB98D277D9F5A5611C2C9F419D9F"_s},
        {QString(u"1234567890"_s).repeated(8), u"57EDF4A22BE3C955AC49DA2E2107B67A"_s},
        // One byte per character, the Windows-1252 byte.
        {u"Caf\u00E9 \u20AC"_s, u"A47306AE55B6779EBC5D1B45B2F378CC"_s},
    };
    for (const StoredCase& c : cases)
        EXPECT_EQ(tools.MD5HashString(c.text), c.stored) << c.text.toStdString();

    // A character without a Windows-1252 byte fails rather than hashing a '?'.
    for (const QString& text : {u"\u6F22"_s, u"\u0100"_s, u"abc\u03A9"_s, QString(QChar(0xD83D))})
        EXPECT_FALSE(tools.MD5HashString(text)) << text.toStdString();
}

TEST(EncryptionTools, MD5HashFileMatchesTheStringOfItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EncryptionTools tools;
    // Sizes around MD5's 64-byte block and the file reader's 64 KiB block.
    for (const int size : {0, 1, 63, 64, 65, 128, 64 * 1024, 64 * 1024 + 1, 200'000}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
        const QString path = dir.filePath(QStringLiteral("data-%1.bin").arg(size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), size);
        file.close();

        const std::optional<QString> fromFile = tools.MD5HashFile(path);
        ASSERT_TRUE(fromFile);
        // The file's hash equals the string hash of its bytes read as Windows-1252, so the bytes
        // are hashed as they stand.
        EXPECT_EQ(fromFile, tools.MD5HashString(Ansi::toUnicode(bytes)));
        if (size == 0)
            EXPECT_EQ(fromFile, u"D41D8CD98F00B204E9800998ECF8427E"_s);
    }
}

TEST(EncryptionTools, MD5HashFileSaysWhyItFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EncryptionTools tools;
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    const struct {
        QString path;
        QString error; // what the text begins with
        const char* cause;
    } rows[] = {
        {missing, u"The file "_s + missing + u" cannot be opened: "_s, "No such file"},
        {dir.path(), u"The file "_s + dir.path() + u" cannot be opened: "_s, "directory"},
        // Opens, but its first read fails (nothing is mapped at address 0).
        {u"/proc/self/mem"_s, u"The file /proc/self/mem cannot be read: "_s, "Input/output error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        QString error;
        EXPECT_FALSE(tools.MD5HashFile(row.path, &error));
        EXPECT_TRUE(error.startsWith(row.error)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1StringView(row.cause), Qt::CaseInsensitive)) << error.toStdString();
        // Failure does not depend on an error pointer being passed.
        EXPECT_FALSE(tools.MD5HashFile(row.path)); // without an error text too
    }
}

} // namespace
