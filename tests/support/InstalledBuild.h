#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The build installed with cmake --install into a temporary folder, laid out
// as a real installation (ROOT/Reports/orvane_reports, its Reports/Standard
// definitions, ...), for tests that run an installed program as it is run.
//
//   InstalledBuild installed;
//   ASSERT_TRUE(installed.ok()) << installed.error().toStdString();
//   QProcess::execute(installed.path("Reports/orvane_reports"), {...});
class InstalledBuild {
public:
    InstalledBuild()
    {
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(ORVANE_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(ORVANE_BINARY_DIR), QStringLiteral("--prefix"),
                       m_root.path()});
        if (!install.waitForFinished(120000) || install.exitStatus() != QProcess::NormalExit
            || install.exitCode() != 0)
            m_error = QStringLiteral("cmake --install failed: ") + QString::fromLocal8Bit(install.readAll());
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path(const QString& relative) const { return QDir(m_root.path()).filePath(relative); }

private:
    QTemporaryDir m_root;
    QString m_error;
};
