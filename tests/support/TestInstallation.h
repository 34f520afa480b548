#pragma once

#include "support/ScopedEnv.h"
#include "support/StandInDaemon.h"
#include "support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

// An installation in a temporary folder for the setup's tests: the programs
// (the stand-in daemon under each program's name), Data.dat and a
// Defaults.reg holding the given secret settings; an empty registry, cron
// and unit folder of its own, and the pid-file service backend. Nothing of
// the machine's own settings, cron or services is touched.
class TestInstallation {
public:
    explicit TestInstallation(const QList<QPair<QString, QString>>& secrets)
    {
        for (const char* program : {"Collector/orvane_collector", "Processor/orvane_processor",
                                    "Importer/orvane_importer"})
            StandInDaemon::copyTo(root(QLatin1String(program)));
        QDir().mkpath(root("Reports/Company Docs"));
        QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/dbsetup/Data.dat"), root("Data.dat"));
        writeDefaults(secrets);
    }
    ~TestInstallation()
    {
        // Only a program that is there can have processes to end.
        const QString collector = root(QStringLiteral("Collector/orvane_collector"));
        if (QFileInfo(collector).isFile())
            StandInDaemon::killAll(collector);
    }
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    QString root() const { return m_root.path(); }
    QString root(const QString& relative) const { return m_root.filePath(relative); }
    QString cron() const { return m_folders.filePath(QStringLiteral("cron")); }
    QString units() const { return m_folders.filePath(QStringLiteral("units")); }
    TempRegistry& registry() { return m_registry; }

    // Replaces Defaults.reg with one holding these product values.
    void writeDefaults(const QList<QPair<QString, QString>>& values) const
    {
        QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\r\n";
        for (const auto& [name, value] : values)
            text += "\"" + name.toUtf8() + "\"=\"" + value.toUtf8() + "\"\r\n";
        QFile file(root(QStringLiteral("Defaults.reg")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_folders;
    TempRegistry m_registry;
    bool m_made = QDir().mkpath(cron()) && QDir().mkpath(units());
    ScopedEnv m_cronEnv{"ORVANE_CRON_DIR", QFile::encodeName(cron())};
    ScopedEnv m_unitsEnv{"ORVANE_SYSTEMD_DIR", QFile::encodeName(units())};
    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
};
