#include "reports/reports/ReportWriter.h"

#include "platform/Ansi.h"

namespace Reports {

namespace {

const QChar Q = QLatin1Char('"');

QString quoted(const QString& value)
{
    return Q + value + Q;
}

QString totalLine(qint64 rows, const std::optional<QString>& totalCost, const QString& currency)
{
    QString line = QStringLiteral("Total Number Of Records: ") + QString::number(rows);
    if (totalCost)
        line += QStringLiteral("  |  Total Cost ") + currency + *totalCost;
    return line;
}

class HtmlWriter : public ReportWriter {
public:
    HtmlWriter(const ReportStyle& style, const QString& currency, bool custom = false)
        : m_style(style), m_currency(currency), m_custom(custom), m_align(quoted(style.rowAlign)),
          m_cellOpen(custom ? QStringLiteral("<TD>") : QStringLiteral("<TD align=") + m_align + QLatin1Char('>'))
    {
    }

    QStringList head(const ReportPage& page) const override
    {
        const QString name = htmlEscaped(page.reportName);
        const QString title = QStringLiteral("<TITLE>Orvane Reports - ") + name + QStringLiteral("</TITLE>");
        QStringList lines;
        if (m_custom)
            lines << QStringLiteral("<HTML>") << title << QStringLiteral("<BODY>");
        else
            lines << QStringLiteral("<HTML><HEAD>") << title
                  << QStringLiteral("<style type=\"text/css\" media=\"print\">") << QStringLiteral("TD{font-size:60%;}")
                  << QStringLiteral("TH{font-size:70%;}") << QStringLiteral("</style>")
                  << QStringLiteral("</HEAD><BODY>");
        lines << QStringLiteral("<TABLE width=\"100%\" border=\"0\" valign=\"middle\" cellpadding=\"5\">")
              << QStringLiteral("<TR>");
        if (m_style.coloured) {
            lines << QStringLiteral("<TD><IMG SRC=") + quoted(htmlEscaped(page.picturePath))
                         + QStringLiteral(" height=\"57\"width=\"210\"></TD>")
                  << QStringLiteral("<TD><font face=\"arial\" size=5></font><br><Font face=\"arial\" size=2></font></TD>");
        } else {
            lines << QStringLiteral("<TD><IMG SRC=") + quoted(htmlEscaped(page.logoPath))
                         + QStringLiteral(" height=\"82\"width=\"130\"></TD>")
                  << QStringLiteral("<TD><font face=\"arial\" size=5><B>") + name
                         + QStringLiteral("</B></font><br><hr/><Font face=\"arial\" size=2>Generated On: ") + page.date
                         + QStringLiteral(" At ") + page.time + QStringLiteral("<br>Created By Orvane Reports V")
                         + page.version + QStringLiteral("&nbsp;&nbsp;</font></TD>");
        }
        lines << QStringLiteral("<TD align=\"right\"><font face=\"arial\" size=1>");
        if (page.site) {
            lines << QStringLiteral("<b>") + htmlEscaped(page.site->Name) + QStringLiteral("</b><br>")
                  << htmlEscaped(page.site->Addy1) + QStringLiteral("<br>")
                  << htmlEscaped(page.site->Addy2) + QStringLiteral("<br>")
                  << htmlEscaped(page.site->Addy3) + QStringLiteral("<br>")
                  << htmlEscaped(page.site->Addy4) + QStringLiteral("<br>")
                  << htmlEscaped(page.site->Postcode) + QStringLiteral("<br>");
        }
        lines << QStringLiteral("</TD>") << QStringLiteral("</TR>") << QStringLiteral("</TABLE>");
        if (m_style.coloured) {
            const QString bar = quoted(m_style.titleBarColour);
            lines << QStringLiteral("<TABLE width=\"100%\" border=\"0\" cellspacing=\"0\">")
                  << QStringLiteral("<TR>")
                  << QStringLiteral("<TD align=\"left\" bgcolor=") + bar + QStringLiteral(">")
                  << QStringLiteral("<font face=\"arial\" size=\"5\" color=\"white\">")
                  << QStringLiteral("<b>") + name + QStringLiteral("</b></font>")
                  << QStringLiteral("</TD>")
                  << QStringLiteral("<TD align=\"right\" bgcolor=") + bar + QStringLiteral(">")
                  << QStringLiteral("<Font face=\"arial\" size=\"2\" color=\"white\">")
                  << QStringLiteral("Date: ") + page.date + QStringLiteral("<br>")
                  << QStringLiteral("Time: ") + page.time + QStringLiteral("</font>")
                  << QStringLiteral("</TD>")
                  << QStringLiteral("</TR>")
                  << QStringLiteral("</TABLE>")
                  << QStringLiteral("<font face=\"arial\"><br>");
        } else {
            lines << QStringLiteral("<HR size=2 noshade=true color=\"black\"><font face=\"arial\"><br>");
        }
        return lines;
    }

    QStringList title(const QString& title, const QString& qualifier) const override
    {
        return {QStringLiteral("<b>") + htmlEscaped(title) + QLatin1Char(' ') + htmlEscaped(qualifier)
                + QStringLiteral("</B><BR><BR>")};
    }

    QStringList header(const QStringList& labels) const override
    {
        const QString table = m_style.coloured
                                  ? QStringLiteral("<TABLE width=\"100%\" border=\"0\" summary=\"\" cellspacing=\"0\">")
                                  : QStringLiteral("<TABLE width=\"100%\" border=\"1\" summary=\"\" cellspacing=\"1\">");
        QString line = QStringLiteral("<TR align=\"center\">");
        for (const QString& label : labels) {
            if (m_style.coloured)
                line += QStringLiteral("<TH bgcolor=") + quoted(m_style.headerColour)
                        + QStringLiteral("><font color=\"white\">") + label + QStringLiteral("</FONT></TH>");
            else
                line += QStringLiteral("<TH>") + label + QStringLiteral("</TH>");
        }
        return {table, line + QStringLiteral("</TR>")};
    }

