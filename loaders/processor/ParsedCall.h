#pragma once

#include "loaders/CallRecord.h"

#include <QString>

namespace Processor {

// The working fields a PBX line is cut into: ten texts and five flags. The
// frame turns them into a tblphonedata row (toCallRecord).
struct ParsedCall : Loaders::CallTexts {
    QString Dialled; // the digits a station dialled; stands in for an empty DestNum
    QString Trunk;
    QString Account;
    bool Internal = false;
    bool Error = false;
    bool Supervision = false;
    bool Speedcall = false;
    bool Forward = false;
};

// The row the working fields give, by the column rules: NumRings, OrigNum and
// DestNum lose their blanks at both ends; an empty OrigNum repeats the
// Extension field (unless origNumFallback is false); an empty DestNum takes
// the Dialled field; an empty Trunk is "0"; Site is the raw row's SiteID.
Loaders::CallRecord toCallRecord(const ParsedCall& fields, const QString& site, bool origNumFallback = true);

} // namespace Processor
