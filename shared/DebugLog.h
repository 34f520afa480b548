#pragma once

#include <QFile>
#include <QString>

// DebugLogging.log in a program's own folder: opened for appending while the
// program runs, a "###"-framed header first, then one progress line per
// event. Every line ends with CR LF. Lines are flushed as written so a crash
// or a kill loses none of them. Secrets never reach it: callers log texts,
// never passwords or reply-table replies.
class DebugLog {
public:
    static inline const QString FileName = QStringLiteral("DebugLogging.log");

    // Opens <folder>/DebugLogging.log for appending (created when missing)
    // and writes the header naming the component, e.g. "Orvane Collector Service"
    // and version "1.16.0". Returns false with *error set when it cannot.
    bool open(const QString& folder, const QString& componentName, const QString& version,
              QString* error = nullptr);
    bool isOpen() const { return m_file.isOpen(); }

    // Appends one line (no-op while closed).
    void write(const QString& line);

    void close();

private:
    QFile m_file;
};
