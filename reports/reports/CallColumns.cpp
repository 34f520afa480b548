/*
 * Finds each field's column once, when built, by comparing names against the result's record
 * without regard to letter case. A field with no column is stored as -1, so read() fills a call by
 * index and never looks up a name per row.
 */
#include "reports/reports/CallColumns.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Reports {

CallColumns::CallColumns(const QSqlRecord& record, CallFieldTable fields)
{
    const auto at = [&](const char* name) {
        for (int i = 0; i < record.count(); ++i) {
            // The first match wins: "id" finds the table's "ID".
            if (record.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    for (const CallFieldColumn& f : fields)
        m_places.append({f.field, at(f.column)});
}

void CallColumns::read(const QSqlQuery& query, CallFields& call) const
{
    for (const Place& place : m_places) {
        std::optional<QString>& field = call.*place.field;
        // A field the statement does not select becomes the empty text, not nothing.
        if (place.column < 0) {
            field = QString();
            continue;
        }
        const QVariant value = query.value(place.column);
        if (value.isNull())
            field.reset();
        else
            field = value.toString();
    }
}

} // namespace Reports
