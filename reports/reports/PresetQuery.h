#pragma once

#include "reports/reports/CallStatement.h"
#include "reports/reports/PresetDefinition.h"
#include "reports/reports/PresetReportRequest.h"
#include "shared/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Reports {

// The definition's own SQL tail ([Options] Where) split once into its
// parts: "WHERE <condition> [GROUP BY ...] [ORDER BY ...]" or an ordering
// alone. Quoted texts are skipped while looking for the clauses.
struct WhereClause {
    QString condition; // without the word WHERE
    QString groupBy;   // "GROUP BY ..." or empty
    QString orderBy;   // "ORDER BY ..." or empty

    // On SQL Server and PostgreSQL the double quotes around values become
    // apostrophes first (the definitions are written with either).
    static WhereClause split(const QString& where, SqlDialect::Server server);
    // What follows the words ORDER BY of an ordering ("ORDER BY Date, Time"
    // gives "Date, Time"); empty for an empty ordering.
    static QString orderingOf(const QString& orderBy);
};

// The statement that selects a preset report's calls from tblphonedata,
// with every box, list value and group member bound to a '?' in order.
// Which filter applies follows the definition's switches in a fixed order
// of tests; the parts are then joined into one well-formed statement:
// conditions by AND, the definition's GROUP BY and ORDER BY, else the
// site ordering where the "ALL" site filter asks for it.
//
//   if (PresetQuery::usesGroup(definition, boxes)) members = <tblgroupmap rows of the group>;
//   const PresetQuery query = PresetQuery::build(definition, boxes, mitel5000, server, members);
//   statement.run(query.sql, query.binds);
struct PresetQuery : CallStatement {
    // SELECT COUNT(*) FROM (<sql without ORDER BY>) q, with the same binds:
    // a grouped statement counts its groups.
    QString countSql;

    // Whether the chosen filter is a group (other than "ALL"): the caller
    // then reads the group's members for build().
    static bool usesGroup(const PresetDefinition& definition, const FilterBoxes& boxes);

    // boxes are the effective ones (PresetReportRequest::effectiveBoxes).
    // siteIsMitel5000: the first site's PBX reports the extension in OrigNum.
    static PresetQuery build(const PresetDefinition& definition, const FilterBoxes& boxes, bool siteIsMitel5000,
                             SqlDialect::Server server, const QStringList& groupMembers = {});

    // ORDER BY the date text's year, month and day, then Time and Site.
    static QString siteOrdering(SqlDialect::Server server);
};

} // namespace Reports
