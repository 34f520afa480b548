#pragma once

#include <QString>
#include <QStringList>

namespace Reports {

// The programs a CSV report can be handed to. The entries keep the names
// users know; spreadsheets open in LibreOffice Calc, text programs in the
// text editor (the setting TextEditor, else the desktop's opener).
//
//   const QStringList entries = ExternalPrograms::listed();   // Combo2
//   QString error;
//   if (!ExternalPrograms::start(entries.first(), csvPath, &error)) show(error);
namespace ExternalPrograms {

// The entries offered, in list order, each where its program is there.
QStringList listed();

// The command line an entry opens the CSV file with: the program first,
// the file as one argument last. Empty when the entry is unknown or its
// program cannot be found.
QStringList commandLine(const QString& entry, const QString& csvPath);

// Starts the entry's program on the file without waiting for it. On
// failure, *error is "<entry> could not be started. The report is in <path>."
bool start(const QString& entry, const QString& csvPath, QString* error);

} // namespace ExternalPrograms

} // namespace Reports
