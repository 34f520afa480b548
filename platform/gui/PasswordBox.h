#pragma once

class QLineEdit;

// Makes box a password box that shows "*" for each character typed, whatever
// the style's own password character is.
void showStarsFor(QLineEdit* box);
