#pragma once

// Header-only: only the loaders' tests, linked with the processor, use it.
#include "loaders/processor/ParseLoop.h"
#include "loaders/processor/ParserRegistry.h"
#include "support/TestDatabase.h" // prints QString values in failures

#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

namespace ParsedRow {

// What the frame makes of a raw row, as one line of text a table can hold:
//   "call Date|Time|Duration|Extension|NumRings|OrigNum|DestNum|IESpF|Trunk|Account|Site"
// where IESpF are the five flags Internal, Error, Supervision, Speedcall and
// Forward as digits; "rejected <text for tblbaddata>"; or "blank".
inline QString describe(const Processor::RowResult& result)
{
    switch (result.kind) {
    case Processor::RowResult::Kind::Blank:
        return QStringLiteral("blank");
    case Processor::RowResult::Kind::Rejected:
        return QStringLiteral("rejected ") + result.rejectedText;
    case Processor::RowResult::Kind::Call:
        break;
    }
    const Loaders::CallRecord& r = result.record;
    const QString flags = QStringLiteral("%1%2%3%4%5").arg(r.Internal).arg(r.Error).arg(r.Supervision).arg(r.Speedcall).arg(r.Forward);
    return QStringLiteral("call ")
        + QStringList{r.Date, r.Time, r.Duration, r.Extension, r.NumRings, r.OrigNum, r.DestNum, flags, r.Trunk,
                      r.Account, r.Site}
              .join(QLatin1Char('|'));
}

// One raw row of site "061" through a parser and the frame.
inline QString run(Processor::LineParser& parser, const QString& data, bool lostCallsOn, const QDateTime& captured)
{
    Processor::SiteSettings site;
    site.site = QStringLiteral("061");
    site.lostCallsOn = lostCallsOn;
    return describe(handleRow(parser, {1, data, site.site, captured}, site));
}

// The same through the registered parser of a SystemCode.
inline QString run(const QString& systemCode, const QString& data, bool lostCallsOn, const QDateTime& captured)
{
    const Processor::ParserModel* model = Processor::ParserRegistry::find(systemCode);
    if (!model)
        return QStringLiteral("no parser for ") + systemCode;
    const std::unique_ptr<Processor::LineParser> parser = model->make();
    return run(*parser, data, lostCallsOn, captured);
}

// A table row: a line, whether lost calls are kept, and what it becomes.
struct Case {
    const char* name;
    QString data;
    bool lostCallsOn;
    QString expected;
};

inline void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Names the tests of a table after its rows' names.
struct CaseName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

} // namespace ParsedRow
