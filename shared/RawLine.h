#pragma once

#include <QString>

// How the processor reads the text of a tblrawdata row.
namespace RawLine {

// The text without its trailing CR, LF and NUL characters.
QString withoutLineEnd(const QString& text);

// The text without any "#" or "?".
QString withoutMarks(const QString& text);

// The line whose characters a fixed-column layout's positions count: the
// row's text without its line end, then without "#" and "?".
QString asLayoutCutsIt(const QString& data);

} // namespace RawLine
