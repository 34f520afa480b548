#include "reports/reports/ReportWriter.h"

#include "platform/Ansi.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Reports {

namespace {

const QChar Q = QLatin1Char('"');

// The most bytes one UTF-16 character takes as HTML ("&#65535;"; a
// surrogate pair's reference takes less for each of its two) and in a CSV
// field (a quote doubled).
constexpr qsizetype MostHtmlBytes = 8;
constexpr qsizetype MostCsvBytes = 2;

// Whether a character stands in HTML as its own Windows-1252 byte.
bool plainInHtml(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u != u'&' && u != u'<' && u != u'>' && u != u'"';
    return Ansi::code(c) >= 0;
}

// Whether an ASCII character stands in HTML as itself: all but '"', '&',
// '<' and '>', which are below 64.
constexpr quint64 EscapedBelow64 = (1ULL << '"') | (1ULL << '&') | (1ULL << '<') | (1ULL << '>');

bool plainAscii(char16_t u)
{
    return u >= 64 ? u < 0x80 : ((EscapedBelow64 >> u) & 1) == 0;
}

// Copies the run of plain ASCII characters at from as their bytes to *to;
// where the run ends (at end, or at a character to look at).
const char16_t* copyPlainHtml(const char16_t* from, const char16_t* end, char** to)
{
    char* at = *to;
#ifdef __SSE2__
    const __m128i notAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i ampersand = _mm_set1_epi16('&');
    const __m128i less = _mm_set1_epi16('<');
    const __m128i greater = _mm_set1_epi16('>');
    while (end - from >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, notAscii), _mm_setzero_si128());
        const __m128i escaped = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, ampersand)),
                                             _mm_or_si128(_mm_cmpeq_epi16(units, less), _mm_cmpeq_epi16(units, greater)));
        if (_mm_movemask_epi8(_mm_andnot_si128(escaped, ascii)) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(units, units));
        at += 8;
        from += 8;
    }
#endif
    while (from < end && plainAscii(*from))
        *at++ = char(*from++);
    *to = at;
    return from;
}

bool needsCsvQuotes(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c == u',' || c == u'"' || c == u'\r' || c == u'\n'; });
}

// A piece of markup written into every cell of a row, kept as a block of a
// fixed size as well: a copy of a size known when compiling is a few moves
// inlined, where the C library's copy of a size known only when running costs
// a call, and on processors with wide vector units far more than the copy
// itself when it follows the vector code that writes the cell's text.
struct ShortBytes {
    static constexpr qsizetype Room = 32;
    QByteArray whole;
    char block[Room] = {};
    qsizetype size = 0;

    explicit ShortBytes(const QByteArray& bytes)
        : whole(bytes), size(bytes.size())
    {
        std::memcpy(block, bytes.constData(), size_t(std::min(size, Room)));
    }
};

// A line's Windows-1252 bytes written at the end of a byte array through a
// pointer, into room made once for the most they can take; the array keeps
// what was written when the writer goes. Each row of a long report is one
// such line, so its pieces cost no more than their bytes.
class LineBytes {
public:
    LineBytes(QByteArray& out, qsizetype most)
        : m_out(out)
    {
        const qsizetype start = out.size();
        out.resize(start + most);
        m_at = out.data() + start;
    }
    ~LineBytes() { m_out.resize(m_at - m_out.constData()); }
    LineBytes(const LineBytes&) = delete;
    LineBytes& operator=(const LineBytes&) = delete;

    void add(char c) { *m_at++ = c; }
    // A short piece, copied as its whole block (see ShortBytes): the room
    // made for the line holds ShortBytes::Room more bytes than it needs.
    void add(const ShortBytes& piece)
    {
        if (piece.size > ShortBytes::Room)
            return add(QByteArrayView(piece.whole));
        std::memcpy(m_at, piece.block, ShortBytes::Room);
        m_at += piece.size;
    }
    void add(QByteArrayView bytes)
    {
        std::memcpy(m_at, bytes.data(), size_t(bytes.size()));
        m_at += bytes.size();
    }
    // At most MostHtmlBytes a character. The loops write through a local
    // pointer: a store through the member one could change the member
    // itself, so each character would read it again. Most text is ASCII
    // without a character HTML escapes: such runs are copied eight
    // characters at a time where the processor allows, one at a time
    // otherwise, and only the characters after them are looked at one by one.
    void addHtml(QStringView text)
    {
        char* at = m_at;
        const auto put = [&at](const char* bytes, size_t count) {
            std::memcpy(at, bytes, count);
            at += count;
        };
        const char16_t* from = text.utf16();
        const char16_t* const end = from + text.size();
        while (from < end) {
            from = copyPlainHtml(from, end, &at);
            if (from == end)
                break;
            const QChar c(*from++);
            switch (c.unicode()) {
            case u'&': put("&amp;", 5); continue;
            case u'<': put("&lt;", 4); continue;
            case u'>': put("&gt;", 4); continue;
            case u'"': put("&quot;", 6); continue;
            default: break;
            }
            if (const int code = Ansi::code(c); code >= 0) {
                *at++ = char(code);
                continue;
            }
            char32_t point = c.unicode();
            if (c.isHighSurrogate() && from < end && QChar(*from).isLowSurrogate())
                point = QChar::surrogateToUcs4(c, QChar(*from++));
            put("&#", 2);
            const QByteArray digits = QByteArray::number(quint32(point));
            put(digits.constData(), size_t(digits.size()));
            *at++ = ';';
        }
        m_at = at;
    }
    // At most MostCsvBytes a character, and two quotes.
    void addCsv(QStringView text)
    {
        const bool quotes = needsCsvQuotes(text);
        char* at = m_at;
        if (quotes)
            *at++ = '"';
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x80) {
                *at++ = char(u);
                if (u == u'"')
                    *at++ = '"';
            } else {
                const int code = Ansi::code(c);
                *at++ = char(code < 0 ? '?' : code);
            }
        }
        if (quotes)
            *at++ = '"';
        m_at = at;
    }

