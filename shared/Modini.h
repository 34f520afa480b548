#pragma once

#include <QString>
#include <QVariant>

// The reports tool's plain INI access for its INI-style files (report
// definitions, scheduled reports, the importer's column map).

// The key's value cut to 254 characters; "" when the file, section or key
// is missing.
QString ReadIni(const QString& section, const QString& key, const QString& path);

// Writes one key, creating the file and section when missing. Callers may
// ignore the result; false means the write was refused and logged.
bool WriteIni(const QString& section, const QString& key, const QString& value, const QVariant& path);
