/*
 * Builds everything one preset report run reads before it starts, and checks the user's filter
 * boxes. ReportSettings and CoverSettings copy registry values once, and ReportStyle turns those
 * settings into HTML colours and a row alignment. PresetReportRequest::take gathers these with the
 * session, the definition file and the database server type, and effectiveBoxes then blanks the
 * boxes the definition does not offer. validate runs the checks in a fixed order and stops at the
 * first one that fails; dayMonthYear and isNumericText are the parsers those checks use.
 */
#include "reports/reports/PresetReportRequest.h"

#include "reports/common/BusinessHours.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "shared/Database.h"
#include "shared/Settings.h"

#include <QRegularExpression>

namespace Reports {

ReportSettings ReportSettings::read()
{
    ReportSettings s;
    s.Providers = Settings::text(Setting::Providers);
    s.V1Reports = Settings::text(Setting::V1Reports);
    s.rptTC = Settings::text(Setting::ReportTitleColour);
    s.rptTHC = Settings::text(Setting::ReportHeadingColour);
    s.rptTDC = Settings::text(Setting::ReportDetailColour);
    s.rptTBC = Settings::text(Setting::ReportBorderColour);
    s.ReportAlign = Settings::text(Setting::ReportAlign);
    s.AreaCode = Settings::text(Setting::AreaCode);
    s.Billing = Settings::text(Setting::Billing);
    s.TimeOpen = BusinessHours::open();
    s.TimeClosed = BusinessHours::closed();
    return s;
}

// Only the exact texts "1" and "2" select a mode; anything else, " 1" included, gives 0.
int ReportSettings::providerMode() const
{
    if (Providers == QLatin1String("1"))
        return 1;
    if (Providers == QLatin1String("2"))
        return 2;
    return 0;
}

bool ReportSettings::showAreaCode() const
{
    return AreaCode == QLatin1String("1");
}

CoverSettings CoverSettings::read()
{
    CoverSettings c;
    c.CCover = Settings::text(Setting::CCover);
    c.CTitle = Settings::text(Setting::CTitle);
    c.CTitleText = Settings::text(Setting::CTitleText);
    c.CLogo = Settings::text(Setting::CLogo);
    c.CArt = Settings::text(Setting::CArt);
    c.CDate = Settings::text(Setting::CDate);
    c.CTime = Settings::text(Setting::CTime);
    c.BBacking = Settings::text(Setting::BBacking);
    c.BGen = Settings::text(Setting::BGen);
    c.BNote = Settings::text(Setting::BNote);
    return c;
}

// Each part is three characters at offsets 0, 3 and 6, read as decimal and written as upper-case
// hex, for example "255000016" gives FF, 0 and 16, which become "#FF0010". A single hex digit gets
// a leading "0".
QString ColourToHtml(const QString& stored, std::array<QString, 3>& previousParts)
{
    QString colour = QStringLiteral("#");
    for (int part = 0; part < 3; ++part) {
        bool ok = false;
        const int value = stored.mid(part * 3, 3).trimmed().toInt(&ok);
        // A part that does not parse, or a negative one, leaves the previous text in place, so it
        // inherits the same part of the colour converted before.
        if (ok && value >= 0)
            previousParts[part] = QString::number(value, 16).toUpper();
        QString text = previousParts[part];
        if (text.size() < 2)
            text.prepend(QLatin1Char('0'));
        colour += text;
    }
    return colour;
}

ReportStyle ReportStyle::from(const ReportSettings& settings)
{
    ReportStyle style;
    style.coloured = settings.V1Reports == QLatin1String("1");
    if (style.coloured) {
        // One parts array is shared by all four colours, so a bad part in one colour takes that
        // part from the colour converted just before it.
        std::array<QString, 3> parts;
        style.titleBarColour = ColourToHtml(settings.rptTC, parts);
        style.headerColour = ColourToHtml(settings.rptTHC, parts);
        style.divideColour = ColourToHtml(settings.rptTDC, parts);
        style.totalBarColour = ColourToHtml(settings.rptTBC, parts);
    }
    // The comparison ignores case, so "l" also selects Left; any other text keeps the default
    // "Center".
    if (settings.ReportAlign.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0)
        style.rowAlign = QStringLiteral("Left");
    else if (settings.ReportAlign.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0)
        style.rowAlign = QStringLiteral("Right");
    return style;
}

PresetReportRequest PresetReportRequest::take(const QString& reportName, const FilterBoxes& boxes,
                                              ReportOutput output, const Session& session)
{
    PresetReportRequest request;
    request.reportName = reportName;
    request.definition = PresetDefinition::read(PresetDefinition::standardFolder(), reportName,
                                                &request.definitionError);
    request.boxes = boxes;
    request.output = output;
    request.settings = ReportSettings::read();
    request.cover = CoverSettings::read();
    request.user = session.LoggedInUser;
    // An empty session currency keeps the default pound sign.
    if (!session.Currency.isEmpty())
        request.currency = session.Currency;
    request.docsLocation = session.DocsLocation;
    request.programFolder = Reports::programFolder();
    // Without a known dialect in the program's database settings, the server stays at the MySql
    // default.
    if (const std::optional<SqlDialect> dialect = programDatabaseSettings().dialect())
        request.server = dialect->server();
    return request;
}

FilterBoxes PresetReportRequest::effectiveBoxes() const
{
    FilterBoxes used;
    // With no definition, every box stays at its default: empty, with the site and group lists at
    // "ALL".
    if (!definition)
        return used;
    const PresetDefinition& d = *definition;
    if (d.offersExtension)
        used.extension = boxes.extension;
    if (d.offersAccount)
        used.account = boxes.account;
    if (d.offersSite)
        used.site = boxes.site;
    if (d.offersGroup)
        used.group = boxes.group;
    if (d.offersDate) {
        used.startDate = boxes.startDate;
        used.endDate = boxes.endDate;
    }
    if (d.offersTime) {
        used.timeFrom = boxes.timeFrom;
        used.timeTo = boxes.timeTo;
    }
    return used;
}

bool isNumericText(const QString& text)
{
    const QString value = text.trimmed();
    // The empty check comes first, so a blank or whitespace-only text is never passed to the
    // number parse.
    if (value.isEmpty())
        return false;
    bool ok = false;
    value.toDouble(&ok);
    return ok;
}

std::optional<QDate> dayMonthYear(const QString& text)
{
    // The pattern is anchored, so surrounding text or spaces fail, and the day comes first:
    // "1/2/2024" is 1 February 2024.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // QDate rejects impossible days, so "31/02/2024" matches the pattern but returns nothing.
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<ValidationFailure> validate(const PresetReportRequest& request)
{
    using Check = ValidationFailure::Check;
    if (!request.definition)
        return std::nullopt; // nothing to check: the run reports the missing definition
    const PresetDefinition& d = *request.definition;
    const FilterBoxes& boxes = request.boxes;
    if (d.offersExtension) {
        // The empty check comes before the numeric one so the user sees which message applies.
        // Whitespace alone is not empty here and fails as non-numeric.
        if (boxes.extension.isEmpty())
            return ValidationFailure{Check::ExtensionEmpty, ExtensionEmptyMessage};
        if (!isNumericText(boxes.extension))
            return ValidationFailure{Check::ExtensionNotNumeric, ExtensionNotNumericMessage};
    }
    if (d.offersAccount) {
        if (boxes.account.isEmpty())
            return ValidationFailure{Check::AccountEmpty, AccountEmptyMessage};
        if (!isNumericText(boxes.account))
            return ValidationFailure{Check::AccountNotNumeric, AccountNotNumericMessage};
    }
    // The date check is the last one, so its result is returned whether or not it fails; the time
    // boxes are not checked.
    if (d.offersDate)
        return dateRangeFailure(boxes.startDate, boxes.endDate);
    return std::nullopt;
}

std::optional<ValidationFailure> dateRangeFailure(const QString& startDate, const QString& endDate)
{
    using Check = ValidationFailure::Check;
    const std::optional<QDate> start = dayMonthYear(startDate);
    // An empty box means no bound. dayMonthYear gives nothing for it, but only a non-empty text
    // that fails to parse is an error.
    if (!startDate.isEmpty() && !start)
        return ValidationFailure{Check::StartDateInvalid, InvalidDateMessage};
    const std::optional<QDate> end = dayMonthYear(endDate);
    if (!endDate.isEmpty() && !end)
        return ValidationFailure{Check::EndDateInvalid, InvalidDateMessage};
    // The comparison is strict, so a start and end on the same day pass.
    if (start && end && *end < *start)
        return ValidationFailure{Check::EndBeforeStart, EndBeforeStartMessage};
    return std::nullopt;
}

} // namespace Reports
