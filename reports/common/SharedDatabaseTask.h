#pragma once

#include <QString>

#include <functional>

// Runs one handler's database work as the reports tool's windows do: opens
// the shared connection, runs work on it and closes the connection again.
// False, with the failure in *error, when the connection cannot be opened or
// the work fails.
bool onSharedDatabase(const std::function<bool(QString* error)>& work, QString* error);
