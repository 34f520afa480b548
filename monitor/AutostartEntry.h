#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace Monitor {

// The desktop's list of programs started at logon: one desktop entry file
// per program in $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
// It stands in for the values of the current user's Run key: the value
// "Orvane Monitor" is the file orvane-monitor.desktop.
namespace AutostartEntry {

// The folder of the entries.
QString folder();
// The file of a Run value: its name in lower case, every run of other
// characters than letters and digits as one "-", and ".desktop".
QString fileFor(const QString& valueName);

// A program path as the Exec key of a desktop entry writes it: enclosed in
// double quotes when it holds a blank or another reserved character (with
// ", `, $ and \ escaped inside), "%" doubled, and escaped as a string value.
// With environment variables the line is "env NAME=value ... program", each
// argument quoted the same way.
QString execValue(const QString& programPath, const QList<QPair<QString, QString>>& environment = {});

// The whole entry for a Run value holding a program path.
QByteArray contents(const QString& valueName, const QString& programPath,
                    const QList<QPair<QString, QString>>& environment = {});

// Writes the entry (a complete file renamed into place), with the registry
// folder this program uses (ORVANE_REGISTRY, when set) in its environment;
// false with *error set when it cannot be written.
bool write(const QString& valueName, const QString& programPath, QString* error = nullptr);
// Removes the entry; true when none is left.
bool remove(const QString& valueName);

} // namespace AutostartEntry

} // namespace Monitor
