#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

class QPrinter;

namespace Reports {

// Hands a finished print file to a printer's queue on the print server as one
// job, with what the print dialog chose for it. Qt's own printer engine sends
// its file at the end of a print whatever happened before (a cancel
// included), so a print is laid out into a file first and handed over here
// only once it is whole.
namespace PrintQueue {

using Options = QList<std::pair<QByteArray, QByteArray>>;

// The job's options as Qt's printer engine sends them: the paper, the
// copies and their collation, the sides, the orientation, then the print
// server's options chosen in the print dialog.
Options jobOptions(QPrinter& printer);

// Sends file to the queue of printer (an instance "queue/instance" prints on
// its queue), titled by the printer's document name. False with the server's
// reason when the job is not taken (the queue refusing jobs, no server).
bool submit(QPrinter& printer, const QString& file, QString* error);

} // namespace PrintQueue

} // namespace Reports
