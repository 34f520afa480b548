#pragma once

#include "zip/ZipResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A file as it was written for packing: its member name, its size and the
// CRC-32 of its bytes (the checksum a zip archive stores for each member).
struct PackedFile {
    QString name;
    qint64 size = 0;
    quint32 crc = 0;

    // Adds bytes written to the file.
    void add(const QByteArray& bytes);
};

// Whether an archive holds exactly these files: one member per file and no
// other, each of the file's size and CRC, and each reading back whole (the
// library checks the data against the stored CRC). The failure names what
// differs.
ZipResult verifyMembers(const QString& archivePath, const QList<PackedFile>& files);

// Reads the member name of an archive line by line, a piece at a time (never
// the whole member in memory): line gets each line without its line end
// ("\r\n" or "\n") and stops the reading by returning false. The library
// checks the member's CRC once it is read to its end. Fails, naming the
// archive and the member, when either cannot be read or a line is
// unreasonably long.
ZipResult readMemberLines(const QString& archivePath, const QString& name,
                          const std::function<bool(const QByteArray& line)>& line);
