#include "reports/reports/CallColumns.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Reports {

CallColumns::CallColumns(const QSqlRecord& record)
{
    const auto at = [&](const char* name) {
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    ID = at("ID");
    Date = at("Date");
    Time = at("Time");
    Duration = at("Duration");
    Extension = at("Extension");
    NumRings = at("NumRings");
    OrigNum = at("OrigNum");
    DestNum = at("DestNum");
    Internal = at("Internal");
    Speedcall = at("Speedcall");
    Forward = at("Forward");
    Trunk = at("Trunk");
    Account = at("Account");
    Site = at("Site");
}

CallFields CallColumns::read(const QSqlQuery& query) const
{
    const auto field = [&](int index) -> std::optional<QString> {
        if (index < 0)
            return QString();
        const QVariant value = query.value(index);
        if (value.isNull())
            return std::nullopt;
        return value.toString();
    };
    return {field(ID),       field(Date),    field(Time),    field(Duration), field(Extension),
            field(NumRings), field(OrigNum), field(DestNum), field(Internal), field(Forward),
            field(Trunk),    field(Account), field(Site),    field(Speedcall)};
}

} // namespace Reports
