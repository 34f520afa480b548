#pragma once

#include <QString>

namespace Reports {

// The collector's reply tables, COMM.DAT (serial) and IP.DAT (network), in
// the installation's Collector folder. The options window shows each as the
// text of a box and writes it back whole, in Windows-1252.
namespace ReplyTables {

inline const QString SerialFile = QStringLiteral("COMM.DAT");
inline const QString NetworkFile = QStringLiteral("IP.DAT");

// The installation's Collector folder: beside the program's own folder.
QString collectorFolder();
QString path(const QString& fileName);

// The file's lines joined by CR LF, without the empty lines at its start and
// without a line end after the last line; "" when the file is missing.
QString readForBox(const QString& path);

// Writes the box text and one CR LF: to a temporary file that is renamed
// over the table, so the collector never reads half a table. False with
// *error when the folder is missing, the text holds a character that
// Windows-1252 has not, or the file cannot be written.
bool write(const QString& path, const QString& text, QString* error);

} // namespace ReplyTables

} // namespace Reports
