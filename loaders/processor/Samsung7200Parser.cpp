// SMDR lines of a Samsung OfficeServ 7200: fields separated by blanks, cut
// from the left (station, a skipped field, month/day, start time, duration,
// call type, number), followed by a charge such as "0.00" that is not read.
#include "loaders/processor/ParserRegistry.h"

#include <optional>

namespace Processor {

namespace {

using namespace LineRules;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The working text as the line is cut from the left: each cut takes from the
// front and then removes the blanks at both ends. A cut of more characters
// than the text holds makes the line unreadable.
class Cutter {
public:
    explicit Cutter(const QString& text)
        : m_text(text) { }

    const QString& text() const { return m_text; }

    bool drop(int count)
    {
        if (count > m_text.size())
            return false;
        m_text = trimBlanks(m_text.mid(count));
        return true;
    }

    // The first `take` characters, then `count` characters dropped.
    std::optional<QString> cut(int take, int count)
    {
        const QString field = m_text.left(take);
        if (!drop(count))
            return std::nullopt;
        return field;
    }

private:
    QString m_text;
};

// The rejected text: the line cut just after its first "0.00", so the charge
// stays and what follows it goes.
QString rejectedText(const QString& line)
{
    const qsizetype charge = line.indexOf(QLatin1String("0.00"));
    return charge < 0 ? line : line.left(charge + 4);
}

bool hasShape(const QString& text, std::initializer_list<int> colons, int length)
{
    if (text.size() != length)
        return false;
    for (const int position : colons) {
        if (text.at(position - 1) != QLatin1Char(':'))
            return false;
    }
    return true;
}

class Samsung7200Parser : public LineParser {
public:
    ParsedLine parse(const QString& line, const QDateTime& captured, const SiteSettings& site) override
    {
        QString cleaned = withoutMarks(line);
        if (!cleaned.isEmpty() && !isDigit(cleaned.at(0)))
            cleaned.remove(0, 1);
        Cutter w(trimBlanks(cleaned));

        if (w.text().contains(QLatin1String("SMDR REPORT"), Qt::CaseInsensitive))
            return ParsedLine::skipped();

        ParsedCall fields;
        // Station: three characters get a "0" in front, four stand as they are.
        const qsizetype blank = w.text().indexOf(QLatin1Char(' '));
        if (blank < 0)
            return ParsedLine::rejected();
        if (blank == 3 || blank == 4) {
            fields.Extension = (blank == 3 ? QStringLiteral("0") : QString()) + w.text().left(blank);
            w.drop(int(blank));
        }

        const bool skipped = w.drop(3);
        const std::optional<QString> monthDay = skipped ? w.cut(5, 5) : std::nullopt;
        const std::optional<QString> time = monthDay ? w.cut(5, 8) : std::nullopt;
        const std::optional<QString> duration = time ? w.cut(8, 8) : std::nullopt;
        const std::optional<QString> callType = duration ? w.cut(2, 2) : std::nullopt;
        if (!callType)
            return ParsedLine::rejected();
        fields.Date = dateInCaptureYear(monthDay->left(2), mid1(*monthDay, 4, 2), captured);
        fields.Time = *time;
        fields.Duration = *duration;
        fields.Forward = callType->contains(QLatin1Char('F'));

        // The number runs to the next blank or to the end of the line; a text
        // of four characters or fewer, or one with a "." in its first four,
        // is the charge and no number.
        const QString rest = w.text();
        if (rest.size() > 4 && !rest.left(4).contains(QLatin1Char('.'))) {
            const qsizetype end = rest.indexOf(QLatin1Char(' '));
            fields.DestNum = end < 0 ? rest : rest.left(end);
        }
        fields.NumRings = QStringLiteral(" 000");

        // Unanswered, malformed or without a number: kept with the defaults
        // when lost calls are kept, otherwise rejected.
        const bool keep = !isUnanswered(fields)
            && (hasShape(fields.Time, {3}, 5) || hasShape(fields.Duration, {3, 6}, 8))
            && !(fields.DestNum.isEmpty() && fields.Dialled.isEmpty());
        if (!keep) {
            if (!site.lostCallsOn)
                return ParsedLine::rejected(rejectedText(line));
            fillUnansweredDefaults(fields);
        }
        ParsedLine parsed = ParsedLine::call(fields);
        parsed.unansweredRule = false;
        return parsed;
    }
};

const bool registered = ParserRegistry::add(QStringLiteral("2"), [] { return std::make_unique<Samsung7200Parser>(); });

} // namespace

} // namespace Processor
