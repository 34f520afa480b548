/*
 * Reads and writes tblsite rows on a named connection, mapping each row to a SiteRow. One table of
 * column names with member pointers drives three things: the column list, the reading of each
 * record and the order of bound values, so reads, inserts and updates stay lined up. Every public
 * read or write first clears the last error, through openDialect or select. When it fails, it
 * stores the recordset's or statement's error and code, so lastError() afterwards describes only
 * that call.
 */
#include "shared/SiteTable.h"

#include "shared/Database.h"
#include "shared/ExternalCdrSystems.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/Settings.h"

namespace {

// Pairs a column's name with the SiteRow member it fills, so one loop can read or write any text
// column through row.*field.
struct TextColumn {
    const char* name;
    QString SiteRow::*field;
};

// The text columns in the table's order, after ID.
constexpr TextColumn TextColumns[] = {
    {"Name", &SiteRow::Name},
    {"Email", &SiteRow::Email},
    {"Addy1", &SiteRow::Addy1},
    {"Addy2", &SiteRow::Addy2},
    {"Addy3", &SiteRow::Addy3},
    {"Addy4", &SiteRow::Addy4},
    {"Postcode", &SiteRow::Postcode},
    {"Area", &SiteRow::Area},
    {"VM", &SiteRow::VM},
    {"SwitchIP", &SiteRow::SwitchIP},
    {"SwitchPort", &SiteRow::SwitchPort},
    {"SwitchMapping", &SiteRow::SwitchMapping},
    {"SystemCode", &SiteRow::SystemCode},
    {"3PTDatabase", &SiteRow::PTDatabase},
    {"3PTUser", &SiteRow::PTUser},
    {"3PTPass", &SiteRow::PTPass},
    {"3PTName", &SiteRow::PTName},
};

// Serves both as the key column's name in SQL, quoted through the dialect, and as the field name
// looked up in each record.
const QString Id = QStringLiteral("ID");
const QString NotOpen = QStringLiteral("The database connection is not open.");

// Values in TextColumns order, without ID. insert puts ID in front and update appends it for its
// WHERE clause, matching the placeholders each of them builds.
QVariantList textValues(const SiteRow& row)
{
    QVariantList values;
    for (const TextColumn& c : TextColumns)
        values.append(row.*c.field);
    return values;
}

} // namespace

SiteTable::SiteTable(const QString& connectionName)
    : m_connection(connectionName) { }

QString SiteTable::siteNumber(int id)
{
    return QStringLiteral("%1").arg(id, 3, 10, QLatin1Char('0'));
}

// insert binds its values in this same order: ID first, then TextColumns.
QStringList SiteTable::columns()
{
    QStringList names{Id};
    for (const TextColumn& c : TextColumns)
        names.append(QLatin1String(c.name));
    return names;
}

void SiteTable::setSetupExternalDatabase(SiteRow& row)
{
    const QString password = Settings::text(Setting::Default3PTPass);
    row.PTDatabase = ExternalCdrSystems::code(ExternalCdrSystem::None);
    row.PTUser = QStringLiteral("root");
    // A placeholder for a site's external call-record database, kept as a
    // setting; an empty setting is stored as empty text, not NULL.
    row.PTPass = password.isNull() ? QStringLiteral("") : password;
    row.PTName = QStringLiteral("default");
}

// Clears the error before running, so a query that finds no rows returns an empty list with
// lastError() empty. An ID is trimmed and then converted; a non-numeric or empty ID reads as 0,
// because toInt gives 0 when it fails.
std::optional<QList<SiteRow>> SiteTable::select(const QString& sql, const QVariantList& values)
{
    m_error.clear();
    m_errorCode.clear();
    Recordset rs(m_connection);
    if (!rs.open(sql, values)) {
        m_error = rs.lastError();
        m_errorCode = rs.lastErrorCode();
        return std::nullopt;
    }
    QList<SiteRow> rows;
    for (; !rs.eof(); rs.moveNext()) {
        SiteRow row;
        row.ID = rs.field(Id).trimmed().toInt();
        for (const TextColumn& c : TextColumns)
            row.*c.field = rs.field(QLatin1String(c.name));
        rows.append(row);
    }
    return rows;
}

