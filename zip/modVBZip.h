#pragma once

#include "zip/ZipResult.h"

#include <QString>
#include <QStringList>

// Writing zip archives.

// At most this many names per call.
inline constexpr int MaxZipNames = 1001;

// Packs files into archivePath. names is the callers' list form: every
// element but the last, which is a spare left empty, is a file name relative
// to rootFolder, and is stored under that relative name ("\" read as "/"), so
// "archive.tmp" is stored without a folder part. Each member is deflated at
// the highest level, without encryption or comment. An existing archive
// keeps its other members; a member of the same name is replaced. An empty
// file at archivePath is taken as an empty archive, and keeps its mode.
// recursionMode is accepted for the callers' sake and has no effect on plain
// files. The archive is written under a temporary name and renamed when
// complete, so a failure leaves the archive as it was.
ZipResult ZipFiles(const QString& archivePath, const QStringList& names, const QString& rootFolder,
                   int recursionMode);
