#pragma once

#include "reports/reports/CallFields.h"
#include "reports/reports/PresetDefinition.h"
#include "shared/SqlDialect.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace Reports {

struct Session;

// Where a preset report goes: the viewer, a printer (both HTML) or an
// external program (CSV).
enum class ReportOutput {
    Screen,
    Printer,
    External
};

// The filter controls of the preset reports window as they stand at the
// click, enabled or not: the request keeps only what the definition offers.
struct FilterBoxes {
    QString extension;                     // Text5
    QString account;                       // Text1
    QString site = QStringLiteral("ALL");  // Combo3: "ALL" or a site number
    QString group = QStringLiteral("ALL"); // Combo4: "ALL" or a group name
    QString startDate;                     // Text3: d/m/yyyy or dd/mm/yyyy, empty for no bound
    QString endDate;                       // Text4
    QString timeFrom;                      // Combo5: "hh:mm", empty for no time window
    QString timeTo;                        // Combo6

    bool operator==(const FilterBoxes&) const = default;
};

// The registry values a preset run reads, taken once at the click.
struct ReportSettings {
    QString Providers;   // "1" areas, "2" carriers and countries, else carriers
    QString V1Reports;   // "1" coloured style
    QString rptTC;       // title-bar colour, nine digits (red, green, blue)
    QString rptTHC;      // header colour
    QString rptTDC;      // divide (alternate row) colour
    QString rptTBC;      // total-bar colour
    QString ReportAlign; // "L", "R", else centred
    QString AreaCode;    // "1": the site's area code before short external numbers
    QString Billing;     // read by billingUnit(BillingRule::PresetReport)
    QString TimeOpen;    // business hours, "hh:mm" (BusinessHours: the default when never set)
    QString TimeClosed;

    static ReportSettings read();
    int providerMode() const;  // 1, 2 or 0
    bool showAreaCode() const; // AreaCode "1"
};

// The ten cover and backing page values; a switch is on when it is "1".
struct CoverSettings {
    QString CCover, CTitle, CTitleText, CLogo, CArt, CDate, CTime, BBacking, BGen, BNote;

    static CoverSettings read();
    static bool on(const QString& value) { return value == QLatin1String("1"); }
};

// The page style of a report, from the registry values.
struct ReportStyle {
    bool coloured = false;
    QString titleBarColour; // "#RRGGBB" forms, empty unless coloured
    QString headerColour;
    QString divideColour;
    QString totalBarColour;
    QString rowAlign = QStringLiteral("Center"); // "Left", "Right" or "Center"

    static ReportStyle from(const ReportSettings& settings);
};

// A stored colour of nine digits as "#" and three hexadecimal parts
// ("002001118" -> "#020176"). A part that does not read as a number takes
// the text that part had in the colour converted before (previousParts,
// updated here), "0" before the first colour.
QString ColourToHtml(const QString& stored, std::array<QString, 3>& previousParts);

// Everything one preset report run reads, taken once when the user runs the
// report, so nothing of one run (switches, box texts) reaches another and
// the run needs no window. The scheduled run builds one the same way.
//
//   PresetReportRequest request = PresetReportRequest::take("All Calls", boxes, ReportOutput::Screen, session);
//   if (const auto failure = validate(request)) show(failure->message);
//   else start a job with PresetReportRun::work(request);
struct PresetReportRequest {
    QString reportName;
    // The definition read at the click; nothing when it could not be read
    // (definitionError says why) and the run then ends with NoDefinition.
    std::optional<PresetDefinition> definition;
    QString definitionError;

    FilterBoxes boxes; // as the window held them
    ReportOutput output = ReportOutput::Screen;
    ReportSettings settings;
    CoverSettings cover;

    QString user; // LoggedInUser, for the audit row
    QString currency = QStringLiteral("\u00A3");
    QString docsLocation;  // folder of the company logo
    QString programFolder; // the reports tool's folder (product picture)
    SqlDialect::Server server = SqlDialect::Server::MySql;

    // CostCompute, read for every row that reaches the Cost step: "1" or
    // empty use stored costs, anything else computes them. Reads the
    // registry unless set.
    std::function<QString()> costCompute;
    // The table the run reads its calls by (CallFieldColumns unless set).
    CallFieldTable callFields = CallFieldColumns;

    // Takes the request from the window's values, the session, the
    // definition file, the registry and the database settings.
    static PresetReportRequest take(const QString& reportName, const FilterBoxes& boxes, ReportOutput output,
                                    const Session& session);

    bool csv() const { return output == ReportOutput::External; }
    // The boxes the run uses: those the definition does not offer are empty,
    // its lists "ALL".
    FilterBoxes effectiveBoxes() const;
};

// The first check of the run's validation that fails.
struct ValidationFailure {
    enum class Check {
        ExtensionEmpty,
        ExtensionNotNumeric,
        AccountEmpty,
        AccountNotNumeric,
        StartDateInvalid,
        EndDateInvalid,
        EndBeforeStart,
    };
    Check check;
    QString message; // shown with the title "Orvane Reports" and an exclamation icon

    // The window closes after the message, except for a date range the
    // wrong way round: the user mends it in the window.
    bool closesWindow() const { return check != Check::EndBeforeStart; }
};

inline const QString ExtensionEmptyMessage = QStringLiteral(
    "You have not entered a value for extension number. This report requires this value to run!");
inline const QString ExtensionNotNumericMessage = QStringLiteral(
    "You have not entered a numeric value for extension number. This report requires this value to run!");
inline const QString AccountEmptyMessage = QStringLiteral(
    "You have not entered a value for account code. This report requires this value to run!");
inline const QString AccountNotNumericMessage = QStringLiteral(
    "You have not entered a numeric value for account code. This report requires this value to run!");
inline const QString InvalidDateMessage =
    QStringLiteral("You have not entered a valid date. Please enter dates as dd/mm/yyyy.");
inline const QString EndBeforeStartMessage = QStringLiteral("The end date is before the start date.");

// The checks before a run, in order: extension box, account box (each
// when the definition offers it), then the date boxes (dateRangeFailure).
// Nothing when the request may run.
std::optional<ValidationFailure> validate(const PresetReportRequest& request);

// The date boxes' check, for the preset and the custom run: each box empty
// or a day/month/year date, start first, then the end not before the start
// (the same day passes). Nothing when the range may be used.
std::optional<ValidationFailure> dateRangeFailure(const QString& startDate, const QString& endDate);

// True for a text that reads as a number: blanks around it allowed,
// "-1.5" and "1e3" pass, "12a" and "" fail.
bool isNumericText(const QString& text);

// A day/month/year date text (d/m/yyyy or dd/mm/yyyy); nothing otherwise.
std::optional<QDate> dayMonthYear(const QString& text);

} // namespace Reports
