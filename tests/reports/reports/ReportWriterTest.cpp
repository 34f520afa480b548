#include "reports/reports/ReportFile.h"
#include "reports/reports/ReportWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// Row lines as the report file holds them: Windows-1252 bytes, HTML with
// every value escaped, CSV with fields quoted where they must be, for
// values that take the most bytes a character can take.
namespace {

struct RowCase {
    const char* what;
    bool csv;
    bool coloured;
    QString currency;
    ReportRow cells;
    QByteArray expected; // the file's bytes, each row's line ended by CR LF
    QString rowAlign = QStringLiteral("Center");
};

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += piece;
    return all;
}

std::vector<RowCase> rowCases()
{
    ReportRow mixed = {ReportCell::value("a&b<c>\"d\" \u00a3\u20ac \u260e \U0001F600"), ReportCell::blank(),
                       ReportCell::null(), ReportCell::yesNo(true), ReportCell::amount("1.50")};
    // Lone halves of a surrogate pair: each is a reference of its own.
    mixed << ReportCell::value(QString(QChar(0xD83D)) + "x" + QChar(0xDE00));
    ReportRow widest = {ReportCell::value(QString(300, QChar(0xFFFF))), ReportCell::value(QString(300, QChar('"'))),
                        ReportCell::amount(QString(200, QChar(0x260E)))};
    const QByteArray mixedHtml = "<TD align=\"Center\">a&amp;b&lt;c&gt;&quot;d&quot; \xa3\x80 &#9742; &#128512;</TD>"
                                 "<TD align=\"Center\">&nbsp;</TD><TD align=\"Center\"></TD>"
                                 "<TD align=\"Center\">Yes</TD><TD align=\"Center\">&#8377;1.50</TD>"
                                 "<TD align=\"Center\">&#55357;x&#56832;</TD></TR>\r\n";
    const QByteArray widestHtml = "<TD align=\"Center\">" + repeated("&#65535;", 300) + "</TD><TD align=\"Center\">"
        + repeated("&quot;", 300) + "</TD><TD align=\"Center\">&#8377;"
        + repeated("&#9742;", 200) + "</TD></TR>\r\n";
    return {
        {"plain HTML, every kind of cell", false, false, "\u20B9", mixed, "<TR align=\"Center\">" + mixedHtml},
        {"coloured HTML alternates the divide colour", false, true, "\u20B9", mixed,
         "<TR align=\"Center\">" + mixedHtml + "<TR align=\"Center\" bgcolor=\"#A2C45B\">" + mixedHtml},
        {"HTML of the widest characters", false, false, "\u20B9", widest, "<TR align=\"Center\">" + widestHtml},
        // A cell's opening longer than the pieces copied as a fixed block.
        {"HTML with a long alignment", false, false, "", {ReportCell::value("a"), ReportCell::blank()}, "<TR align=\"" + QByteArray(40, 'x') + "\"><TD align=\"" + QByteArray(40, 'x') + "\">a</TD><TD align=\"" + QByteArray(40, 'x') + "\">&nbsp;</TD></TR>\r\n", QString(40, QChar('x'))},
        {"CSV: quoted fields, '?' for a character without a byte", true, false, "\u00a3", {ReportCell::value("1,2\"3"), ReportCell::blank(), ReportCell::null(), ReportCell::value("\u260e\u00e9"), ReportCell::amount("2,50"), ReportCell::value("two\r\nlines")}, "\"1,2\"\"3\",,,?\xe9,\"\xa3"
                                                                                                                                                                                                                                                                    "2,50\",\"two\r\nlines\",\r\n"},
        {"CSV of the widest characters", true, false, "\u00a3", {ReportCell::value(QString(300, QChar('"')))}, "\"" + repeated("\"\"", 300) + "\",\r\n"},
    };
}

// Long values of plain ASCII with one character to escape or without a
// plain byte at each place of them (runs of plain characters are copied
// several at a time), against the same value escaped a character at a time.
TEST(ReportWriterRows, EachCharacterOfALongValueEscapedWhereverItStands)
{
    const QList<QPair<QChar, QByteArray>> odd = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {QChar(0x00E9), "\xe9"}, {QChar(0x20AC), "\x80"}, {QChar(0x260E), "&#9742;"}, {QChar(0x7F), "\x7f"}};
    const QString plain = QStringLiteral("0113 496 0000/Ab:z ~?@[`{");
    for (const auto& [c, escaped] : odd) {
        for (qsizetype at = 0; at <= plain.size(); ++at) {
            const QString value = plain.left(at) + c + plain.mid(at);
            SCOPED_TRACE(qPrintable(value));
            const QByteArray expected = "<TR align=\"Center\"><TD align=\"Center\">" + plain.left(at).toLatin1()
                + escaped + plain.mid(at).toLatin1() + "</TD></TR>";
            const std::unique_ptr<ReportWriter> writer = ReportWriter::create(false, ReportStyle(), QString());
            QByteArray line;
            writer->appendRow(line, {ReportCell::value(value)});
            EXPECT_EQ(line, expected);
        }
    }
}

TEST(ReportWriterRows, LinesAsTheFileHoldsThem)
{
    for (const RowCase& c : rowCases()) {
        SCOPED_TRACE(c.what);
        ReportStyle style;
        style.coloured = c.coloured;
        style.divideColour = "#A2C45B";
        style.rowAlign = c.rowAlign;
        const std::unique_ptr<ReportWriter> writer = ReportWriter::create(c.csv, style, c.currency);
        QTemporaryDir folder;
        ReportFile file;
        ASSERT_TRUE(file.create(folder.path(), "rows.tmp")) << qPrintable(file.error());
        const int rows = c.coloured ? 2 : 1;
        for (int row = 0; row < rows; ++row)
            file.writeRow(*writer, c.cells);
        EXPECT_EQ(file.position(), c.expected.size());
        ASSERT_TRUE(file.close());
        QFile written(file.path());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), c.expected);
    }
}

} // namespace
