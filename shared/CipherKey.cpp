/*
 * Each call reads the CipherKey setting anew and passes it, with the text, to the overloads that
 * take a key.
 */
#include "shared/CipherKey.h"

#include "shared/EncryptionTools.h"
#include "shared/Settings.h"

QString applicationKey()
{
    return Settings::text(Setting::CipherKey);
}

std::optional<QString> encipherForStorage(const QString& text)
{
    return encipherForStorage(applicationKey(), text);
}

std::optional<QString> decipherFromStorage(const QString& hex)
{
    return decipherFromStorage(applicationKey(), hex);
}
