#pragma once

class QLineEdit;

// Makes a line edit a password box that shows one "*" for each character
// (whatever the style's own bullet), as the suite's password boxes do.
void showStarsForCharacters(QLineEdit* box);
