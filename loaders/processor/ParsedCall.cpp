/*
 * Copies a ParsedCall's working fields into a CallRecord column by column: it trims some texts,
 * fills empty ones from other fields and turns the five flags into 1 or 0.
 */
#include "loaders/processor/ParsedCall.h"

#include "loaders/processor/LineParser.h"

namespace Processor {

Loaders::CallRecord toCallRecord(const ParsedCall& fields, const QString& site, bool origNumFallback)
{
    using LineRules::trimBlanks;
    Loaders::CallRecord record;
    record.Date = fields.Date;
    record.Time = fields.Time;
    record.Duration = fields.Duration;
    record.Extension = fields.Extension;
    record.NumRings = trimBlanks(fields.NumRings);
    record.OrigNum = trimBlanks(fields.OrigNum);
    // The fallback copies Extension as it stands, untrimmed. It is checked after trimming, so an
    // OrigNum of only blanks takes it too.
    if (record.OrigNum.isEmpty() && origNumFallback)
        record.OrigNum = fields.Extension;
    record.DestNum = trimBlanks(fields.DestNum);
    if (record.DestNum.isEmpty())
        record.DestNum = trimBlanks(fields.Dialled);
    record.Internal = fields.Internal ? 1 : 0;
    record.Error = fields.Error ? 1 : 0;
    record.Supervision = fields.Supervision ? 1 : 0;
    record.Speedcall = fields.Speedcall ? 1 : 0;
    record.Forward = fields.Forward ? 1 : 0;
    record.Trunk = fields.Trunk.isEmpty() ? QStringLiteral("0") : fields.Trunk;
    record.Account = fields.Account;
    record.Site = site;
    return record;
}

} // namespace Processor
