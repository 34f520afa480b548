#pragma once

#include "reports/reports/ReportPages.h"

class QPrinter;

namespace Reports {

// Prints a report page by page on a printer (or a PDF printer): the column
// header on each page, a centred footer "Page p of P", no header. A report
// whose head carries the print style sheet prints its cells at 60% and its
// header cells at 70% of the body size.
namespace ReportPrinter {

bool print(const ReportPages& pages, QPrinter& printer, QString* error);

} // namespace ReportPrinter

} // namespace Reports
