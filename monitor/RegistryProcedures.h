#pragma once

#include "platform/Registry.h"

#include <QString>
#include <QVariant>

namespace Monitor {

// The monitor's own registry writes. The current user's Run key is the
// desktop's autostart list (AutostartEntry): its folder is the key, each
// text value an entry file; every other key is the registry's.

// The Run key and the monitor's value in it.
inline const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
inline const QString RunValueName = QStringLiteral("Orvane Monitor");

// The status of a write through a key that is not open.
inline constexpr qint32 InvalidHandle = 6;

// A key as the procedures hold it between opening and closing.
struct OpenRegKey {
    Registry::Hive root = Registry::Hive::LocalMachine;
    QString path;
    bool open = false;
};

// Opens an existing key (never creates one; the Run key's folder is made
// when missing, as the Run key always exists): 0 or the registry status.
qint32 openRegKey(Registry::Hive root, const QString& subKey, OpenRegKey* key);

// Writes one value: type 1 (text) and 4 (32-bit number) are written, any
// other type writes nothing and gives 0. A key that is not open gives 6.
qint32 SetRegValueEx(const OpenRegKey& key, const QString& valueName, quint32 type, const QVariant& value);

// Writes one value into an existing key. A failed open shows
// "RegOpenKey error - " and the status, a failed write "SetValue error - "
// and its status, each in a box titled "orvane_monitor"; the caller goes on.
void SetRegValue(Registry::Hive root, const QString& subKey, const QString& valueName,
                 const QVariant& value, quint32 type);

// Deletes one value; a missing key or value is left as it is, silently.
void DeleteRegValue(Registry::Hive root, const QString& subKey, const QString& valueName);

} // namespace Monitor