std::optional<QList<SiteRow>> SiteTable::readAll()
{
    // Unlike the other reads, this one skips openDialect, so the table and column names are
    // written bare for every server.
    return select(QStringLiteral("SELECT * FROM tblsite ORDER BY ID"), {});
}

std::optional<SiteRow> SiteTable::read(int id)
{
    const std::optional<SqlDialect> dialect = openDialect();
    if (!dialect)
        return std::nullopt;
    // select clears the error again. A missing row therefore leaves lastError() empty, while a
    // failed query leaves it set, and that is how callers tell the two nullopt cases apart.
    const std::optional<QList<SiteRow>> rows =
        select(QStringLiteral("SELECT * FROM tblsite WHERE %1 = ?").arg(dialect->name(Id)), {id});
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return rows->first();
}

std::optional<QList<int>> SiteTable::ids()
{
    m_error.clear();
    m_errorCode.clear();
    const std::optional<SqlDialect> dialect = openDialect();
    if (!dialect)
        return std::nullopt;
    Recordset rs(m_connection);
    if (!rs.open(QStringLiteral("SELECT %1 FROM tblsite ORDER BY %1").arg(dialect->name(Id)))) {
        m_error = rs.lastError();
        m_errorCode = rs.lastErrorCode();
        return std::nullopt;
    }
    QList<int> found;
    // The ID is the only column selected, hence field(0). A non-numeric ID is listed as 0.
    for (; !rs.eof(); rs.moveNext())
        found.append(rs.field(0).trimmed().toInt());
    return found;
}

// The first step of every call that depends on the dialect. It also clears the previous error, so
// the later steps only need to set it when they fail.
std::optional<SqlDialect> SiteTable::openDialect()
{
    m_error.clear();
    m_errorCode.clear();
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    if (!dialect)
        m_error = NotOpen;
    return dialect;
}

// Sets the error only on failure. It relies on openDialect having cleared the error, so a success
// leaves lastError() empty.
bool SiteTable::run(const QString& sql, const QVariantList& values)
{
    PreparedStatement statement(m_connection);
    if (statement.run(sql, values))
        return true;
    m_error = statement.lastError();
    m_errorCode = statement.lastErrorCode();
    return false;
}

bool SiteTable::insert(const SiteRow& row)
{
    const std::optional<SqlDialect> dialect = openDialect();
    if (!dialect)
        return false;
    QStringList names;
    for (const QString& column : columns())
        names.append(dialect->name(column));
    // One placeholder per column name: with ID and the 17 text columns, the statement binds 18
    // values, ID first.
    const QString sql = QStringLiteral("INSERT INTO tblsite (%1) VALUES (%2)")
                            .arg(names.join(QLatin1String(", ")),
                                 QStringList(names.size(), QStringLiteral("?")).join(QLatin1String(", ")));
    return run(sql, QVariantList{row.ID} + textValues(row));
}

bool SiteTable::update(const SiteRow& row)
{
    const std::optional<SqlDialect> dialect = openDialect();
    if (!dialect)
        return false;
    QStringList sets;
    for (const TextColumn& c : TextColumns)
        sets.append(dialect->name(QLatin1String(c.name)) + QLatin1String(" = ?"));
    // ID is left out of the SET list, so an update never changes a row's key. The last placeholder
    // takes row.ID, which is appended after the text values.
    const QString sql = QStringLiteral("UPDATE tblsite SET %1 WHERE %2 = ?")
                            .arg(sets.join(QLatin1String(", ")), dialect->name(Id));
    return run(sql, textValues(row) << row.ID);
}

bool SiteTable::remove(int id)
{
    const std::optional<SqlDialect> dialect = openDialect();
    if (!dialect)
        return false;
    return run(QStringLiteral("DELETE FROM tblsite WHERE %1 = ?").arg(dialect->name(Id)), {id});
}
