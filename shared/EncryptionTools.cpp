/*
 * Implements the account cipher, its hexadecimal and percent encodings, and MD5 digests.
 * CryptBytes treats each UTF-16 unit as two bytes, low then high. Byte position j uses key
 * character j modulo the key length. Each byte is XORed with a mask derived from the key and, when
 * it then lies in 48 to 150, rotated within that window by half its key code. encipherForStorage
 * applies Encrypt then URLEncodeBinaryData, and decipherFromStorage reverses both steps in the
 * opposite order.
 */
#include "shared/EncryptionTools.h"

#include "platform/Ansi.h"

#include <QCryptographicHash>
#include <QFile>

#include <vector>

namespace {

// The cipher's shift window, and the largest key code whose half still fits
// in it, so the shift stays a rotation that deciphering undoes.
constexpr int kWindowLow = 48;
constexpr int kWindowHigh = 150;
// The window holds 103 values, 48 to 150 inclusive.
constexpr int kWindowSize = kWindowHigh - kWindowLow + 1;
// Half of 206 is 103, the window size. A shift of at most 103 needs only one wrap, so a shifted
// byte never leaves the window.
constexpr int kHighestKeyCode = 206;

// Files are read in whole multiples of MD5's 64-byte block.
constexpr qint64 kFileBlock = 64 * 1024;

// num / den to the nearest whole number, an exact half to the even neighbour
// (num >= 0, den > 0).
int roundHalfEven(int num, int den)
{
    // For example, (5, 2) gives 2 (a half, and 2 is even), (7, 2) gives 4 (3 is odd), and (131, 2)
    // gives 66.
    const int quotient = num / den;
    const int twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}

// Returns -1 for any non-hexadecimal character, which callers treat as "not a digit".
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QString hexByte(int byte)
{
    // Width 2 with zero fill pads small bytes: 10 becomes "0A".
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString digestText(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex().toUpper());
}

} // namespace

std::optional<QString> CryptBytes(const QString& key, const QString& text, bool encipher)
{
    const qsizetype keyLength = key.size();
    if (keyLength == 0)
        return std::nullopt;

    std::vector<int> mask(keyLength);
    std::vector<int> shift(keyLength);
    int sum = 0;
    for (qsizetype i = 0; i < keyLength; ++i) {
        // A negative code means the character has no single byte, and it fails like a code above
        // the limit.
        const int code = Ansi::code(key[i]);
        if (code < 0 || code > kHighestKeyCode)
            return std::nullopt;
        mask[i] = code;
        shift[i] = roundHalfEven(code, 2);
        sum += code;
    }
    // For key "AB" (codes 65 and 66), the shifts are 32 and 33, the sum is 131, and the average is
    // 66. Both masks become round((65+66)/2) = 66 and round((66+66)/2) = 66.
    const int average = roundHalfEven(sum, static_cast<int>(keyLength));
    for (int& k : mask)
        k = roundHalfEven(k + average, 2);

    auto cryptByte = [&](int b, qsizetype j) {
        const qsizetype m = j % keyLength;
        // Enciphering XORs and then rotates, and deciphering rotates back and then XORs. The
        // rotation keeps bytes inside the window and leaves outside bytes outside, so the window
        // test on the ciphertext matches the one made while enciphering.
        if (encipher) {
            b ^= mask[m];
            if (b >= kWindowLow && b <= kWindowHigh) {
                b += shift[m];
                if (b > kWindowHigh)
                    b -= kWindowSize;
            }
        } else {
            if (b >= kWindowLow && b <= kWindowHigh) {
                b -= shift[m];
                if (b < kWindowLow)
                    b += kWindowSize;
            }
            b ^= mask[m];
        }
        return b;
    };

    // Byte j of the UTF-16LE form is the low (even j) or high byte of unit j/2.
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // The low and high bytes take key positions 2i and 2i+1, so one character uses two
        // successive key characters.
        const int low = cryptByte(unit & 0xFF, 2 * i);
        const int high = cryptByte(unit >> 8, 2 * i + 1);
        result[i] = QChar(static_cast<char16_t>(low | (high << 8)));
    }
    return result;
}

