/*
 * Reads registry values as text and finds and starts the system information tool, with a message
 * box when it cannot be started.
 */
#include "monitor/SystemInfo.h"

#include "monitor/MonitorProgram.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace Monitor {

namespace {

constexpr qsizetype BufferBytes = 1024;

} // namespace

// Gives false and an empty string when the key or value is missing or its data is over 1024 bytes.
bool GetKeyValue(Registry::Hive keyRoot, const QString& keyName, const QString& subKeyRef, QString& keyVal)
{
    Registry::Key key;
    const Registry::Value* value = nullptr;
    if (Registry::openKey(keyRoot, keyName, &key) == Registry::Error::Success)
        value = key.value(subKeyRef);
    if (!value || value->bytes().size() > BufferBytes) {
        keyVal.clear();
        return false;
    }
    // Text is taken as it is, and a 32-bit number as "&h" and hex: 255 gives "&hff". Any other
    // type returns true and leaves keyVal as it was.
    if (value->isText())
        keyVal = value->text;
    else if (value->type == Registry::Dword && value->data.size() >= 4)
        keyVal = QStringLiteral("&h") + QString::number(qFromLittleEndian<quint32>(value->data.constData()), 16);
    return true;
}

namespace SystemInfo {

QString toolPath()
{
    QString path;
    // A path set in the registry is taken without checking that the file exists.
    if (GetKeyValue(Registry::Hive::LocalMachine, PathKey, PathValue, path))
        return path;
    QString folder;
    if (GetKeyValue(Registry::Hive::LocalMachine, LocationKey, LocationValue, folder)) {
        const QString tool = QDir(folder).filePath(ToolName);
        // The tool inside the location folder is used only when the file is there.
        if (QFileInfo(tool).isFile())
            return tool;
    }
    return {};
}

} // namespace SystemInfo

void StartSysInfo()
{
    const QString tool = SystemInfo::toolPath();
    Process::Options options;
    options.window = Process::Window::Shown;
    options.wait = false;
    // The same message covers a tool that is not found and one that fails to start.
    if (tool.isEmpty() || !Process::run(tool, {}, options).started)
        MessageBox::show(SystemInfo::Unavailable, MonitorTitle, MessageBox::Icon::None, MessageBox::Buttons::Ok);
}

} // namespace Monitor
