#pragma once

#include <QChar>
#include <QString>

// The text of one record as the collector stores it in tblrawdata and the
// processor reads it back: where it ends, and the marks it may carry.
namespace RawLine {

// True for the characters that end a record: LF, CR and NUL. The collector
// cuts the bytes of a link at them; the processor and the monitor drop them
// from the end of a stored row.
constexpr bool isLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\0';
}
constexpr bool isLineEnd(char c)
{
    return isLineEnd(char16_t(static_cast<unsigned char>(c)));
}
constexpr bool isLineEnd(QChar c)
{
    return isLineEnd(c.unicode());
}

// The text without its trailing CR, LF and NUL characters.
QString withoutLineEnd(const QString& text);

// The text without any CR, LF or NUL, wherever it stands.
QString withoutLineEnds(const QString& text);

// The text without any "#" or "?".
QString withoutMarks(const QString& text);

// The line whose characters a fixed-column layout's positions count: the
// row's text without its line end, then without "#" and "?".
QString asLayoutCutsIt(const QString& data);

} // namespace RawLine
