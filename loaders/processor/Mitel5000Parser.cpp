// SMDR lines of a Mitel 5000: fixed-width fields from the left (call type,
// extension, trunk, a 28-character number area, start time, duration), each
// cut from the rest of the line with the blanks between them absorbed. The
// lines carry no date and no ring count.
#include "loaders/processor/ParserRegistry.h"

#include "platform/Ansi.h"
#include "shared/RawLine.h"

namespace Processor {

namespace {

using namespace LineRules;

// The longest part of a line that is read, and stored when rejected.
constexpr int PreparedLength = 250;
constexpr int NumberAreaLength = 28;

// The line as read: its first 250 characters without CRs, LFs and NULs.
QString prepared(const QString& line)
{
    return RawLine::withoutLineEnds(line.left(PreparedLength));
}

class Mitel5000Parser : public LineParser {
public:
    ParsedLine parse(const QString& line, const QDateTime& captured, const SiteSettings&) override
    {
        const QString text = prepared(line);
        const ParsedLine rejected = ParsedLine::rejected(text);
        if (trimBlanks(text).isEmpty())
            return ParsedLine::skipped();

        const QString callType = text.left(3);
        if (callType == QLatin1String("Sta") || callType == QLatin1String("TYP"))
            return rejected;
        const bool incoming = callType == QLatin1String("IN ");

        QString rest = trimBlanks(text.mid(3));
        const QString extension = rest.left(4);
        rest = trimBlanks(rest.mid(4));
        const QString trunk = rest.left(5);
        const QString remainder = trimBlanks(rest.mid(5));
        const QString numberArea = remainder.left(NumberAreaLength);
        const qsizetype blank = numberArea.indexOf(QLatin1Char(' '));
        // No blank ends the number, or nothing follows the number area.
        if (blank < 0 || remainder.size() <= NumberAreaLength)
            return rejected;
        rest = trimBlanks(remainder.mid(NumberAreaLength));
        const QString time = rest.left(5);
        const QString duration = trimBlanks(rest.mid(5)).left(8);

        ParsedCall fields;
        fields.Date = Ansi::shortDate(captured.date());
        fields.Time = withoutMarks(time);
        fields.Duration = withoutMarks(duration);
        fields.Extension = withoutMarks(extension);
        fields.DestNum = withoutMarks(numberArea.left(blank));
        if (!incoming)
            fields.OrigNum = fields.Extension;
        fields.Trunk = withoutMarks(trunk);

        ParsedLine parsed = ParsedLine::call(fields);
        // No ring count: the unanswered-call rule never applies, and an
        // incoming call has no calling station to fall back on.
        parsed.unansweredRule = false;
        parsed.origNumFallback = !incoming;
        return parsed;
    }
};

const bool registered = ParserRegistry::add(QStringLiteral("4"), [] { return std::make_unique<Mitel5000Parser>(); });

} // namespace

} // namespace Processor
