// SMDR lines of a Mitel 3300: fixed positions at the front (date, time,
// duration, extension), then a ring field and either a trunk call or a
// station call cut by blanks.
#include "loaders/processor/ParserRegistry.h"

namespace Processor {

namespace {

using namespace LineRules;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

void setFlag(ParsedCall& fields, QChar letter)
{
    switch (letter.unicode()) {
    case 'A': fields.Supervision = true; break;
    case 'E': fields.Error = true; break;
    case 'I': fields.Internal = true; break;
    case 'S': fields.Speedcall = true; break;
    case 'F': fields.Forward = true; break;
    default: break;
    }
}

class Mitel3300Parser : public LineParser {
public:
    ParsedLine parse(const QString& line, const QDateTime& captured, const SiteSettings&) override
    {
        QString w = withoutMarks(line);
        // A lead character that is not a digit (a sign the PBX puts first) is dropped.
        if (!w.isEmpty() && !isDigit(w.at(0)))
            w.remove(0, 1);

        ParsedCall fields;
        const QString monthDay = mid1(w, 1, 5);
        fields.Date = dateInCaptureYear(monthDay.left(2), monthDay.right(2), captured);
        fields.Time = mid1(w, 7, 5);
        fields.Duration = mid1(w, 14, 8);
        if (trimBlanks(fields.Duration).isEmpty())
            fields.Duration = QStringLiteral("00:00:00");
        fields.Extension = mid1(w, 23, 4);

        QString rest = mid1(w, 28);
        fields.NumRings = rest.left(4);
        if (fields.NumRings == QLatin1String(" ***"))
            return ParsedLine::rejected();
        if (trimBlanks(fields.NumRings).isEmpty()) {
            fields.NumRings = QStringLiteral(" 000");
            rest = mid1(rest, 2);
        } else {
            rest = mid1(rest, 6);
        }
        rest = trimBlanks(rest);

        if (rest.startsWith(QLatin1Char('T')))
            return trunkCall(fields, rest);
        return stationCall(fields, rest);
    }

private:
    // "T" and the trunk, the caller's number, the destination. Trunk calls are
    // kept whatever their duration: the unanswered-call rule does not apply.
    static ParsedLine trunkCall(ParsedCall& fields, QString rest)
    {
        fields.Trunk = rest.left(4);
        fields.OrigNum = mid1(rest, 2, 11);
        rest = mid1(rest, int(fields.OrigNum.size()) + 2);
        fields.DestNum = rest.left(5);
        ParsedLine parsed = ParsedLine::call(fields);
        parsed.unansweredRule = false;
        return parsed;
    }

    // The dialled digits, the destination, two flag letters and an account code.
    static ParsedLine stationCall(ParsedCall& fields, QString rest)
    {
        qsizetype blank = rest.indexOf(QLatin1Char(' '));
        fields.Dialled = blank < 0 ? rest : rest.left(blank);
        rest = blank < 0 ? QString() : rest.mid(blank + 1);

        blank = rest.indexOf(QLatin1Char(' '));
        // The destination runs to the character after its first blank; the
        // blanks at both ends go when the column is written.
        fields.DestNum = blank < 0 ? rest : rest.left(blank + 2);
        if (rest.isEmpty())
            return ParsedLine::rejected();

        rest = mid1(rest, int(fields.DestNum.size()));
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
        for (int i = 0; i < 2 && i < rest.size(); ++i)
            setFlag(fields, rest.at(i));

        rest = trimBlanks(mid1(rest, 7));
        if (!rest.isEmpty() && isDigit(rest.at(0)))
            fields.Account = rest.left(4);
        else if (rest.size() == 4)
            fields.Account = rest;
        return ParsedLine::call(fields);
    }
};

const bool registered = ParserRegistry::add(QStringLiteral("1"), [] { return std::make_unique<Mitel3300Parser>(); });

} // namespace

} // namespace Processor
