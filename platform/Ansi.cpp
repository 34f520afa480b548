/*
 * Converts between Windows-1252 bytes and Qt text one unit per byte, and formats dates and times
 * in fixed patterns. character and code are the two single-step mappings: bytes 0x80 to 0x9F go
 * through the 32-entry table, and every other byte has the code point of the same value. The
 * string functions apply these to each position, writing '?' for a character with no byte.
 */
#include "platform/Ansi.h"

#include <array>

namespace {

// Windows-1252 bytes 0x80..0x9F; the undefined ones keep their own value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

} // namespace

namespace Ansi {

QChar character(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHighControls[byte - 0x80]);
    // Example: byte 0x41 gives U+0041 and byte 0xE9 gives U+00E9.
    return QChar(static_cast<char16_t>(byte));
}

int code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Characters outside both ranges are looked up in the table by linear search; the position
    // found gives the byte 0x80 + i.
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == u)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

QString toUnicode(const QByteArray& bytes)
{
    // The output has exactly one character per byte, so it can be filled by index without
    // appending.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = character(static_cast<unsigned char>(bytes[i]));
    return text;
}

QByteArray fromUnicode(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        int b = code(text[i]);
        // '?' replaces the character, and the caller learns of it only through ok.
        if (b < 0) {
            b = '?';
            if (ok)
                *ok = false;
        }
        bytes[i] = static_cast<char>(b);
    }
    return bytes;
}

void appendTo(QByteArray& bytes, QStringView text)
{
    const qsizetype start = bytes.size();
    // One byte is reserved per UTF-16 unit, which matches because each unit writes exactly one
    // byte.
    bytes.resize(start + text.size());
    char* out = bytes.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII skips the table search.
        if (u < 0x80) { // most text: one byte as it stands
            *out++ = static_cast<char>(u);
            continue;
        }
        const int b = code(c);
        *out++ = static_cast<char>(b < 0 ? '?' : b);
    }
}

QString shortDate(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString timeText(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QDate parseShortDate(const QString& text)
{
    // Text that does not match the pattern gives an invalid QDate; parseTimeText likewise gives an
    // invalid QTime.
    return QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
}

QTime parseTimeText(const QString& text)
{
    return QTime::fromString(text, QStringLiteral("HH:mm:ss"));
}

} // namespace Ansi
