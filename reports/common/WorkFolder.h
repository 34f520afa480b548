#pragma once

#include <QString>

#include <optional>

class QFile;

namespace Reports {

// The reports tool's work files (report pages, cover and backing pages,
// archive files) live in a folder private to the user, never in the
// installation: $XDG_RUNTIME_DIR/orvane, else the user's cache folder's
// "orvane". Each run gets a folder of its own inside it, so overlapping runs
// never share a file name.
//
//   QString error;
//   const auto run = WorkFolder::newRunFolder(&error);
//   QFile page;
//   if (run && WorkFolder::createFile(page, *run, QStringLiteral("rpt.tmp"), &error)) ...
namespace WorkFolder {

// The private folder, created when missing (its missing parents too, as
// for a run from cron on an account without a cache folder) and narrowed
// to mode 0700. Refused
// (with the reason) when it is a symbolic link, not a folder, or not the user's.
std::optional<QString> privateFolder(QString* error);

// A new, empty run folder (0700) in the private folder. First clears this
// program's earlier run folders and any run folder older than a day, except
// those held for a viewer.
std::optional<QString> newRunFolder(QString* error);

// Keeps a run folder from being cleared while a window shows its files; the
// release lets the next run clear it.
void hold(const QString& runFolder);
void release(const QString& runFolder);

// Creates name in runFolder for writing, exclusively (an existing file or a
// link there is refused) and with mode 0600.
bool createFile(QFile& file, const QString& runFolder, const QString& name, QString* error);

} // namespace WorkFolder

} // namespace Reports
