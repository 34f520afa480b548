#pragma once

#include <QString>
#include <QVariant>

// Registry-or-INI value access that every program carries.
// Status: 0 done, 99 top key not recognised (or a non-text INI write),
// otherwise the registry error code (2 missing, 234 more data).

// The product's settings key below HKLM.
inline const QString ProductKey = QStringLiteral("Software\\Tessivar Software\\Orvane");

// Returns the predefined handle of HKCU/HKLM/HKU/HKDD/HKCC/HKCR, 1 for an
// existing INI file path, 0 when the name is not recognised.
qint32 fTopKey(const QString& name);

qint32 fReadValue(const QString& topKey, const QString& subKey, const QString& valueName,
                  const QString& valueType, const QVariant& defaultValue, QVariant& result);

qint32 fWriteValue(const QString& topKey, const QString& subKey, const QString& valueName,
                   const QString& valueType, const QVariant& value);

// The product key, or one of its sub keys ("Collector"), as a key path below HKLM.
QString productKeyPath(const QString& subKey = {});

// The common call of the suite: a text value under HKLM\ProductKey (or a
// sub key of it such as "Collector"); an unreadable value gives "".
QString readProductValue(const QString& valueName, const QString& subKey = {});
qint32 writeProductValue(const QString& valueName, const QString& value, const QString& subKey = {});
// The text that names a product value which could not be written.
QString productValueNotWritten(const QString& valueName, const QString& subKey = {});
