/*
 * Writes a report file through one byte buffer: each line or row is appended to the buffer, closed
 * with CR LF and counted into the position, and the buffer goes to the file once it holds 64 KiB,
 * and again on close. The first error is kept in m_error, and every later write and flush is then
 * skipped; close returns whether any error was kept.
 */
#include "reports/reports/ReportFile.h"

#include "platform/Ansi.h"
#include "platform/WriteError.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/ReportWriter.h"

namespace Reports {

namespace {
// The buffer is written out once it reaches 65536 bytes, so each file write is at least that large
// except the last.
constexpr qsizetype FlushSize = 1 << 16;
}

bool ReportFile::create(const QString& runFolder, const QString& name)
{
    // Buffer, position and error start afresh, so nothing from an earlier file carries into this
    // one.
    m_buffer.clear();
    m_position = 0;
    m_error.clear();
    QString error;
    if (!WorkFolder::createFile(m_file, runFolder, name, &error)) {
        m_error = error;
        return false;
    }
    return true;
}

void ReportFile::writeLine(const QString& line)
{
    if (!m_error.isEmpty())
        return;
    const qsizetype start = m_buffer.size();
    Ansi::appendTo(m_buffer, line); // one byte per character
    endLine(start);
}

void ReportFile::writeRow(ReportWriter& writer, const ReportRow& cells)
{
    if (!m_error.isEmpty())
        return;
    const qsizetype start = m_buffer.size();
    writer.appendRow(m_buffer, cells);
    endLine(start);
}

void ReportFile::endLine(qsizetype start)
{
    m_buffer += "\r\n";
    // The count includes CR LF: a line of 10 characters adds 12 to the position.
    m_position += m_buffer.size() - start;
    if (m_buffer.size() >= FlushSize)
        flush();
}

void ReportFile::writeLines(const QStringList& lines)
{
    for (const QString& line : lines)
        writeLine(line);
}

void ReportFile::flush()
{
    if (m_buffer.isEmpty() || !m_error.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        m_error = QStringLiteral("The report file %1 cannot be written: %2").arg(m_file.fileName(), writeError(m_file));
    m_buffer.resize(0); // keeps its memory for the next lines
}

bool ReportFile::close()
{
    flush();
    if (m_file.isOpen()) {
        // An error already kept stays the one reported; a failed file flush only records one when
        // none is kept.
        if (!m_file.flush() && m_error.isEmpty())
            m_error = QStringLiteral("The report file %1 cannot be written: %2").arg(m_file.fileName(), writeError(m_file));
        m_file.close();
    }
    return m_error.isEmpty();
}

} // namespace Reports
