#pragma once

#include "reports/reports/CallFields.h"
#include "reports/reports/CustomReportDefinition.h"
#include "reports/reports/PresetReportRequest.h"

#include <QString>

#include <optional>

namespace Reports {

// Everything one custom report run reads, taken from the designer's
// controls at the click, so the run needs no window.
struct CustomReportRequest {
    QString reportName;
    CustomColumns columns{};
    QString account;  // compared when Account Code is ticked and the box is not empty
    QString duration; // compared when Duration is ticked and the box is not empty
    bool greater = false;
    bool less = false;
    QString startDate; // date bounds when Date is ticked (the check boxes are not read)
    QString endDate;
    QString extension; // always a filter when not empty (three characters already padded)
    // Where the report goes; nothing when no output option is selected (the
    // report is then made as HTML and left in its file).
    std::optional<ReportOutput> output = ReportOutput::Screen;
    QString printer; // the printer list's choice
    QString program; // the program list's choice

    QString user;         // LoggedInUser, for the audit row
    QString docsLocation; // folder of the company logo
    // The table the run reads its calls by (CallFieldColumns unless set).
    CallFieldTable callFields = CallFieldColumns;

    bool csv() const { return output == ReportOutput::External; }
    bool shows(CustomColumn column) const { return columns[int(column)]; }
};

inline const QString DurationFormatMessage = QStringLiteral("Please enter the duration as hh:mm:ss (eg 00:01:00).");

// The checks before a run, each only for a ticked column: with Date, a date
// box that is not empty must hold a day/month/year date (InvalidDateMessage)
// and the end date must not be before the start date (EndBeforeStartMessage);
// with Duration, a duration box that is not empty must read as h:mm:ss or
// hh:mm:ss (DurationFormatMessage). The message of the first check that
// fails; nothing when the request may run.
std::optional<QString> validate(const CustomReportRequest& request);

// A duration "h:mm:ss" or "hh:mm:ss" (blanks around it allowed) in seconds;
// nothing for any other text.
std::optional<int> durationSeconds(const QString& text);

// The extension box as the run uses it: three characters get a leading "0"
// ("201" -> "0201"); any other text stays as typed.
QString paddedExtension(const QString& text);

} // namespace Reports
