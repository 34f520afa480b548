#pragma once

#include <QString>

#include <optional>

// The application key of the account cipher is a setting, not a constant:
// the registry value "CipherKey" under the product key, written by the
// installation. Every stored account text depends on it.
QString applicationKey();

// What an account text's owner is told when the application key is missing
// or unusable.
inline const QString NoCipherKeyMessage =
    QStringLiteral("The account cipher key (CipherKey) is missing or unusable.");

// The stored form of an account text under the application key, and back.
// Both fail when the key is missing or unusable; reading also fails on
// text that is not a stored form.
std::optional<QString> encipherForStorage(const QString& text);
std::optional<QString> decipherFromStorage(const QString& hex);
