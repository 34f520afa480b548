#pragma once

#include "dbsetup/CommandLine.h"

#include <QString>
#include <QTextStream>

namespace DbSetup {

// The setup program's modes without windows, for the installation at root.
// Returns the exit status: 0 done, 1 failed (the reason on err).
int runHeadless(SetupCommand command, const QString& root, QTextStream& out, QTextStream& err);

} // namespace DbSetup
