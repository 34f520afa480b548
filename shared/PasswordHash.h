#pragma once

#include <QString>

// User passwords are stored as salted PBKDF2-HMAC-SHA256 hashes in the form
// "$pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (119 characters with
// the default iterations). Accounts written before that hold the enciphered
// password; such a value still admits its user once, and the caller then
// stores the password again as a hash.

inline constexpr int kPasswordIterations = 100000;

struct PasswordCheck {
    bool ok = false;          // the typed password matches
    bool needsRehash = false; // matched, but the stored value should be replaced by hashPassword()
};

// A new stored form with a fresh random 16-byte salt.
QString hashPassword(const QString& plain);

// Checks a typed password against a stored value: a hash by PBKDF2, any
// other value as an enciphered password under key, compared exactly (case
// included). An empty or malformed stored value never matches.
PasswordCheck verifyPassword(const QString& stored, const QString& typed, const QString& key);
