#pragma once

#include <QString>

#include <optional>

// Checks for the values that the task and service layers write into files
// that other programs run (cron entries, systemd units): an account, a
// program path, environment variables. A value that fails is refused before
// it reaches a file.
namespace SafeValues {

// True when text holds a character below a blank or DEL.
bool hasControlCharacter(const QString& text);

// An account name as useradd accepts it: a letter or "_" first, then
// letters, digits, "_", "." and "-", at most 32 characters.
bool isAccountName(const QString& name);

// An environment variable's name: a letter or "_" first, then letters,
// digits and "_".
bool isVariableName(const QString& name);

// A variable as it may go into a file: a valid name and a value without
// control characters.
bool isEnvironmentEntry(const QString& name, const QString& value);

// An absolute path without control characters, "." or ".." parts, doubled
// or trailing separators.
bool isPlainAbsolutePath(const QString& path);

// Why program cannot be run as a task or service ("... is not a plain
// absolute path.", "... is not an executable file."); nothing when it can.
std::optional<QString> programProblem(const QString& program);

} // namespace SafeValues
