/*
 * Thin wrappers over Profile: ReadIni passes an empty default and the buffer size, and WriteIni
 * passes the path on as text.
 */
#include "shared/Modini.h"

#include "platform/Profile.h"

QString ReadIni(const QString& section, const QString& key, const QString& path)
{
    QString value;
    Profile::getString(section, key, QString(), value, Profile::ValueBufferSize, path);
    return value;
}

bool WriteIni(const QString& section, const QString& key, const QString& value, const QVariant& path)
{
    return Profile::writeString(section, key, value, path.toString());
}
