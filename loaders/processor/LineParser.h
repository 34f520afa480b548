#pragma once

#include "loaders/processor/ParsedCall.h"
#include "shared/RawLine.h"

#include <QDateTime>
#include <QString>

namespace Processor {

// The site a parser works for, as the processor loads it before its rows.
struct SiteSettings {
    QString site;            // three-digit site number, "001"
    QString systemCode;      // tblsite.SystemCode
    QString switchMapping;   // tblsite.SwitchMapping: the custom layout's Mapping_Name
    bool lostCallsOn = true; // registry LostCalls is not "0": unanswered calls are kept
    QString connection;      // the open database connection, for models that read more
};

// What one line gives.
struct ParsedLine {
    enum class Kind {
        Call,     // a call record from the fields
        Rejected, // a line the model cannot read or rejects: it goes to tblbaddata
        Skipped,  // a line that is no call (a report heading): deleted, nothing stored
    };
    Kind kind = Kind::Call;
    ParsedCall fields;
    // The frame's unanswered-call rule (duration "00:00:00" with rings "000")
    // applies to this call; a model turns it off where its lines say otherwise.
    bool unansweredRule = true;
    // An empty OrigNum repeats the Extension field.
    bool origNumFallback = true;
    // Rejected: the text for tblbaddata; empty means the row's line as read.
    QString rejectedText;

    static ParsedLine call(const ParsedCall& fields)
    {
        ParsedLine line;
        line.fields = fields;
        return line;
    }
    static ParsedLine rejected(const QString& text = {})
    {
        ParsedLine line;
        line.kind = Kind::Rejected;
        line.rejectedText = text;
        return line;
    }
    static ParsedLine skipped()
    {
        ParsedLine line;
        line.kind = Kind::Skipped;
        return line;
    }
};

// The small interface one PBX model implements: a file per model in
// loaders/processor/, registered by its SystemCode (ParserRegistry.h).
class LineParser {
public:
    virtual ~LineParser() = default;

    // Reads what the model needs for one site before its rows (a layout, say).
    // False with *error ends the site's run and leaves its rows for a later run.
    virtual bool beginSite(const SiteSettings& site, QString* error)
    {
        Q_UNUSED(site);
        Q_UNUSED(error);
        return true;
    }

    // Cuts one line into the call fields. line is the row's text without its
    // trailing CR, LF and NUL characters and never blank; captured is when the
    // collector received it (for a line without a year or a date). It is
    // called on a worker thread, a batch of lines at a time, while the batch
    // before is stored: it does not use the database.
    virtual ParsedLine parse(const QString& line, const QDateTime& captured,
                             const SiteSettings& site) = 0;
};

// Helpers every model shares.
namespace LineRules {

// The text without its trailing CR, LF and NUL characters.
using RawLine::withoutLineEnd;

// True when the text holds nothing but blanks, CRs, LFs and NULs.
bool isBlank(const QString& text);

// dd/mm/yyyy for a month and day without a year: the year of the capture time,
// or the year before when that month and day fall after the capture day (a
// call of 31/12 captured on 01/01). The texts are used as they stand.
QString dateInCaptureYear(const QString& month, const QString& day, const QDateTime& captured);

// True when the fields describe an unanswered call: Duration exactly
// "00:00:00" and NumRings "000" with blanks removed at both ends.
bool isUnanswered(const ParsedCall& fields);

// Gives the empty fields of an unanswered call their defaults: Date
// "00/00/0000", Time "00:00", Duration "00:00:00", Extension "0000",
// NumRings "000", Dialled "0".
void fillUnansweredDefaults(ParsedCall& fields);

// The text without blanks (spaces only) at both ends.
QString trimBlanks(const QString& text);

// The text without any "#" or "?".
using RawLine::withoutMarks;

// Characters from position 1-based start, at most count of them (all to the
// end when count is negative); fewer or none where the text is shorter.
QString mid1(const QString& text, int start, int count = -1);

} // namespace LineRules

} // namespace Processor
