#pragma once

#include <QString>

// Private-profile (INI) files as the Windows profile functions read and
// write them, for the suite's INI-style files:
//  - "[Section]" lines and "Key=Value" lines; section and key names compare
//    without regard to case and the first match wins; blanks around names
//    and values are dropped, and one pair of matching quotes (' or ")
//    around a value is dropped on read; nothing else is interpreted;
//  - a write replaces the value of the key in place, adds a missing key at
//    the end of its section and a missing section (and file) at the end;
//    every other line of the file (comments, blank and unknown lines) stays;
//  - files are Windows-1252 bytes; a written file keeps its line ends
//    (CR LF for a new file). A file is replaced whole, never half written.
namespace Profile {

// The buffer the suite reads text values into: at most 254 characters.
constexpr qint32 ValueBufferSize = 255;

// The value of a key, or defaultText (without its trailing blanks) when the
// file, section or key is missing, cut to bufferSize - 1 characters as a
// buffer of bufferSize characters holds it. Returns the count of characters
// in result.
qint32 getString(const QString& section, const QString& key, const QString& defaultText, QString& result,
                 qint32 bufferSize, const QString& file);

// The whole value of a key, or defaultText when missing.
QString readString(const QString& section, const QString& key, const QString& file,
                   const QString& defaultText = {});

// The whole number at the start of a key's value (blanks and a sign
// allowed, 0 when no digits follow); defaultValue when the key is missing
// or empty.
qint32 getInt(const QString& section, const QString& key, qint32 defaultValue, const QString& file);

// Writes a key, creating the file and section when missing. False (with a
// warning logged) when the file cannot be written.
bool writeString(const QString& section, const QString& key, const QString& value, const QString& file);

// Removes a key; true when the file no longer holds it.
bool deleteKey(const QString& section, const QString& key, const QString& file);

} // namespace Profile
