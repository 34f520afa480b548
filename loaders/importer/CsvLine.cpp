/*
 * Turns the bytes of an inbox file into classified lines. lines() splits the bytes into text
 * lines, and wholeLinesLength() gives the byte length of the complete lines of a file that is
 * still growing. read() then maps one line onto the fifteen call values by the column map, fills
 * each unmapped field with its default and shapes each field by its rule. A line that cannot give
 * a call becomes Rejected, with its values cleared and its split text kept for storage.
 */
#include "loaders/importer/CsvLine.h"

#include "loaders/CallRecord.h"
#include "platform/Ansi.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>

namespace Importer {

namespace {

// The value each field takes when the map gives it no column.
const QString& defaultValue(CsvColumns::Key key)
{
    static const QString defaults[CsvColumns::KeyCount] = {
        QStringLiteral("01/01/2000"), QStringLiteral("00:00"), QStringLiteral("00:00:00"),
        QStringLiteral("0000"), QStringLiteral("000"), QStringLiteral("00000000000"),
        QStringLiteral("00000000000"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("0"), QStringLiteral("0000"), QStringLiteral("001")};
    return defaults[key];
}

// Blanks removed at both ends (blanks only, not other white space).
QString trimBlanks(const QString& text)
{
    // Only the ASCII space is stripped, so tabs and other white space stay in the value.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// A date not written dd/mm/yyyy is read as yyyy-mm-dd.
QString dateValue(const QString& field)
{
    // A third character of '/' marks the dd/mm/yyyy form. Any other text is cut by position:
    // characters 9–10, then 6–7, then the first four, joined by slashes. A yyyy-mm-dd field
    // therefore becomes dd/mm/yyyy.
    if (field.size() >= 3 && field.at(2) == u'/')
        return trimBlanks(field);
    return trimBlanks(field.mid(8, 2) + u'/' + field.mid(5, 2) + u'/' + field.left(4));
}

QString ringsValue(const QString& field)
{
    // Short counts are padded to three digits, so "7" becomes "007" and "12" becomes "012". Text
    // that is already longer, or empty, is only trimmed.
    if (field.size() == 2)
        return trimBlanks(u'0' + field);
    if (field.size() == 1)
        return trimBlanks(QStringLiteral("00") + field);
    return trimBlanks(field);
}

// A number as a 16-bit integer, halves rounded to even; nothing when the text
// is not a number or lies outside the range.
std::optional<qint16> integer16(const QString& field)
{
    bool ok = false;
    const double number = trimBlanks(field).toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // std::nearbyint uses the current rounding mode, which by default rounds halves to even: "2.5"
    // gives 2 and "3.5" gives 4. "40000" lies outside the range and gives nothing.
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(rounded);
}

bool isFlag(CsvColumns::Key key)
{
    // This relies on the five flag keys lying next to each other in the enum, from Internal to
    // Forward.
    return key >= CsvColumns::Internal && key <= CsvColumns::Forward;
}

CsvLine rejected(CsvLine line, const QString& why)
{
    // splitText is left as it was, because tblbaddata stores that text. The values are cleared so
    // that no partial call survives.
    line.kind = CsvLine::Kind::Rejected;
    line.values.clear();
    line.why = why;
    return line;
}

} // namespace

CsvLine CsvLine::read(const QString& text, const CsvColumns& columns)
{
    CsvLine line;
    if (text.trimmed().isEmpty())
        return line;

    // splitText is set before any check, so every Rejected line carries it. For example, "a b,c"
    // becomes "a,b,c" and gives three fields.
    line.splitText = QString(text).replace(u' ', u',');
    const QStringList fields = line.splitText.split(u',');

    QString value[CsvColumns::KeyCount];
    for (int k = 0; k < CsvColumns::KeyCount; ++k) {
        const auto key = CsvColumns::Key(k);
        const int column = columns.column(key);
        // Columns are 1-based and 0 means "use the default". With three fields, a column of 4
        // rejects the line.
        if (column > fields.size()) {
            return rejected(line, QStringLiteral("no field %1 for %2 (the line has %3)").arg(column).arg(CsvColumns::keyNames().at(k)).arg(fields.size()));
        }
        value[k] = column == 0 ? defaultValue(key) : fields.at(column - 1);
    }

    using K = CsvColumns::Key;
    value[K::Date] = dateValue(value[K::Date]);
    value[K::Time] = trimBlanks(value[K::Time].left(5));
    value[K::Duration] = trimBlanks(value[K::Duration]);
    value[K::Extension] = trimBlanks(value[K::Extension].left(4));
    value[K::NumRings] = ringsValue(value[K::NumRings]);
    value[K::OrigNum] = trimBlanks(value[K::OrigNum]);
    if (value[K::OrigNum].isEmpty())
        value[K::OrigNum] = value[K::Extension];
    value[K::DestNum] = trimBlanks(value[K::DestNum]);
    // An empty Site field, such as one after a trailing comma, still gets its default.
    if (value[K::Site].isEmpty())
        value[K::Site] = defaultValue(K::Site);

    // This comparison runs after shaping, so it catches fields that were left unmapped as well as
    // fields written out with the default texts.
    if (value[K::Time] == defaultValue(K::Time) && value[K::Date] == defaultValue(K::Date)
        && value[K::Duration] == defaultValue(K::Duration))
        return rejected(line, QStringLiteral("the default date, time and duration carry no call"));

    line.kind = Kind::Call;
    for (int k = 0; k < CsvColumns::KeyCount; ++k) {
        const auto key = CsvColumns::Key(k);
        const QString& name = CsvColumns::keyNames().at(k);
        if (isFlag(key)) {
            const std::optional<qint16> flag = integer16(value[k]);
            if (!flag)
                return rejected(line, QStringLiteral("%1 \"%2\" is not a 16-bit number").arg(name, value[k]));
            line.values.append(int(*flag));
        } else {
            if (value[k].size() > Loaders::CallColumnWidth)
                return rejected(line, QStringLiteral("%1 is longer than %2 characters").arg(name).arg(Loaders::CallColumnWidth));
            line.values.append(value[k]);
        }
    }
    return line;
}

QStringList CsvLine::lines(const QByteArray& bytes)
{
    QStringList lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\0')
            continue;
        if (c != '\r' && c != '\n') {
            line.append(c);
            continue;
        }
        // A CR LF pair counts as one line end. Two line ends in a row yield an empty line, which
        // read() treats as Blank.
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        lines.append(Ansi::toUnicode(line));
        line.clear();
    }
    // A last line with no line end is kept, so "a\r\nb\rc" gives "a", "b" and "c".
    if (!line.isEmpty())
        lines.append(Ansi::toUnicode(line));
    return lines;
}

qsizetype CsvLine::wholeLinesLength(const QByteArray& bytes)
{
    // The scan goes backwards to the last CR or LF. For "ab\ncd" it returns 3, so the partial "cd"
    // is left for a later run.
    for (qsizetype i = bytes.size(); i > 0; --i) {
        if (bytes.at(i - 1) == '\n' || bytes.at(i - 1) == '\r')
            return i;
    }
    return 0;
}

} // namespace Importer
