#pragma once

#include <QString>

#include <optional>

// The account cipher of the reports tool with its hexadecimal text form.
// Texts are taken as UTF-16 code units. A call that cannot give a
// faithful result returns std::nullopt instead of a damaged text.
class EncryptionTools
{
public:
    // Enciphers / deciphers with the suite's symmetric cipher; the result has
    // as many characters as the text. Fails for an empty key or a key
    // character whose Windows-1252 code is above 206 (the cipher would not
    // give the text back).
    std::optional<QString> Encrypt(const QString& key, const QString& text) const;
    std::optional<QString> Decrypt(const QString& key, const QString& text) const;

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
