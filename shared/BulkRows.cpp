/*
 * Builds many rows' values into one text for a single bound parameter: ArrayText makes a
 * PostgreSQL array literal and JsonRows a JSON array of row arrays. Each add appends one value
 * with its separator, and text() closes the brackets. jsonTableIn decides from a server's version
 * text whether the JSON form can be used.
 */
#include "shared/BulkRows.h"

#include <QStringList>

namespace BulkRows {

void ArrayText::add(const QString& text)
{
    // Text adds its own separator and opening quote, so add("a\"b") on an empty array gives
    // {"a\"b" and text() later adds the closing brace.
    m_text += m_text.isEmpty() ? QLatin1String("{\"") : QLatin1String(",\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            m_text += QLatin1Char('\\');
        m_text += c;
    }
    m_text += QLatin1Char('"');
}

void ArrayText::add(qint64 number)
{
    separate();
    m_text += QString::number(number);
}

void ArrayText::addNull()
{
    separate();
    m_text += QLatin1String("NULL");
}

void JsonRows::beginRow()
{
    // The first call opens "[[", later ones close the previous row with "],[". m_first is reset so
    // the row's first value gets no comma, so beginRow must come before each row's first value.
    m_text += m_text.isEmpty() ? QLatin1String("[[") : QLatin1String("],[");
    m_first = true;
}

void JsonRows::add(const QString& text)
{
    separate();
    m_text += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            m_text += QLatin1Char('\\');
            m_text += c;
        } else if (c.unicode() < 0x20) {
            m_text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            m_text += c;
        }
    }
    m_text += QLatin1Char('"');
}

void JsonRows::add(qint64 number)
{
    separate();
    m_text += QString::number(number);
}

void JsonRows::addNull()
{
    separate();
    m_text += QLatin1String("null");
}

void JsonRows::separate()
{
    if (!m_first)
        m_text += QLatin1Char(',');
    m_first = false;
}

bool jsonTableIn(const QString& version)
{
    // Only the part before the first '-' is split, so "10.6.12-MariaDB-log" gives major 10 and
    // minor 6 and returns true; a missing part reads as 0.
    const QStringList parts = version.section(QLatin1Char('-'), 0, 0).split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    if (version.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        return major > 10 || (major == 10 && minor >= 6);
    // Any text without "MariaDB" is taken as MySQL: "8.0.36" gives true, "5.7.44" false.
    return major >= 8;
}

} // namespace BulkRows