private:
    QByteArray& m_out;
    char* m_at = nullptr;
};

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

// The currency symbol and an amount as one text (a character may span the
// two), made in memory kept from row to row.
class AmountText {
public:
    explicit AmountText(const QString& currency)
        : m_currency(currency) { }
    QStringView operator()(const QString& amount)
    {
        m_text.resize(0); // keeps its memory
        m_text.append(m_currency).append(amount);
        return m_text;
    }

private:
    QString m_currency;
    QString m_text;
};

class HtmlWriter : public ReportWriter {
public:
    HtmlWriter(const ReportStyle& style, const QString& currency, bool custom = false)
        : m_style(style), m_currency(currency), m_custom(custom), m_amount(currency)
    {
        const QString align = quoted(style.rowAlign);
        m_rowOpen = Ansi::fromUnicode(QStringLiteral("<TR align=") + align + QLatin1Char('>'));
        m_dividedRowOpen = Ansi::fromUnicode(QStringLiteral("<TR align=") + align + QStringLiteral(" bgcolor=")
                                             + quoted(style.divideColour) + QLatin1Char('>'));
        m_cellOpen = ShortBytes(
            Ansi::fromUnicode(custom ? QStringLiteral("<TD>") : QStringLiteral("<TD align=") + align + QLatin1Char('>')));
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

    void appendRow(QByteArray& line, const ReportRow& cells) override
    {
        const QByteArray& open = m_style.coloured && m_alternate ? m_dividedRowOpen : m_rowOpen;
        if (m_style.coloured)
            m_alternate = !m_alternate;
        qsizetype most = open.size() + 5 + ShortBytes::Room;
        for (const ReportCell& cell : cells)
            most += m_cellOpen.size + 11 + (cell.text.size() + m_currency.size()) * MostHtmlBytes; // "&nbsp;</TD>"
        LineBytes bytes(line, most);
        bytes.add(open);
        for (const ReportCell& cell : cells) {
            bytes.add(m_cellOpen);
            switch (cell.kind) {
            case ReportCell::Kind::Blank:
                bytes.add("&nbsp;");
                break;
            case ReportCell::Kind::Amount:
                bytes.addHtml(m_amount(cell.text));
                break;
            case ReportCell::Kind::Value:
            case ReportCell::Kind::Null:
            case ReportCell::Kind::YesNo:
                bytes.addHtml(cell.text);
                break;
            }
            bytes.add("</TD>");
        }
        bytes.add("</TR>");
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
            lines << QString(); // the place of a chart
        lines << QStringLiteral("</FONT>") << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
        return lines;
    }

private:
    ReportStyle m_style;
    QString m_currency;
    bool m_custom = false;
    // The openings of a row, of a row in the divide colour and of a cell,
    // as the file's bytes.
    QByteArray m_rowOpen;
    QByteArray m_dividedRowOpen;
    ShortBytes m_cellOpen{QByteArray()};
    bool m_alternate = false;
    AmountText m_amount;
};

class CsvWriter : public ReportWriter {
public:
    explicit CsvWriter(const QString& currency)
        : m_currency(currency), m_amount(currency) { }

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

    void appendRow(QByteArray& line, const ReportRow& cells) override
    {
        qsizetype most = 0;
        for (const ReportCell& cell : cells)
            most += 3 + (cell.text.size() + m_currency.size()) * MostCsvBytes;
        LineBytes bytes(line, most);
        for (const ReportCell& cell : cells) {
            switch (cell.kind) {
            case ReportCell::Kind::Blank:
            case ReportCell::Kind::Null:
                break;
            case ReportCell::Kind::Amount:
                bytes.addCsv(m_amount(cell.text));
                break;
            case ReportCell::Kind::Value:
            case ReportCell::Kind::YesNo:
                bytes.addCsv(cell.text);
                break;
            }
            bytes.add(',');
        }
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
    AmountText m_amount;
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

QString ReportWriter::row(const ReportRow& cells)
{
    QByteArray line;
    appendRow(line, cells);
    return Ansi::toUnicode(line);
}

QString htmlEscaped(const QString& text)
{
    if (std::all_of(text.begin(), text.end(), plainInHtml))
        return text;
    QByteArray bytes;
    LineBytes(bytes, text.size() * MostHtmlBytes).addHtml(text);
    return Ansi::toUnicode(bytes); // every character of it has its byte
}

QString csvField(const QString& text)
{
    if (!needsCsvQuotes(text))
        return text;
    QString inner = text;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return Q + inner + Q;
}

} // namespace Reports
