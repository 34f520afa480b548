#pragma once

#include <QString>

// Desktop calls and entry checks that windows of several programs share.

// Opens a document, folder or address with the desktop's associated program.
// Returns a shell result code: above 32 done, 2 not found, 31 no program.
// The window state is left to the program that opens the target.
qint32 ShellOpen(const QString& target, qint32 showCommand);

// True when path names an existing folder.
bool DirExists(const QString& path);

// True when text is a dotted IPv4 address: exactly three dots, neither first
// nor last, digits only, each of the four parts 0 to 255 (an empty part
// between two dots counts as 0, leading zeros are allowed).
bool IsIP(const QString& text);

// True when text is a port number: a whole number from 1 to 65535, digits
// only (no blanks, no sign). NotAPortMessage names the box that holds it.
bool IsPort(const QString& text);
QString NotAPortMessage(const QString& box, const QString& text);

// Runs a command line without a window and waits for it to end.
// limitSeconds > 0 stops waiting after that many seconds on a monotonic
// clock (so midnight changes nothing), 0 waits without limit, a negative
// limit stops after the first look; a program still running when the wait
// stops is left running. A command that cannot be started returns at once.
// The command line is split into arguments by the Windows rules and never
// handed to a shell. The wait blocks the calling thread without running its
// events, so a window runs this in a Job. Callers use it for its wait: the
// result is always false.
bool ShellandWait(const QString& commandLine, qint32 limitSeconds);