    QString row(const ReportRow& cells) override
    {
        QString line;
        line.reserve(64 + cells.size() * 40);
        line += QStringLiteral("<TR align=") + m_align;
        if (m_style.coloured && m_alternate)
            line += QStringLiteral(" bgcolor=") + quoted(m_style.divideColour);
        line += QLatin1Char('>');
        if (m_style.coloured)
            m_alternate = !m_alternate;
        for (const ReportCell& cell : cells) {
            line += m_cellOpen;
            switch (cell.kind) {
            case ReportCell::Kind::Blank:
                line += QStringLiteral("&nbsp;");
                break;
            case ReportCell::Kind::Amount:
                line += htmlEscaped(m_currency + cell.text);
                break;
            default:
                line += htmlEscaped(cell.text);
            }
            line += QStringLiteral("</TD>");
        }
        return line + QStringLiteral("</TR>");
    }

    QString repeatHeader(const QStringList& labels) const override
    {
        if (!m_style.coloured)
            return {};
        QString line = QStringLiteral("<TR align=\"center\" bgcolor=") + quoted(m_style.headerColour) + QLatin1Char('>');
        for (const QString& label : labels)
            line += QStringLiteral("<TD><font color=\"white\"><B>") + label + QStringLiteral("</B></FONT></TD>");
        return line + QStringLiteral("</TR>");
    }

    QStringList footer(qint64 rows, const std::optional<QString>& totalCost) const override
    {
        const QString total = htmlEscaped(totalLine(rows, totalCost, m_currency));
        QStringList lines = {QStringLiteral("</TABLE>"), QStringLiteral("<BR>")};
        if (m_style.coloured) {
            lines << QStringLiteral("<TABLE width=\"100%\" border=\"0\" cellspacing=\"0\">")
                  << QStringLiteral("<TR>")
                  << QStringLiteral("<TD bgcolor=") + quoted(m_style.totalBarColour) + QLatin1Char('>')
                  << QStringLiteral("<FONT face=\"arial\" color=\"white\">")
                  << QStringLiteral("<B>") + total + QStringLiteral("</B></font>")
                  << QStringLiteral("</TD>")
                  << QStringLiteral("</TR>")
                  << QStringLiteral("</TABLE>");
        } else {
            lines << QStringLiteral("<B>") + total + QStringLiteral("</B>");
        }
        if (!m_custom)
            lines << QString();   // the place of a chart
        lines << QStringLiteral("</FONT>") << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
        return lines;
    }

private:
    ReportStyle m_style;
    QString m_currency;
    bool m_custom = false;
    QString m_align;      // the rows' quoted alignment
    QString m_cellOpen;   // "<TD ...>" of every cell
    bool m_alternate = false;
};

class CsvWriter : public ReportWriter {
public:
    explicit CsvWriter(const QString& currency) : m_currency(currency) {}

    QStringList head(const ReportPage& page) const override
    {
        return {csvField(QStringLiteral("Orvane Reports - ") + page.reportName),
                csvField(QStringLiteral("Generated On:") + page.date + QStringLiteral(" At ") + page.time),
                csvField(QStringLiteral("Created By Orvane Reports V") + page.version), QString()};
    }

    QStringList title(const QString& title, const QString& qualifier) const override
    {
        return {csvField(title + QLatin1Char(' ') + qualifier)};
    }

    QStringList header(const QStringList& labels) const override
    {
        QString line;
        for (const QString& label : labels)
            line += csvField(label) + QLatin1Char(',');
        return {line};
    }

    QString row(const ReportRow& cells) override
    {
        QString line;
        line.reserve(cells.size() * 16);
        for (const ReportCell& cell : cells) {
            switch (cell.kind) {
            case ReportCell::Kind::Blank:
            case ReportCell::Kind::Null:
                break;
            case ReportCell::Kind::Amount:
                line += csvField(m_currency + cell.text);
                break;
            default:
                line += csvField(cell.text);
            }
            line += QLatin1Char(',');
        }
        return line;
    }

    int firstPageRows() const override { return 0; }
    int pageRows() const override { return 0; }
    QString repeatHeader(const QStringList&) const override { return {}; }

    QStringList footer(qint64 rows, const std::optional<QString>& totalCost) const override
    {
        return {QString(), csvField(totalLine(rows, totalCost, m_currency))};
    }

private:
    QString m_currency;
};

} // namespace

std::unique_ptr<ReportWriter> ReportWriter::create(bool csv, const ReportStyle& style, const QString& currency)
{
    if (csv)
        return std::make_unique<CsvWriter>(currency);
    return std::make_unique<HtmlWriter>(style, currency);
}

std::unique_ptr<ReportWriter> ReportWriter::createCustom(bool csv)
{
    if (csv)
        return std::make_unique<CsvWriter>(QString());
    ReportStyle style;
    style.rowAlign = QStringLiteral("center");
    return std::make_unique<HtmlWriter>(style, QString(), true);
}

QString htmlEscaped(const QString& text)
{
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || (c.unicode() >= 0x80 && Ansi::code(c) < 0))
            break;
    }
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (Ansi::code(c) >= 0)
            out += c;
        else {
            char32_t point = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                point = QChar::surrogateToUcs4(c, text.at(++i));
            out += QStringLiteral("&#%1;").arg(quint32(point));
        }
    }
    return out;
}

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString inner = text;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return Q + inner + Q;
}

} // namespace Reports
