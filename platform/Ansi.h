#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

// The "ANSI code page" of the suite: Windows-1252, one byte one character
// both ways for all 256 byte values (the five bytes the code page leaves
// undefined map to the C1 control characters of the same value, as Windows
// itself does). Every string that crosses a socket, a file of the suite's
// formats or the cipher's key codes goes through here.
namespace Ansi {

// Bytes to text; never fails.
QString toUnicode(const QByteArray& bytes);

// Text to bytes. A character with no Windows-1252 byte becomes '?' and,
// when ok is given, *ok is set to false.
QByteArray fromUnicode(const QString& text, bool* ok = nullptr);
// Appends text's Windows-1252 bytes to bytes ('?' for a character it lacks).
void appendTo(QByteArray& bytes, QStringView text);

// The Windows-1252 byte of one character, or -1 when it has none.
int code(QChar c);

// The character of one byte.
QChar character(unsigned char byte);

// Fixed date and time text forms, never the locale's.
QString shortDate(const QDate& date); // dd/MM/yyyy
QString timeText(const QTime& time);  // HH:mm:ss
QDate parseShortDate(const QString& text);
QTime parseTimeText(const QString& text);

} // namespace Ansi
