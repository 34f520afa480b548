#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace Collector {

class CdrKeptRows;
class RawStore;
struct SiteLink;

// The call records of a site whose PBX keeps them in a cdr table of its own
// MySQL database (ExternalCdrSystems: Asterisk or FreePBX) instead of
// sending SMDR text. A poll turns every cdr row into one raw line of the site and
// deletes the row, so the table is emptied at every poll.
namespace CdrPoll {

// True for the 3PTDatabase codes whose layout a line can be built in.
bool hasLayout(const QString& layout);

// A value as a line carries it: a date and time as "dd/MM/yyyy HH:mm:ss",
// numbers in plain decimal, NULL as empty text.
QString valueText(const QVariant& value);

// The line of one cdr row in a layout; column(name) gives a column's text,
// or nothing when the row has no such column. Empty for a layout without one.
//   Asterisk: a blank, then calldate, duration, src, dst, accountcode,
//   dcontext, clid and billsec, each padded with blanks to its width (a
//   longer value is kept whole) and followed by a blank.
//   FreePBX: a blank, then start, duration (under three characters led by
//   "00:00:"), src, the value of a column named "000" when the row has one,
//   src again and dst, with no separators.
using ColumnText = std::function<std::optional<QString>(const QString& column)>;
QString line(const QString& layout, const ColumnText& column);

struct Result {
    int copied = 0; // cdr rows stored
    QString error;  // why the poll stopped early; empty when it did not
    bool ok() const { return error.isEmpty(); }
};

// Copies the cdr rows of the site's external database, one at a time, in
// the order the table returns them: each line is stored as a raw row with
// the site's number, and only then its cdr row (matched by the server's own
// value of every column, one row) is deleted. A row whose raw row cannot be
// stored stays in cdr for a later poll, and so do all after it. A stored row
// that cannot be deleted is reported and marked in kept, so that it is not
// copied again, after a new start of the collector either; a pass that reads
// the whole table drops the marks of rows no longer in it. A site without a
// layout is left alone. The error text never holds the external password.
Result poll(const SiteLink& site, RawStore& store, CdrKeptRows& kept);

} // namespace CdrPoll

} // namespace Collector
