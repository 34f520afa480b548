/*
 * Checks each of the ten texts of a call record against CallColumnWidth (the five flags are
 * integers); a 256-character Site fails.
 */
#include "loaders/CallRecord.h"

namespace Loaders {

bool fitsColumns(const CallRecord& record)
{
    for (const QString* text : {&record.Date, &record.Time, &record.Duration, &record.Extension,
                                &record.NumRings, &record.OrigNum, &record.DestNum, &record.Trunk,
                                &record.Account, &record.Site}) {
        if (text->size() > CallColumnWidth)
            return false;
    }
    return true;
}

} // namespace Loaders
