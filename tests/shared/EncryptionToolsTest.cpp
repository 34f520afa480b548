#include "shared/EncryptionTools.h"

#include "platform/Ansi.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>
#include <span>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace Qt::Literals::StringLiterals;

namespace {

// A key of the application key's shape: 19 printable characters, one '+'.
const QString kKey = QStringLiteral("Tq7Rb2Lx9+Vm4Kp8Zd3");

struct StoredCase
{
    QString text;
    QString stored;
};

// Each text encodes to its form, and the form decodes back to the text.
template <typename Encode, typename Decode>
void expectBothWays(std::span<const StoredCase> cases, Encode encode, Decode decode)
{
    for (const StoredCase& c : cases) {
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
        const std::optional<QString> enciphered = tools.Encrypt(kKey, c.text);
        ASSERT_TRUE(enciphered);
        EXPECT_EQ(enciphered->size(), c.text.size());
        EXPECT_EQ(c.stored.size(), 4 * c.text.size());
    }
}

// Every 16-bit code unit comes back, under keys at the edges of what the
// cipher accepts: one character, control characters, the highest code (206).
TEST(EncryptionTools, DecryptRestoresEveryCodeUnit)
{
    QString all(0x10000, Qt::Uninitialized);
    for (int u = 0; u < 0x10000; ++u)
        all[u] = QChar(static_cast<char16_t>(u));

    const EncryptionTools tools;
    for (const QString& key : {kKey, u"z"_s, u"\u0001\u0002\u007F"_s, u"\u00CE\u00CE\u00CE"_s,
                               u"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"_s}) {
        SCOPED_TRACE(key.toStdString());
        const std::optional<QString> enciphered = tools.Encrypt(key, all);
        ASSERT_TRUE(enciphered);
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
        EXPECT_FALSE(encipherForStorage(key, u"text"_s));
    }
}

TEST(EncryptionTools, HexadecimalForm)
{
    const EncryptionTools tools;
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
    EXPECT_EQ(tools.URLDecodeBinaryData(u"ac20"_s), u"\u20AC"_s);
}

TEST(EncryptionTools, BadHexadecimalFails)
{
    const EncryptionTools tools;
    for (const QString& hex : {u"4"_s, u"41"_s, u"410"_s, u"41000"_s, u"41G0"_s, u"41 0"_s,
                               u"+100"_s, u"0x41"_s, u"4100\u0661\u0661\u0661\u0661"_s}) {
        SCOPED_TRACE(hex.toStdString());
        EXPECT_FALSE(tools.URLDecodeBinaryData(hex));
        EXPECT_FALSE(decipherFromStorage(kKey, hex));
    }
}

} // namespace
