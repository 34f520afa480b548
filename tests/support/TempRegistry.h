#pragma once

#include "platform/Registry.h"
#include "support/ScopedEnv.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points the registry (ORVANE_REGISTRY, and XDG_CONFIG_HOME for HKCU) at a
// fresh temporary folder for the life of the object, then restores both.
//
//   TempRegistry reg;
//   reg.setProductValue("DBType", "1");
//   reg.writeHive(Registry::Hive::LocalMachine, "Windows Registry Editor Version 5.00\n\n[...]\n");
class TempRegistry {
public:
    TempRegistry();
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    QString folder() const;

    // A text value under HKLM\Software\Tessivar Software\Orvane (or a sub key
    // of it such as "Collector"), and reading one back ("" when missing).
    void setProductValue(const QString& name, const QString& value, const QString& subKey = {});
    QString productValue(const QString& name, const QString& subKey = {}) const;

    // Replaces a hive file with the given text, as a tool writing it would.
    void writeHive(Registry::Hive hive, const QByteArray& text) const;
    QByteArray hiveText(Registry::Hive hive) const;

private:
    QTemporaryDir m_dir;
    ScopedEnv m_registry;
    ScopedEnv m_configHome;
};
