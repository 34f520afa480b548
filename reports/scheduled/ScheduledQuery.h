#pragma once

#include "reports/reports/CallStatement.h"
#include "reports/reports/PresetDefinition.h"
#include "shared/SqlDialect.h"

#include <QString>
#include <QVariantList>

namespace Reports {

// The filter values of a scheduled task as its file holds them.
struct TaskFilters {
    QString account;
    QString extension;
    QString site; // "ALL" (exactly so) for every site

    bool operator==(const TaskFilters&) const = default;
};

// The statement that selects a scheduled report's calls, with the task's
// values bound to '?' in order. One filter applies, chosen by the
// definition's switches in a fixed order of tests (one order when the
// definition has no Where, another when it has); the parts are joined
// into one well-formed statement: the definition's condition and the
// filter by AND, the definition's GROUP BY (the count by number groups by
// DestNum), its ORDER BY, else the site ordering where the "ALL" site
// filter applies.
//
//   const ScheduledQuery query = ScheduledQuery::build(definition, filters, server);
//   statement.run(query.sql, query.binds);
struct ScheduledQuery : CallStatement {
    // The count by destination number: the [Data] Sum switch on and the
    // [Options] Sum exactly "DestNumC".
    static bool countsByNumber(const PresetDefinition& definition);

    // The one task filter the statement applies.
    enum class Filter {
        None,
        Extension,         // Extension = the task's Extension
        Account,           // Account = the task's Account
        ExtensionAsNumber, // DestNum = the task's Extension
        Site,              // Site = the task's Site; "ALL" orders by site instead
    };
    static Filter filterOf(const PresetDefinition& definition);

    static ScheduledQuery build(const PresetDefinition& definition, const TaskFilters& filters,
                                SqlDialect::Server server);
};

} // namespace Reports
