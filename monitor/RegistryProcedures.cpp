/*
 * Sends registry writes either to the registry or, for the current user's Run key, to autostart
 * entry files. openRegKey records the root, path and open state in an OpenRegKey; SetRegValueEx
 * writes through that record; SetRegValue chains the two and shows a box for each failing status;
 * DeleteRegValue removes quietly.
 */
#include "monitor/RegistryProcedures.h"

#include "monitor/AutostartEntry.h"
#include "monitor/MonitorProgram.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"

#include <QtEndian>

namespace Monitor {

namespace {

const QString RegOpenKeyError = QStringLiteral("RegOpenKey error - ");
const QString SetValueError = QStringLiteral("SetValue error - ");

// Only the current user's Run key counts, matched case-insensitively.
bool isRunKey(Registry::Hive root, const QString& subKey)
{
    return root == Registry::Hive::CurrentUser && subKey.compare(RunKey, Qt::CaseInsensitive) == 0;
}

} // namespace

qint32 openRegKey(Registry::Hive root, const QString& subKey, OpenRegKey* key)
{
    key->root = root;
    key->path = subKey;
    qint32 status = Registry::Error::Success;
    if (isRunKey(root, subKey))
        status = Folders::make(AutostartEntry::folder()) ? Registry::Error::Success : Registry::Error::AccessDenied;
    else
        status = Registry::openKey(root, subKey);
    key->open = status == Registry::Error::Success;
    return status;
}

qint32 SetRegValueEx(const OpenRegKey& key, const QString& valueName, quint32 type, const QVariant& value)
{
    if (!key.open)
        return InvalidHandle;
    if (isRunKey(key.root, key.path)) {
        // A value that is not text in the Run key is taken as written, with nothing stored.
        if (type != Registry::String)
            return Registry::Error::Success;
        return AutostartEntry::write(valueName, value.toString()) ? Registry::Error::Success
                                                                  : Registry::Error::AccessDenied;
    }
    if (type == Registry::String)
        return Registry::setString(key.root, key.path, valueName, value.toString());
    if (type == Registry::Dword) {
        QByteArray data(4, '\0');
        // A 32-bit number in little-endian order: 1 becomes the bytes 01 00 00 00.
        qToLittleEndian<quint32>(quint32(value.toInt()), data.data());
        return Registry::setValue(key.root, key.path, Registry::Value{valueName, Registry::Dword, {}, data});
    }
    return Registry::Error::Success;
}

void SetRegValue(Registry::Hive root, const QString& subKey, const QString& valueName,
                 const QVariant& value, quint32 type)
{
    OpenRegKey key;
    const qint32 opened = openRegKey(root, subKey, &key);
    if (opened != Registry::Error::Success)
        MessageBox::show(RegOpenKeyError + QString::number(opened), MonitorTitle, MessageBox::Icon::None,
                         MessageBox::Buttons::Ok);
    // The write runs even after a failed open; with the key not open it gives InvalidHandle, so
    // both boxes are shown.
    const qint32 written = SetRegValueEx(key, valueName, type, value);
    if (written != Registry::Error::Success)
        MessageBox::show(SetValueError + QString::number(written), MonitorTitle, MessageBox::Icon::None,
                         MessageBox::Buttons::Ok);
}

void DeleteRegValue(Registry::Hive root, const QString& subKey, const QString& valueName)
{
    OpenRegKey key;
    // A key that cannot be opened is left alone, with no message.
    if (openRegKey(root, subKey, &key) != Registry::Error::Success)
        return;
    if (isRunKey(root, subKey))
        AutostartEntry::remove(valueName);
    else
        Registry::deleteValue(root, subKey, valueName);
}

} // namespace Monitor
