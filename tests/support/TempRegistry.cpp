/*
 * Redirects the registry through ScopedEnv members to a temporary folder and reads and writes
 * values and hive files through the Registry functions.
 */
#include "support/TempRegistry.h"

#include "shared/modReg.h"

#include <QFile>

// m_dir is declared before both ScopedEnv members, so its path exists when they are initialised.
TempRegistry::TempRegistry()
    : m_registry("ORVANE_REGISTRY", QFile::encodeName(m_dir.path())), m_configHome("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))))
{
}

QString TempRegistry::folder() const
{
    return m_dir.path();
}

void TempRegistry::setProductValue(const QString& name, const QString& value, const QString& subKey)
{
    Registry::setString(Registry::Hive::LocalMachine, productKeyPath(subKey), name, value);
}

QString TempRegistry::productValue(const QString& name, const QString& subKey) const
{
    return Registry::readString(Registry::Hive::LocalMachine, productKeyPath(subKey), name).value_or(QString());
}

void TempRegistry::writeHive(Registry::Hive hive, const QByteArray& text) const
{
    QFile file(Registry::hiveFile(hive));
    // If the file cannot be opened, nothing is written and no error is reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

QByteArray TempRegistry::hiveText(Registry::Hive hive) const
{
    QFile file(Registry::hiveFile(hive));
    // A hive that is missing or unreadable reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
