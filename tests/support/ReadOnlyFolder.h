#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#include <unistd.h>

// A folder that refuses new files for the life of the object: its mode
// narrowed to read and search, and for root (whom the mode does not stop)
// the immutable attribute set where the file system has one.
//
//   ReadOnlyFolder readOnly(path);
//   if (!readOnly.refuses()) GTEST_SKIP() << "no read-only folder here";
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path)
        : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (::geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the folder would still take new files.
    bool refuses() const { return ::geteuid() != 0 || m_immutable; }

private:
    QString m_path;
    bool m_immutable = false;
};
