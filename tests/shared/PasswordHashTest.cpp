/*
 * Checks hashPassword's stored form and the ok and needsRehash verdicts of verifyPassword. A
 * stored value is either "$pbkdf2-sha256$iterations$salt$hash" in hex, or a legacy enciphered
 * value that only verifies with the key it was stored under. needsRehash is expected only for a
 * correct password whose stored form is older than the current one.
 */
#include "shared/PasswordHash.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// This is the key every legacy check here passes. Another key or an empty key must fail (see the
// last test).
const QString kKey = u"Tq7Rb2Lx9+Vm4Kp8Zd3"_s;
// "Password1" enciphered under kKey, as accounts were stored before hashing.
const QString kLegacyPassword1 = u"023122792B5963394F5368944A730460928C"_s;
// "Secret Pass1" with salt 00..0f, computed by an independent PBKDF2.
const QString kHash1000 =
    u"$pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f$7c7317b568aa3c4c014d8841d1b88ace8d5e5ec0f2a52767ba874978b6d1e218"_s;
// The same password and salt as kHash1000, at the current 100000 iterations. It must verify
// without asking for a rehash.
const QString kHash100000 =
    u"$pbkdf2-sha256$100000$000102030405060708090a0b0c0d0e0f$2150858d425f5e4fe243cd95d3028187120d228a490b5de9fb43d1e416efe045"_s;

TEST(PasswordHash, StoredFormIsMarkedSaltedAndVerifies)
{
    const QString plain = u"Secret Pass1"_s;
    const QString stored = hashPassword(plain);
    EXPECT_TRUE(stored.startsWith(u"$pbkdf2-sha256$100000$"_s)) << stored.toStdString();
    // The 119 characters break down as 15 for the scheme, 6 for "100000", 2 separators, 32 hex
    // digits of salt (16 bytes) and 64 hex digits of hash (32 bytes).
    EXPECT_EQ(stored.size(), 119);
    EXPECT_FALSE(stored.contains(plain));
    // Two hashes of the same password differ, because each gets a fresh salt.
    EXPECT_NE(hashPassword(plain), stored) << "each hash has its own salt";

    const PasswordCheck check = verifyPassword(stored, plain, kKey);
    EXPECT_TRUE(check.ok);
    EXPECT_FALSE(check.needsRehash);
    for (const QString& wrong : {u"secret pass1"_s, u"Secret Pass"_s, u"Secret Pass1 "_s, u""_s})
        EXPECT_FALSE(verifyPassword(stored, wrong, kKey).ok) << wrong.toStdString();

    // An empty password still gets a full hash, and that hash verifies only against empty input.
    const QString empty = hashPassword(u""_s);
    EXPECT_TRUE(verifyPassword(empty, u""_s, kKey).ok);
    EXPECT_FALSE(verifyPassword(empty, u"x"_s, kKey).ok);
}

struct VerifyCase {
    const char* what;
    QString stored;
    QString typed;
    bool ok;
    bool needsRehash;
};

TEST(PasswordHash, VerifyStoredValues)
{
    // Upper-case hex is accepted. Every malformed form, such as zero or 2000000000 iterations, a
    // short hash, a bad salt, an extra field or another scheme, gives ok false and needsRehash
    // false. A plain password stored as text never matches.
    const VerifyCase cases[] = {
        {"current hash", kHash100000, u"Secret Pass1"_s, true, false},
        {"current hash, wrong password", kHash100000, u"Secret Pass2"_s, false, false},
        {"older iteration count is re-stored", kHash1000, u"Secret Pass1"_s, true, true},
        {"upper-case hexadecimal", kHash1000.toUpper().replace(u"PBKDF2-SHA256"_s, u"pbkdf2-sha256"_s),
         u"Secret Pass1"_s, true, true},
        {"legacy enciphered password", kLegacyPassword1, u"Password1"_s, true, true},
        {"legacy, letter case differs", kLegacyPassword1, u"password1"_s, false, false},
        {"legacy, longer", kLegacyPassword1, u"Password12"_s, false, false},
        {"legacy, shorter", kLegacyPassword1, u"Password1"_s.left(8), false, false},
        {"plain text stored", u"Password1"_s, u"Password1"_s, false, false},
        {"empty stored, empty typed", u""_s, u""_s, false, false},
        {"bad hexadecimal", u"023122792B5963394F5368944A730460928"_s, u"Password1"_s, false, false},
        {"scheme only", u"$pbkdf2-sha256$"_s, u""_s, false, false},
        {"zero iterations", u"$pbkdf2-sha256$0$00$"_s + QString(64, u'0'), u""_s, false, false},
        {"absurd iterations", u"$pbkdf2-sha256$2000000000$00$"_s + QString(64, u'0'), u""_s, false, false},
        {"short hash", kHash1000.chopped(2), u"Secret Pass1"_s, false, false},
        {"bad salt", QString(kHash1000).replace(u"$0001"_s, u"$zz01"_s), u"Secret Pass1"_s, false, false},
        {"extra field", kHash1000 + u"$00"_s, u"Secret Pass1"_s, false, false},
        {"other scheme", QString(kHash1000).replace(u"sha256"_s, u"sha1"_s), u"Secret Pass1"_s, false, false},
    };
    for (const VerifyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PasswordCheck check = verifyPassword(c.stored, c.typed, kKey);
        EXPECT_EQ(check.ok, c.ok);
        EXPECT_EQ(check.needsRehash, c.needsRehash);
    }
}

TEST(PasswordHash, LegacyPasswordNeedsTheKeyItWasStoredWith)
{
    EXPECT_FALSE(verifyPassword(kLegacyPassword1, u"Password1"_s, u"Another+Key12345678"_s).ok);
    EXPECT_FALSE(verifyPassword(kLegacyPassword1, u"Password1"_s, u""_s).ok);
}

} // namespace
