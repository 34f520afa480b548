// SMDR lines of an Avaya V7: fields separated by commas or blanks, read by
// their place in the line (date, start time, duration, rings, caller, called
// number, account, internal flag and the device that made the call).
#include "loaders/processor/ParserRegistry.h"

namespace Processor {

namespace {

using namespace LineRules;

// The parts the line must have: the device is the last one read.
constexpr int DevicePart = 12;

class AvayaV7Parser : public LineParser {
public:
    ParsedLine parse(const QString& line, const QDateTime&, const SiteSettings&) override
    {
        // Every blank separates like a comma, and two separators in a row
        // give an empty part.
        QString working = line;
        working.replace(QLatin1Char(' '), QLatin1Char(','));
        const QStringList parts = withoutMarks(working).split(QLatin1Char(','));
        if (parts.size() <= DevicePart || parts.at(DevicePart).isEmpty())
            return ParsedLine::rejected();

        ParsedCall fields;
        const QString& date = parts.at(0);
        // dd/mm/yyyy stands; yyyy/mm/dd is turned round.
        fields.Date = mid1(date, 3, 1) == QLatin1String("/")
            ? date
            : mid1(date, 9, 2) + QLatin1Char('/') + mid1(date, 6, 2) + QLatin1Char('/') + mid1(date, 1, 4);
        fields.Time = parts.at(1).left(5);
        fields.Duration = parts.at(2);
        const QString& rings = parts.at(3);
        fields.NumRings = rings.isEmpty() ? rings : rings.rightJustified(3, QLatin1Char('0'));
        // A caller such as 201@10.0.0.1: the number is what stands before the "@".
        fields.OrigNum = parts.at(4).section(QLatin1Char('@'), 0, 0);
        fields.DestNum = parts.at(6);
        fields.Account = parts.at(8);
        fields.Internal = parts.at(9) == QLatin1String("1");

        // The device: a kind character and its number; "L" is a trunk.
        const QString& device = parts.at(DevicePart);
        fields.Extension = device.mid(1);
        if (device.at(0) == QLatin1Char('L'))
            fields.Trunk = fields.Extension;
        return ParsedLine::call(fields);
    }
};

const bool registered = ParserRegistry::add(QStringLiteral("3"), [] { return std::make_unique<AvayaV7Parser>(); });

} // namespace

} // namespace Processor
