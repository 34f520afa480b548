#include "shared/CipherKey.h"

#include "shared/EncryptionTools.h"
#include "shared/modReg.h"

QString applicationKey()
{
    return readProductValue(QStringLiteral("CipherKey"));
}

std::optional<QString> encipherForStorage(const QString& text)
{
    return encipherForStorage(applicationKey(), text);
}

std::optional<QString> decipherFromStorage(const QString& hex)
{
    return decipherFromStorage(applicationKey(), hex);
}
