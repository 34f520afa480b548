#pragma once

#include "shared/CallFieldNames.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Loaders {

// The first seven texts of a call, in the order of tblphonedata's columns:
// what a parser cuts from a line and what a stored row begins with.
struct CallTexts {
    QString Date;
    QString Time;
    QString Duration;
    QString Extension;
    QString NumRings;
    QString OrigNum;
    QString DestNum;

    bool operator==(const CallTexts&) const = default;
};

// One tblphonedata row as it is stored: texts in the fixed forms of the table
// (dd/mm/yyyy, hh:mm, hh:mm:ss, "000" rings, "0" for no trunk) and the five
// flags as 16-bit integers (1 or 0 from the parsers; the importer stores the
// number its file gives).
struct CallRecord : CallTexts {
    qint16 Internal = 0;
    qint16 Error = 0;
    qint16 Supervision = 0;
    qint16 Speedcall = 0;
    qint16 Forward = 0;
    QString Trunk;
    QString Account;
    QString Site;

    bool operator==(const CallRecord&) const = default;
};

// The widest text a tblphonedata column holds.
inline constexpr int CallColumnWidth = 255;

// True when every text of the row fits its column, so storing it cannot fail
// on a line that is merely too long.
bool fitsColumns(const CallRecord& record);

} // namespace Loaders