std::optional<QString> EncryptionTools::Encrypt(const QString& key, const QString& text) const
{
    return CryptBytes(key, text, true);
}

std::optional<QString> EncryptionTools::Decrypt(const QString& key, const QString& text) const
{
    return CryptBytes(key, text, false);
}

std::optional<QString> EncryptionTools::MD5HashString(const QString& text) const
{
    bool ok = false;
    const QByteArray bytes = Ansi::fromUnicode(text, &ok);
    // Fails rather than hashing a text whose characters have no byte of their own.
    if (!ok)
        return std::nullopt;
    return digestText(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

std::optional<QString> EncryptionTools::MD5HashFile(const QString& path, QString* error) const
{
    const auto failed = [&](const QString& step, const QFile& file) -> std::optional<QString> {
        if (error)
            *error = QStringLiteral("The file %1 cannot be %2: %3").arg(path, step, file.errorString());
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("opened"), file);
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (;;) {
        const QByteArray block = file.read(kFileBlock);
        // An empty read means either the end of the file or an error, and the file's error state
        // tells the two apart.
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return failed(QStringLiteral("read"), file);
            break;
        }
        hash.addData(block);
    }
    return digestText(hash.result());
}

std::optional<QString> EncryptionTools::URLEncode(const QString& text) const
{
    QString result;
    result.reserve(text.size() * 3);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits are copied. Other letters, such as accented ones, are
        // percent-encoded by their byte.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            result += c;
            continue;
        }
        const int code = Ansi::code(c);
        if (code < 0)
            return std::nullopt;
        result += QLatin1Char('%') + hexByte(code);
    }
    return result;
}

QString EncryptionTools::URLDecode(const QString& text) const
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound requires two characters after the "%". A trailing "%" or "%4" is copied as it
        // stands.
        if (text[i] == QLatin1Char('%') && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // For example, "%41" gives 4 * 16 + 1 = 65, which is "A".
                result += Ansi::character(static_cast<unsigned char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

QString EncryptionTools::URLEncodeBinaryData(const QString& text) const
{
    QString result;
    result.reserve(text.size() * 4);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // For example, "A" (unit 0x0041) becomes "4100": the low byte 41 first, then the high byte
        // 00.
        result += hexByte(u & 0xFF) + hexByte(u >> 8);
    }
    return result;
}

std::optional<QString> EncryptionTools::URLDecodeBinaryData(const QString& hex) const
{
    // Each character takes exactly four digits, so any other length cannot be decoded.
    if (hex.size() % 4 != 0)
        return std::nullopt;
    QString result(hex.size() / 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < result.size(); ++i) {
        int unit = 0;
        // Digits of the low byte come first, then those of the high byte.
        constexpr int kShifts[4] = {4, 0, 12, 8};
        for (int d = 0; d < 4; ++d) {
            const int value = hexDigit(hex[4 * i + d]);
            if (value < 0)
                return std::nullopt;
            // "4100" puts 4 in bits 4 to 7 and 1 in bits 0 to 3, with 0 in the high byte, giving
            // unit 0x0041, which is "A".
            unit |= value << kShifts[d];
        }
        result[i] = QChar(static_cast<char16_t>(unit));
    }
    return result;
}

std::optional<QString> encipherForStorage(const QString& key, const QString& text)
{
    const EncryptionTools tools;
    // An empty or unusable key fails here, before anything is encoded.
    const std::optional<QString> enciphered = tools.Encrypt(key, text);
    if (!enciphered)
        return std::nullopt;
    return tools.URLEncodeBinaryData(*enciphered);
}

std::optional<QString> decipherFromStorage(const QString& key, const QString& hex)
{
    const EncryptionTools tools;
    // Bad hexadecimal text fails before the key is used.
    const std::optional<QString> enciphered = tools.URLDecodeBinaryData(hex);
    if (!enciphered)
        return std::nullopt;
    return tools.Decrypt(key, *enciphered);
}
