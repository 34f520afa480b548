#pragma once

#include "reports/reports/PresetDefinition.h"
#include "reports/reports/PresetReportRequest.h"
#include "reports/reports/ReportCells.h"
#include "shared/SiteTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Reports {

// What the page head shows.
struct ReportPage {
    QString reportName;
    QString date;                // dd/MM/yyyy
    QString time;                // hh:mm
    QString version;             // major.minor.revision
    QString logoPath;            // the company logo (plain style)
    QString picturePath;         // the product picture (coloured style, cover pages)
    std::optional<SiteRow> site; // the first site (lowest ID); nothing without sites
};

// Writes a preset report's lines (without line ends; the caller ends each
// with CR LF and encodes it as Windows-1252). HTML and CSV share the order:
// head, title, table opening, header, rows (with header repeats), footer.
// HTML escapes every value and is well formed for Qt's rich text: each row
// is one line "<TR ...>...</TR>". CSV quotes a field holding ",", '"' or a
// line break and ends every field with ",".
class ReportWriter {
public:
    virtual ~ReportWriter() = default;

    static std::unique_ptr<ReportWriter> create(bool csv, const ReportStyle& style, const QString& currency);
    // The custom report's page: the plain head without a head section or
    // print style sheet, rows "<TR align="center">" with bare "<TD>" cells,
    // no empty line before the footer's closing tags. CSV as the preset form.
    static std::unique_ptr<ReportWriter> createCustom(bool csv);

    virtual QStringList head(const ReportPage& page) const = 0;
    // The title block line: the definition's Title, a blank, the qualifier.
    virtual QStringList title(const QString& title, const QString& qualifier) const = 0;
    // The report table's opening (HTML) and the column header line.
    virtual QStringList header(const QStringList& labels) const = 0;
    // Appends one row line to line as the file's Windows-1252 bytes. HTML
    // alternates the divide colour over the rows written.
    virtual void appendRow(QByteArray& line, const ReportRow& cells) = 0;
    // The same line as text.
    QString row(const ReportRow& cells);
    // Rows written before the header is repeated: 62 on the first page, 75
    // on the next; 0 for never (CSV).
    virtual int firstPageRows() const { return 62; }
    virtual int pageRows() const { return 75; }
    // The line printed again at page intervals (plain HTML: an empty line).
    virtual QString repeatHeader(const QStringList& labels) const = 0;
    // The footer: the record count and, for a report with costs, the total.
    virtual QStringList footer(qint64 rows, const std::optional<QString>& totalCost) const = 0;
};

// Text as HTML: "&", "<", ">" and '"' as entities, characters outside
// Windows-1252 as numeric references.
QString htmlEscaped(const QString& text);
// A CSV field: quoted (inner quotes doubled) when it holds ",", '"', CR or LF.
QString csvField(const QString& text);

} // namespace Reports
