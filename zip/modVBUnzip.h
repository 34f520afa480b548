#pragma once

#include "zip/ZipResult.h"

#include <QString>
#include <QStringList>

// Extraction of named members of a zip archive.

// At most this many names per call.
inline constexpr int MaxUnzipNames = 100;

// The question for an encrypted member's password, asked through the
// input-box service under the program's title.
inline const QString PasswordPrompt = QStringLiteral("Please Enter The Password!");

// Extracts members of archivePath into targetFolder (made when missing).
// names is the callers' list form: every element but the last, which is a
// spare left empty, is one member name, so a list of the name and the spare
// extracts one member and a list of the spare alone extracts nothing.
//
// A member keeps its stored folder part below the target and replaces a file
// of the same name without asking. Every name is found and checked before
// anything is written: a name that would leave the target (see memberPath)
// and a symbolic-link member are refused, and a folder on the way that is a
// link is not followed. Each file is written under a temporary name beside
// it and renamed when complete, so a failure leaves no half file.
//
// An encrypted member asks once per call for the password; an empty or
// cancelled answer refuses it, and every later question of the program run
// is refused without asking.
ZipResult UnzipMembers(const QString& archivePath, const QString& targetFolder, const QStringList& names);
