#pragma once

#include "platform/Registry.h"

#include <QString>

namespace Monitor {

// The system information tool, found through the registry as the about box
// looks for it.
namespace SystemInfo {

inline const QString PathKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
inline const QString PathValue = QStringLiteral("PATH");
inline const QString LocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
inline const QString LocationValue = QStringLiteral("MSINFO");
inline const QString ToolName = QStringLiteral("MSINFO32.EXE");
inline const QString Unavailable = QStringLiteral("System Information Is Unavailable At This Time");

// The program to start: the PATH value, else MSINFO32.EXE in the folder of
// the MSINFO value when that file exists; empty when neither.
QString toolPath();

} // namespace SystemInfo

// Reads a value of a key: a text value as it stands, a 32-bit number as
// "&h" and its hexadecimal digits, another type leaves keyVal unchanged.
// False, with keyVal empty, when the key or value cannot be read or holds
// more than 1024 bytes.
bool GetKeyValue(Registry::Hive keyRoot, const QString& keyName, const QString& subKeyRef, QString& keyVal);

// Starts the system information tool in a window of its own, or shows
// "System Information Is Unavailable At This Time" when there is none or it
// cannot be started.
void StartSysInfo();

} // namespace Monitor
