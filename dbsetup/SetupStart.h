#pragma once

#include "shared/Settings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace DbSetup {

// What the setup program makes sure of before it changes anything: it can
// write the folders it installs into (it runs as root), and the secret
// settings every program reads are there.

// The file of the secret defaults, beside the setup program: root-only,
// holding the secret settings below.
inline const QString SecretDefaultsFile = QStringLiteral("Defaults.reg");
inline constexpr std::array SecretSettings = {Setting::DefaultSQLPass, Setting::Default3PTPass,
                                              Setting::DefaultAdminPass, Setting::CipherKey};

// "The Orvane setup must be run as root: it cannot write <folder>."
QString runAsRootText(const QString& folder);

// The folders the installation writes: the settings (registry) folder, the
// cron folder and the service folder (the systemd unit folder, or the
// collector's folder of the installation at root for the pid-file backend).
QStringList setupFolders(const QString& root);

// The first of those folders this program cannot write (a missing folder
// counts as writable when the program can make it); nothing when all can be.
std::optional<QString> unwritableFolder(const QString& root);

// Reads the secret settings from root's Defaults.reg and writes each one
// that is missing or empty in the settings; a value already set is never
// replaced. A missing or unreadable file, or one that lacks a value, fails
// with a message naming it before anything is written.
bool writeSecretDefaults(const QString& root, QString* error);

// The start of every installing mode: the folders' check, then the secret
// settings. On failure *error holds the message to show and nothing was written.
bool prepareSetup(const QString& root, QString* error);

} // namespace DbSetup
