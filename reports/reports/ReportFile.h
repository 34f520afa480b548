#pragma once

#include "reports/reports/ReportCells.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace Reports {

class ReportWriter;

// A report file in a run folder: created exclusively with mode 0600, written
// line by line, each line Windows-1252 with CR LF. Writes are buffered; the
// first failure is kept and later writes are skipped.
class ReportFile {
public:
    // Creates name in runFolder; false with error() when it cannot.
    bool create(const QString& runFolder, const QString& name);
    void writeLine(const QString& line);
    void writeLines(const QStringList& lines);
    // Writes one row line as the writer makes it, straight into the buffer.
    void writeRow(ReportWriter& writer, const ReportRow& cells);
    // Bytes written so far (where the next line begins).
    qint64 position() const { return m_position; }
    // Writes what is buffered and closes; false with error() on a failure.
    bool close();
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_file.fileName(); }

private:
    void flush();
    // Ends the line begun at start in the buffer: CR LF, its bytes counted.
    void endLine(qsizetype start);

    QFile m_file;
    QByteArray m_buffer;
    qint64 m_position = 0;
    QString m_error;
};

} // namespace Reports
