/*
 * Reads a zip archive with python3's zipfile rather than the program's own code. A script run as a
 * child process checks every member's checksum, then prints the archive's comment and each
 * member's name, compression, flags and data as JSON, with bytes in base64. readWithPython decodes
 * that JSON into a PythonZipArchive. Check pythonAvailable first.
 */
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <optional>

// A zip archive as an independent reader sees it: python3's zipfile.
struct PythonZipMember {
    QString name;
    int compressType = -1; // 0 stored, 8 deflated
    int flagBits = 0;      // bit 0: encrypted
    QByteArray data;
};

struct PythonZipArchive {
    QByteArray comment;
    QList<PythonZipMember> members;
};

inline bool pythonAvailable()
{
    return !QStandardPaths::findExecutable("python3").isEmpty();
}

// Nothing, with *why set, when python3 cannot read the archive or its
// members do not pass their checksums.
inline std::optional<PythonZipArchive> readWithPython(const QString& path, QString* why)
{
    // testzip names the first member whose checksum fails, and sys.exit with that text writes it
    // to stderr and exits with status 1, which fills *why.
    static const char* const Script = R"(
import base64, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad:
        sys.exit("damaged member: " + bad)
    print(json.dumps({
        "comment": base64.b64encode(z.comment).decode(),
        "members": [{"name": i.filename, "compress": i.compress_type, "flags": i.flag_bits,
                     "data": base64.b64encode(z.read(i)).decode()} for i in z.infolist()]}))
)";
    QProcess python;
    python.start(QStandardPaths::findExecutable("python3"), {"-c", Script, path});
    // A run over 30 seconds fails the same way as a non-zero exit.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        *why = QString::fromUtf8(python.readAllStandardError());
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    PythonZipArchive archive;
    archive.comment = QByteArray::fromBase64(root.value("comment").toString().toLatin1());
    for (const QJsonValue& value : root.value("members").toArray()) {
        const QJsonObject member = value.toObject();
        archive.members.append({member.value("name").toString(), member.value("compress").toInt(),
                                member.value("flags").toInt(),
                                QByteArray::fromBase64(member.value("data").toString().toLatin1())});
    }
    return archive;
}
