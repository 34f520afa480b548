#pragma once

#include "reports/reports/PresetReportRequest.h"
#include "reports/reports/ReportWriter.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

// The stand-alone cover and backing pages a preset run writes beside its
// report (rptcov.tmp, rptbac.tmp in the run folder) when the cover and
// backing settings switch them on, whatever the report's output kind.
namespace CoverPages {

inline const QString CoverFile = QStringLiteral("rptcov.tmp");
inline const QString BackingFile = QStringLiteral("rptbac.tmp");

// The pages' lines; nothing when the page is switched off. Values are
// HTML-escaped; the colours are the style's title-bar and total-bar ones.
std::optional<QStringList> coverLines(const CoverSettings& settings, const ReportPage& page, const ReportStyle& style);
std::optional<QStringList> backingLines(const CoverSettings& settings, const ReportPage& page,
                                        const ReportStyle& style);

// Writes the switched-on pages into runFolder, cover first. False, with the
// reason, when a page cannot be written.
bool write(const QString& runFolder, const CoverSettings& settings, const ReportPage& page, const ReportStyle& style,
           QString* error);

} // namespace CoverPages

} // namespace Reports
