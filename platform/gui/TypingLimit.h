#pragma once

#include <QString>

class QLineEdit;

// A box's length limit that bounds typing only. A value shown from the
// database keeps every character, even past the limit, so a value shown and
// saved unchanged is stored unchanged; typing never makes the text longer
// than the limit or than the value shown.
//
//   TypingLimit::set(m_text13, 6);
//   TypingLimit::show(m_text13, row.VM);   // not setText, which would cut it
namespace TypingLimit {

// Bounds typing in box to limit characters.
void set(QLineEdit* box, int limit);
// Shows value in box whole; a box without a limit simply takes the text.
void show(QLineEdit* box, const QString& value);

} // namespace TypingLimit
