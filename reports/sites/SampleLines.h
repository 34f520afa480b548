#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

// Raw lines of a site to map a layout on, read from tblrawdata on a named
// open connection in ID order, so that rows the collector adds or the
// processor removes meanwhile shift nothing.
class SampleLines {
public:
    struct Line {
        qint64 id = 0;
        QString text; // as a layout cuts it: without line end, "#" and "?"
    };

    explicit SampleLines(const QString& connectionName);

    // The sites to fetch lines of: "001" (the listener's number) and every
    // site's ID as three digits, in ID order.
    std::optional<QStringList> sites();

    // The site's first row after the row afterId (0: from the start), or last
    // row before beforeId, whose line is not empty. An empty optional inside
    // when there is none.
    std::optional<std::optional<Line>> next(const QString& site, qint64 afterId);
    std::optional<std::optional<Line>> previous(const QString& site, qint64 beforeId);

    QString lastError() const { return m_error; }

private:
    std::optional<std::optional<Line>> step(const QString& site, qint64 from, bool forward);

    QString m_connection;
    QString m_error;
};

} // namespace Reports
