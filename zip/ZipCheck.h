#pragma once

#include "zip/ZipResult.h"

#include <QString>
#include <QStringList>

// Whether an archive holds exactly the named files: names is the callers'
// list form (every element but the last, a spare, is a file name relative to
// rootFolder). The archive must hold one member per name and no other, each
// of the file's size, and each member must read back whole (its stored CRC
// checked) as the file's bytes. The failure names what differs.
ZipResult verifyMembers(const QString& archivePath, const QStringList& names, const QString& rootFolder);
