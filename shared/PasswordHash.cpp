/*
 * hashPassword writes the stored form with a random salt and kPasswordIterations. verifyPassword
 * recognises a stored hash by its "$pbkdf2-sha256$" prefix, parses it strictly, and re-derives the
 * hash from the typed password to compare. Any other non-empty value goes to decipherFromStorage
 * and is compared exactly with the typed text. A match on an older iteration count, or on such a
 * value, sets needsRehash.
 */
#include "shared/PasswordHash.h"

#include "shared/EncryptionTools.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <optional>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored value asking for more work than this is not one we wrote.
constexpr int kMaxIterations = 10'000'000;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kHashBytes);
}

// The same time whatever the contents, so a compare reveals nothing by its duration.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Lengths are compared first, so only equal-length inputs are walked.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A text's UTF-16 code units as bytes, so texts compare unit for unit.
QByteArray utf16Bytes(const QString& text)
{
    // Example: "ab" gives 4 bytes.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Strict hexadecimal (QByteArray::fromHex skips bad characters silently).
std::optional<QByteArray> bytesFromHex(const QString& hex)
{
    // Odd lengths and non-hex characters are refused rather than skipped: "abc" and "0g" both give
    // nothing.
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return std::nullopt;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex.toLatin1());
}

struct StoredHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::optional<StoredHash> parseStoredHash(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // A well-formed value splits into five parts, the first empty because the text starts with
    // "$": "", scheme, iterations, salt hex and hash hex.
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != kScheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[2].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return std::nullopt;
    const std::optional<QByteArray> salt = bytesFromHex(parts[3]);
    const std::optional<QByteArray> hash = bytesFromHex(parts[4]);
    // The salt may be any non-empty length; the hash must be exactly 32 bytes (64 hex digits).
    if (!salt || !hash || hash->size() != kHashBytes)
        return std::nullopt;
    return StoredHash{iterations, *salt, *hash};
}

bool isStoredHash(const QString& stored)
{
    return stored.startsWith(QLatin1Char('$') + kScheme + QLatin1Char('$'));
}

} // namespace

QString hashPassword(const QString& plain)
{
    // Four 32-bit words from the system generator make the 16 salt bytes.
    std::array<quint32, kSaltBytes / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    const QByteArray hash = derive(plain, salt, kPasswordIterations);
    return QStringLiteral("$%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kPasswordIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

PasswordCheck verifyPassword(const QString& stored, const QString& typed, const QString& key)
{
    if (isStoredHash(stored)) {
        const std::optional<StoredHash> parsed = parseStoredHash(stored);
        if (!parsed || !equalInConstantTime(derive(typed, parsed->salt, parsed->iterations), parsed->hash))
            return {};
        // A stored count below the current one still verifies with its own count, then asks for a
        // rehash.
        return {true, parsed->iterations < kPasswordIterations};
    }

    // Empty values never reach decipherFromStorage.
    if (stored.isEmpty())
        return {};
    const std::optional<QString> legacy = decipherFromStorage(key, stored);
    if (!legacy || !equalInConstantTime(utf16Bytes(*legacy), utf16Bytes(typed)))
        return {};
    return {true, true};
}
