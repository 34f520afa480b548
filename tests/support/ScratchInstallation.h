#pragma once

#include "reports/common/ProgramValues.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace Reports {

// An installation in a temporary folder for the reports tool: ROOT/Reports
// as the program's folder (with an executable orvane_reports and its Company
// Docs), ROOT/Collector, and a cron folder of its own (ORVANE_CRON_DIR). The
// program folder is pointed back at "" when the object goes.
class ScratchInstallation {
public:
    ScratchInstallation()
        : m_cron("ORVANE_CRON_DIR", QFile::encodeName(QDir(m_root.path()).filePath(QStringLiteral("cron"))))
    {
        QDir root(m_root.path());
        for (const char* folder : {"Reports/Company Docs", "Reports/Reports/Standard", "Collector", "cron"})
            root.mkpath(QLatin1String(folder));
        QFile program(root.filePath(QStringLiteral("Reports/orvane_reports")));
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        setProgramFolder(reportsFolder());
    }
    ~ScratchInstallation() { setProgramFolder({}); }
    ScratchInstallation(const ScratchInstallation&) = delete;
    ScratchInstallation& operator=(const ScratchInstallation&) = delete;

    QString root() const { return m_root.path(); }
    QString reportsFolder() const { return QDir(m_root.path()).filePath(QStringLiteral("Reports")); }
    QString collectorFolder() const { return QDir(m_root.path()).filePath(QStringLiteral("Collector")); }
    QString cronFolder() const { return QDir(m_root.path()).filePath(QStringLiteral("cron")); }

    QByteArray collectorFile(const QString& name) const
    {
        QFile file(QDir(collectorFolder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void writeCollectorFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(QDir(collectorFolder()).filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

private:
    QTemporaryDir m_root;
    ScopedEnv m_cron;
};

} // namespace Reports
