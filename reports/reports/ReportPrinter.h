#pragma once

#include "reports/reports/ReportPages.h"

#include <QMarginsF>

class QPrinter;
class QTextDocument;

namespace Reports {

// Prints a report page by page on a printer (or a PDF printer): the column
// header on each page, a centred footer "Page p of P", no header. A report
// whose head carries the print style sheet prints its cells at 60% and its
// header cells at 70% of the body size.
namespace ReportPrinter {

bool print(const ReportPages& pages, QPrinter& printer, QString* error);

// Prints a rich text page by page inside margins given in points from the
// paper's edges; no header or footer. A line never straddles two pages.
bool printRichText(const QTextDocument& text, QPrinter& printer, const QMarginsF& margins, QString* error);

} // namespace ReportPrinter

} // namespace Reports
