#pragma once

#include <QString>

#include <optional>

// The account cipher of the reports tool with its text encodings and MD5.
// Texts are taken as UTF-16 code units (the cipher and the hexadecimal form)
// or as Windows-1252 bytes (the percent form, MD5). A call that cannot give a
// faithful result returns std::nullopt instead of a damaged text.
class EncryptionTools {
public:
    // Enciphers / deciphers with the suite's symmetric cipher; the result has
    // as many characters as the text. Fails for an empty key or a key
    // character whose Windows-1252 code is above 206 (the cipher would not
    // give the text back).
    std::optional<QString> Encrypt(const QString& key, const QString& text) const;
    std::optional<QString> Decrypt(const QString& key, const QString& text) const;

    // MD5 digests as 32 upper-case hexadecimal digits. The string's
    // characters are taken as Windows-1252 bytes (fails on a character
    // without one); the file is read in blocks and fails when it cannot be
    // opened or read, error (when given) then naming the file and the cause.
    std::optional<QString> MD5HashString(const QString& text) const;
    std::optional<QString> MD5HashFile(const QString& path, QString* error = nullptr) const;

    // Percent form: letters and digits copied, everything else "%" and the
    // two hexadecimal digits of its Windows-1252 code (a space is "%20").
    // Fails on a character without a Windows-1252 code.
    std::optional<QString> URLEncode(const QString& text) const;
    // The inverse: "%XX" becomes the Windows-1252 character of byte XX;
    // everything else, "+" and a "%" not followed by two digits included,
    // stays as it is.
    QString URLDecode(const QString& text) const;

    // Hexadecimal form: the text's UTF-16LE bytes, two upper-case digits
    // each (four per character, low byte first).
    QString URLEncodeBinaryData(const QString& text) const;
    // The inverse; fails unless the text is groups of four hexadecimal
    // digits (either letter case).
    std::optional<QString> URLDecodeBinaryData(const QString& hex) const;
};

// The cipher itself: encipher true enciphers, false deciphers.
std::optional<QString> CryptBytes(const QString& key, const QString& text, bool encipher);

// The stored form of an account text under a given key: enciphered, then in
// hexadecimal form; and back (fails on bad hexadecimal text or a bad key).
std::optional<QString> encipherForStorage(const QString& key, const QString& text);
std::optional<QString> decipherFromStorage(const QString& key, const QString& hex);
