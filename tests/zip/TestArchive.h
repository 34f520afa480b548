#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zip.h>

#include <sys/stat.h>

// Archives the zip tests read, written member by member with libzip, so a
// test can hold names and kinds a careful writer would never make.
struct TestMember {
    enum class Kind {
        Deflated,
        Stored, // not compressed, so its bytes stand in the file as they are
        Link,   // a symbolic link whose target is data
    };
    TestMember(const QString& memberName, const QByteArray& memberData, Kind memberKind = Kind::Deflated,
               const QByteArray& memberPassword = {})
        : name(memberName), data(memberData), kind(memberKind), password(memberPassword)
    {
    }
    QString name;
    QByteArray data;
    Kind kind;
    QByteArray password; // encrypted (AES-256) when not empty
};

inline bool writeTestArchive(const QString& path, const QList<TestMember>& members)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const TestMember& member : members) {
        zip_source_t* source = zip_source_buffer(archive, member.data.constData(), zip_uint64_t(member.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        if (member.kind == TestMember::Kind::Link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
        if (!member.password.isEmpty())
            zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, member.password.constData());
        if (member.kind == TestMember::Kind::Stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The members' buffers live in the caller's list until the archive is written.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}
