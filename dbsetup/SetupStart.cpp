/*
 * Makes sure the setup can change the machine before it does. Every folder it installs into must
 * be writable, and the secret settings are copied from the installation's defaults file into the
 * settings wherever they are missing. prepareSetup runs these two in that order, so a folder that
 * cannot be written stops the run before any setting is touched. The settings folder is taken from
 * the local-machine hive file, and that same folder is both checked and made before the secrets
 * are written.
 */
#include "dbsetup/SetupStart.h"

#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Tasks.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace DbSetup {

namespace {

QString settingsFolder()
{
    // The folder that holds the local-machine hive file.
    return QFileInfo(Registry::hiveFile(Registry::Hive::LocalMachine)).path();
}

// A folder can be written when it, or the nearest folder above it that
// exists, takes new entries.
bool canWrite(const QString& folder)
{
    // absolutePath resolves a relative folder against the current directory before the walk upward
    // starts.
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // Walks up to the nearest existing path. For example, if "/a/b/c" and "/a/b" are missing, the
    // rights of "/a" decide.
    while (!QFileInfo::exists(path)) {
        const QString above = QFileInfo(path).path();
        // At the filesystem root a path's parent is itself; if even that does not exist, the
        // folder counts as unwritable.
        if (above == path)
            return false;
        path = above;
    }
    // Write and search rights let a directory take new entries; an existing file where a folder
    // should be counts as unwritable.
    return QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// Sets *error only when a pointer is given and always returns false, so callers can write return
// setError(...).
bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString runAsRootText(const QString& folder)
{
    return QStringLiteral("The Orvane setup must be run as root: it cannot write %1.").arg(folder);
}

QStringList setupFolders(const QString& root)
{
    // With systemd the unit folder is checked; otherwise the service's files belong in the
    // installation's Collector folder.
    const QString services = Services::backend() == Services::Backend::Systemd
        ? Services::systemdFolder()
        : QDir(root).filePath(QStringLiteral("Collector"));
    return {settingsFolder(), Tasks::cronFolder(), services};
}

std::optional<QString> unwritableFolder(const QString& root)
{
    for (const QString& folder : setupFolders(root)) {
        if (!canWrite(folder))
            return folder;
    }
    return std::nullopt;
}

bool writeSecretDefaults(const QString& root, QString* error)
{
    const QString file = QDir(root).filePath(SecretDefaultsFile);
    QList<Registry::FileKey> keys;
    const qint32 status = Registry::readFile(file, &keys);
    // A missing file gets its own message; any other non-success status is reported as unreadable.
    if (status == Registry::Error::FileNotFound)
        return setError(error, QStringLiteral("The installation's default settings %1 are missing.").arg(file));
    if (status != Registry::Error::Success)
        return setError(error, QStringLiteral("The installation's default settings %1 cannot be read.").arg(file));

    // The file's values of the settings' key, the last one of a name counting.
    QList<QPair<Setting, QString>> found;
    // Every secret is collected before any is written, so a value absent from the file fails the
    // call with nothing changed.
    for (const Setting secret : SecretSettings) {
        const QString name = Settings::name(secret);
        QString value;
        // Only keys in the local-machine hive at the secret's key path count, matched without
        // regard to case, as the value names are.
        for (const Registry::FileKey& key : keys) {
            if (key.hive != Registry::Hive::LocalMachine
                || key.path.compare(Settings::keyPath(secret), Qt::CaseInsensitive) != 0)
                continue;
            for (const Registry::Value& v : key.values) {
                if (v.isText() && v.name.compare(name, Qt::CaseInsensitive) == 0)
                    value = v.text;
            }
        }
        // An empty text counts as missing, just like an absent value.
        if (value.isEmpty())
            return setError(error, QStringLiteral("The installation's default settings %1 hold no value %2.").arg(file, name));
        found.append({secret, value});
    }

    QString why;
    if (!Folders::make(settingsFolder(), Folders::Shared, &why))
        return setError(error, why);
    for (const auto& [secret, value] : found) {
        // A secret that already holds text keeps it; only empty or missing ones take the file's
        // value.
        if (!Settings::text(secret).isEmpty())
            continue;
        // A non-zero status from Settings::write stops the loop; secrets written before it stay
        // written.
        if (Settings::write(secret, value) != 0)
            return setError(error, QStringLiteral("The setting %1 cannot be written in %2.").arg(Settings::name(secret), settingsFolder()));
    }
    return true;
}

bool prepareSetup(const QString& root, QString* error)
{
    // The folder check comes first, so a run without root rights never reaches the defaults file.
    if (const std::optional<QString> folder = unwritableFolder(root))
        return setError(error, runAsRootText(*folder));
    return writeSecretDefaults(root, error);
}

} // namespace DbSetup
