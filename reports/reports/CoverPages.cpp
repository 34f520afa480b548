/*
 * Builds the HTML of a report's optional cover and backing pages as lists of lines, then writes
 * each page that is switched on to its own file in the run folder. Both pages start with the same
 * head: a title with the escaped report name and a print style that shrinks table text. The
 * CoverSettings flags decide which parts a page shows, while the styling colours only the bars.
 * write() goes on after a failed page, so one failure never keeps the other page from being
 * written.
 */
#include "reports/reports/CoverPages.h"

#include "reports/reports/ReportFile.h"

namespace Reports {

namespace {

// The report name is escaped here, so markup in a name shows as text in the title.
QStringList headLines(const QString& reportName)
{
    return {QStringLiteral("<HTML><HEAD>"),
            QStringLiteral("<TITLE>Orvane Reports - ") + htmlEscaped(reportName) + QStringLiteral("</TITLE>"),
            QStringLiteral("<style type=\"text/css\" media=\"print\">"),
            QStringLiteral("TD{font-size:60%;}"),
            QStringLiteral("TH{font-size:70%;}"),
            QStringLiteral("</style>"),
            QStringLiteral("</HEAD><BODY>")};
}

// Pieces shared by both pages, so their heads and bars match.
const QString HeadTable = QStringLiteral("<TABLE width=\"100%\" border=\"0\" valign=\"middle\" cellpadding=\"5\">");
const QString EmptyHeadCell =
    QStringLiteral("<TD><font face=\"arial\" size=5></font><br><Font face=\"arial\" size=2></font></TD>");
const QString RightCellOpening = QStringLiteral("<TD align=\"right\"><font face=\"arial\" size=1>");
const QString BarTable = QStringLiteral("<TABLE width=\"100%\" border=\"0\" cellspacing=\"0\">");
const QString BodyTable = QStringLiteral("<TABLE width=\"100%\" border=\"0\" summary=\"\" cellspacing=\"0\">");

// For example, barCell("left", "navy") gives <TD align="left" bgcolor="navy">.
QString barCell(const QString& align, const QString& colour)
{
    return QStringLiteral("<TD align=\"%1\" bgcolor=\"%2\">").arg(align, colour);
}

} // namespace

std::optional<QStringList> CoverPages::coverLines(const CoverSettings& s, const ReportPage& page,
                                                  const ReportStyle& style)
{
    // Nothing, rather than an empty list, tells write() to make no file for this page.
    if (!CoverSettings::on(s.CCover))
        return std::nullopt;
    // The custom title replaces the report name only when CTitle is on; the chosen title is
    // escaped where the bar prints it.
    const QString coverTitle = CoverSettings::on(s.CTitle) ? s.CTitleText : page.reportName;
    // Escaped once and used by both the logo and the art image.
    const QString picture = htmlEscaped(page.picturePath);
    QStringList lines = headLines(page.reportName);
    lines << HeadTable << QStringLiteral("<TR>");
    // The logo is always drawn 210 wide and 57 high, whatever the picture's own size.
    if (CoverSettings::on(s.CLogo))
        lines << QStringLiteral("<TD><IMG SRC=\"") + picture + QStringLiteral("\" height=\"57\"width=\"210\"></TD>");
    lines << EmptyHeadCell << RightCellOpening << QStringLiteral("<b></b><br>") << QStringLiteral("<br>")
          << QStringLiteral("<br>") << QStringLiteral("<br>");
    // A date or time that is switched off leaves a <br> where it would stand.
    lines << (CoverSettings::on(s.CDate) ? QStringLiteral("Date: ") + page.date + QStringLiteral("<br>")
                                         : QStringLiteral("<br>"));
    lines << (CoverSettings::on(s.CTime) ? QStringLiteral("Time: ") + page.time + QStringLiteral("</font>")
                                         : QStringLiteral("<br>"));
    // Eleven line breaks come before the art row.
    lines << QStringLiteral("</TD>") << QStringLiteral("</TR>") << QStringLiteral("</TABLE>") << BarTable
          << QStringLiteral("<TR>") << barCell(QStringLiteral("left"), style.titleBarColour)
          << QStringLiteral("<font face=\"arial\" size=\"5\" color=\"white\">")
          << QStringLiteral("<b>") + htmlEscaped(coverTitle) + QStringLiteral("</b></font>") << QStringLiteral("</TD>")
          << barCell(QStringLiteral("right"), style.titleBarColour)
          << QStringLiteral("<Font face=\"arial\" size=\"2\" color=\"white\">") << QStringLiteral("</TD>")
          << QStringLiteral("</TR>") << QStringLiteral("</TABLE>") << QStringLiteral("<font face=\"arial\"><br>")
          << BodyTable << QStringLiteral("<b></B><BR>") << QStringLiteral("</TABLE>")
          << QStringLiteral("<TABLE WIDTH=\"100%\" border=\"0\" valign=\"middle\" cellpadding=\"5\">")
          << QStringLiteral("<TR>") << QStringLiteral("<br />").repeated(11);
    // The art shows the same picture as the logo, at its own size and centred.
    if (CoverSettings::on(s.CArt))
        lines << QStringLiteral("<TD Align=\"middle\"><IMG src=\"") + picture
                + QStringLiteral("\" align=\"middle\" /><br>")
              << QStringLiteral("</TD>");
    // 28 line breaks, then the closing bar in the total-bar colour.
    lines << QStringLiteral("</TR>") << QStringLiteral("</TABLE>") << QStringLiteral("<BR>")
          << QStringLiteral("<BR />").repeated(28) << BarTable
          << QStringLiteral("<TD bgcolor=\"") + style.totalBarColour + QStringLiteral("\">")
          << QStringLiteral("<FONT face=\"arial\" size=\"5\" color=\"white\">") << QStringLiteral("<BR />")
          << QStringLiteral("</TD>") << QStringLiteral("</TABLE>") << QStringLiteral("</FONT>")
          << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
    return lines;
}

std::optional<QStringList> CoverPages::backingLines(const CoverSettings& s, const ReportPage& page,
                                                    const ReportStyle& style)
{
    // BBacking alone decides whether the backing page exists; its other flags only change what it
    // shows.
    if (!CoverSettings::on(s.BBacking))
        return std::nullopt;
    QStringList lines = headLines(page.reportName);
    lines << HeadTable << QStringLiteral("<TR>") << EmptyHeadCell << RightCellOpening << QStringLiteral("<b></b><br>");
    // Five breaks in the right cell, where the cover puts its date and time.
    for (int i = 0; i < 5; ++i)
        lines << QStringLiteral("<br>");
    // With BNote off the bar keeps an empty bold tag in place of the heading; 31 breaks leave the
    // space below it blank.
    lines << QStringLiteral("</TD>") << QStringLiteral("</TR>") << QStringLiteral("</TABLE>") << BarTable
          << QStringLiteral("<TR>") << barCell(QStringLiteral("left"), style.titleBarColour)
          << QStringLiteral("<font face=\"arial\" size=\"5\" color=\"white\">")
          << (CoverSettings::on(s.BNote) ? QStringLiteral("<b>Notes:</b></font>") : QStringLiteral("<b></b></font>"))
          << QStringLiteral("</TD>") << barCell(QStringLiteral("right"), style.titleBarColour)
          << QStringLiteral("<Font face=\"arial\" size=\"2\" color=\"white\">") << QStringLiteral("</TD>")
          << QStringLiteral("</TR>") << QStringLiteral("</TABLE>") << QStringLiteral("<font face=\"arial\"><br>")
          << BodyTable << QStringLiteral("<br>").repeated(31);
    if (CoverSettings::on(s.BGen))
        lines << QStringLiteral("<b>Generated by Orvane Reports V") + page.version + QStringLiteral("</B><BR>");
    lines << QStringLiteral("</TABLE>") << QStringLiteral("</TD>") << QStringLiteral("</TABLE>")
          << QStringLiteral("</FONT>") << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
    return lines;
}

bool CoverPages::write(const QString& runFolder, const CoverSettings& settings, const ReportPage& page,
                       const ReportStyle& style, QString* error)
{
    // Cover first, then backing; each entry pairs a file name with its lines, or nothing.
    const std::pair<QString, std::optional<QStringList>> pages[] = {
        {CoverFile, coverLines(settings, page, style)},
        {BackingFile, backingLines(settings, page, style)},
    };
    bool ok = true;
    for (const auto& [name, lines] : pages) {
        if (!lines)
            continue;
        // A new file per page; lines are written only when it could be created, but close is
        // always called and decides whether the page counts as written.
        ReportFile file;
        if (file.create(runFolder, name))
            file.writeLines(*lines);
        // A failure replaces any earlier error, so when both pages fail the backing page's error
        // is the one reported.
        if (!file.close()) {
            ok = false;
            if (error)
                *error = file.error();
        }
    }
    // Also true when both pages are off and nothing was written.
    return ok;
}

} // namespace Reports
