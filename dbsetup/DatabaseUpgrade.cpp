/*
 * Reads the product database's catalogue into UpgradeFacts, turns those facts into only the
 * statements still missing, and runs them under the ORVANE login. UpgradeDatabase checks the
 * settings, reads the server's creation script out of the archive and opens the connection named
 * UpgradeConnection, which runUpgrade and readUpgradeFacts then share. runUpgrade refuses before
 * any change when PostgreSQL tables belong to a role the login may not act for. It builds the list
 * through upgradeStatements, which is changeStatements with a role switch in front, and executes
 * it in one transaction except on MySQL. The connection is closed again whether the upgrade
 * succeeds or fails.
 */
#include "dbsetup/DatabaseUpgrade.h"

#include "dbsetup/DatabaseScript.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/DatabaseSettings.h"
#include "shared/Recordset.h"
#include "shared/Settings.h"
#include "shared/Transaction.h"

namespace DbSetup {

namespace {

using Server = SqlDialect::Server;

// The one connection name used for every query and statement of an upgrade; UpgradeDatabase opens
// it and closes it on both of its outcomes.
const QString UpgradeConnection = QStringLiteral("orvane_dbsetup_upgrade");
const QString UpgradeLogin = QStringLiteral("ORVANE");
// The width extension numbers need: a fixed-width column of any width, or a varchar narrower than
// this, is turned into a varchar.
constexpr int ExtensionWidth = 6;

// Compares against the data type as readUpgradeFacts stores it, lower-cased; "character" is how
// PostgreSQL's catalogue names char, and "nchar" is SQL Server's.
bool isFixedChar(const QString& type)
{
    return type == QLatin1String("char") || type == QLatin1String("character") || type == QLatin1String("nchar");
}

bool isVarChar(const QString& type)
{
    return type == QLatin1String("varchar") || type == QLatin1String("character varying")
        || type == QLatin1String("nvarchar");
}

// An exact match on the lower-cased data type, so MySQL's "int" matches even when its column type
// reads "int(11) unsigned"; that fuller text is kept apart in idColumnType.
bool isInteger(const QString& type)
{
    static const QStringList integers = {QStringLiteral("tinyint"), QStringLiteral("smallint"),
                                         QStringLiteral("mediumint"), QStringLiteral("int"),
                                         QStringLiteral("integer"), QStringLiteral("bigint")};
    return integers.contains(type);
}

// A role name as PostgreSQL keeps it: always quoted, so its case stays.
QString quotedRole(const QString& role)
{
    // Embedded double quotes are doubled inside the quotes, so a role a"b becomes "a""b".
    QString inner = role;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Worked cases: char(4) is fixed, so it becomes varchar(max(6, 4)) = varchar(6); char(10) becomes
// varchar(10); varchar(4) is narrower and becomes varchar(6); varchar(10) needs nothing. A varchar
// without a width (length 0) and any other type give no statement.
QStringList extensionStatements(Server server, const UpgradeFacts& facts)
{
    const bool narrower = isVarChar(facts.extensionType) && facts.extensionLength > 0
        && facts.extensionLength < ExtensionWidth;
    if (!isFixedChar(facts.extensionType) && !narrower)
        return {};
    // A fixed-width column pads its values; a variable one keeps them as typed.
    const int width = std::max(ExtensionWidth, facts.extensionLength);
    return {SqlDialect(server).alterColumnType(QStringLiteral("tblextensions"), QStringLiteral("ExtensionNo"),
                                               QStringLiteral("varchar(%1)").arg(width))
            + QLatin1Char(';')};
}

// No statement when ID is already an integer, generated by the server and keyed; any other
// combination goes through the server's branch.
QStringList idStatements(Server server, const UpgradeFacts& facts)
{
    const bool integer = isInteger(facts.idType);
    if (integer && facts.idGenerated && facts.idKeyed)
        return {};
    switch (server) {
    case Server::MySql: {
        // An integer ID keeps its full column type, so its width and sign survive. A non-integer
        // ID is converted to int by MODIFY.
        const QString type = integer ? facts.idColumnType : QStringLiteral("int");
        QString sql = QStringLiteral("ALTER TABLE tblphonedata MODIFY ID %1 NOT NULL AUTO_INCREMENT").arg(type);
        // The key is added in the same ALTER only when there is none, because MySQL accepts
        // AUTO_INCREMENT only on a key column.
        if (!facts.idKeyed)
            sql += QStringLiteral(", ADD PRIMARY KEY (ID)");
        return {sql + QLatin1Char(';')};
    }
    // Whichever of the three facts is missing, these same two statements run, and the old ID
    // values are lost with the dropped column.
    case Server::SqlServer:
        // An identity cannot be added to a column: the column is made anew,
        // and the calls are numbered again.
        return {QStringLiteral("ALTER TABLE tblphonedata DROP COLUMN ID;"),
                QStringLiteral("ALTER TABLE tblphonedata ADD ID int IDENTITY(1,1) NOT NULL PRIMARY KEY;")};
    case Server::PostgreSql: {
        QStringList sql;
        // The cast converts text IDs; a value that is not a whole number makes the statement fail,
        // and the transaction then leaves the table unchanged.
        if (!integer)
            sql << QStringLiteral("ALTER TABLE tblphonedata ALTER COLUMN id TYPE integer USING id::integer;");
        if (!facts.idGenerated) {
            // setval with false makes the first nextval return exactly the given value: with a
            // largest id of 41 the next row gets 42, and an empty table starts at 1. OWNED BY
            // binds the sequence to the column, and the name matches the GRANT in
            // changeStatements.
            sql << QStringLiteral("CREATE SEQUENCE IF NOT EXISTS tblphonedata_id_seq OWNED BY tblphonedata.id;")
                << QStringLiteral("SELECT setval('tblphonedata_id_seq', COALESCE(MAX(id), 0) + 1, false) "
                                  "FROM tblphonedata;")
                << QStringLiteral("ALTER TABLE tblphonedata ALTER COLUMN id SET DEFAULT "
                                  "nextval('tblphonedata_id_seq');");
        }
        if (!facts.idKeyed)
            sql << QStringLiteral("ALTER TABLE tblphonedata ADD PRIMARY KEY (id);");
        return sql;
    }
    }
    // Reached only for a server value outside the enumeration.
    return {};
}

// Always returns false, so callers can write return fail(...); a null error pointer just drops the
// text.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// One catalogue query; nothing (with *error) when the server refuses it.
std::optional<QList<QHash<QString, QString>>> ask(const QString& connection, const QString& sql,
                                                  const QVariantList& binds, const QStringList& fields,
                                                  QString* error)
{
    // Each row becomes a map from the requested field names to their text. An empty result gives
    // an empty list, whose value(0) is an empty map, and an absent "n" then converts to 0.
    Recordset rs(connection);
    if (!rs.open(sql, binds)) {
        fail(error, QStringLiteral("The database's layout could not be read: ") + rs.lastError());
        return std::nullopt;
    }
    QList<QHash<QString, QString>> rows;
    for (; !rs.eof(); rs.moveNext()) {
        QHash<QString, QString> row;
        for (const QString& field : fields)
            row.insert(field, rs.field(field));
        rows.append(row);
    }
    return rows;
}

// Per-server catalogue queries. The tables query binds one table name and the columns query binds
// a table and a column name. The keyed query binds nothing.
struct Catalogue {
    QString tables;  // COUNT(*) AS n of a table named ?
    QString columns; // the column named ? of the table named ?
    QString keyed;   // COUNT(*) AS n: tblphonedata's ID has a key
};

Catalogue catalogueOf(Server server)
{
    switch (server) {
    // On MySQL, any key on ID counts (COLUMN_KEY such as PRI, UNI or MUL), because that is what
    // AUTO_INCREMENT needs. The other servers count a primary key anywhere on the table. Only
    // MySQL's columntype differs from datatype.
    case Server::MySql:
        return {QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.TABLES "
                               "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                QStringLiteral("SELECT DATA_TYPE AS datatype, COLUMN_TYPE AS columntype, "
                               "CHARACTER_MAXIMUM_LENGTH AS width, "
                               "CASE WHEN EXTRA LIKE '%auto_increment%' THEN 1 ELSE 0 END AS generated "
                               "FROM information_schema.COLUMNS "
                               "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND COLUMN_NAME = ?"),
                QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                               "AND TABLE_NAME = 'tblphonedata' AND COLUMN_NAME = 'ID' AND COLUMN_KEY <> ''")};
    // IsIdentity gives 1 for an identity column, which is the value readUpgradeFacts tests for.
    case Server::SqlServer:
        return {QStringLiteral("SELECT COUNT(*) AS n FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = ?"),
                QStringLiteral("SELECT DATA_TYPE AS datatype, DATA_TYPE AS columntype, "
                               "CHARACTER_MAXIMUM_LENGTH AS width, "
                               "COLUMNPROPERTY(OBJECT_ID(TABLE_NAME), COLUMN_NAME, 'IsIdentity') AS generated "
                               "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND COLUMN_NAME = ?"),
                QStringLiteral("SELECT COUNT(*) AS n FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS "
                               "WHERE TABLE_NAME = 'tblphonedata' AND CONSTRAINT_TYPE = 'PRIMARY KEY'")};
    // A column counts as generated when its default calls nextval (a serial column, or the
    // sequence idStatements adds) or when it is an identity column.
    case Server::PostgreSql:
        return {QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.tables "
                               "WHERE table_schema = current_schema() AND table_name = ?"),
                QStringLiteral("SELECT data_type AS datatype, data_type AS columntype, "
                               "character_maximum_length AS width, "
                               "CASE WHEN column_default LIKE 'nextval(%' OR is_identity = 'YES' THEN 1 ELSE 0 END "
                               "AS generated FROM information_schema.columns "
                               "WHERE table_schema = current_schema() AND table_name = ? AND column_name = ?"),
                QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.table_constraints "
                               "WHERE table_schema = current_schema() AND table_name = 'tblphonedata' "
                               "AND constraint_type = 'PRIMARY KEY'")};
    }
    // Empty queries for a server value outside the enumeration.
    return {};
}

// The changes the facts call for, in order.
QStringList changeStatements(Server server, const UpgradeFacts& facts, const QStringList& script)
{
    // Statements come in dependency order: missing tables, the widened extension column, the ID
    // changes, the analyse function, and then the grants, which name tables and sequences made
    // earlier in the same list.
    QStringList sql;
    if (!facts.costCountExists)
        sql += tableStatements(script, QStringLiteral("tblcostcount"));
    if (!facts.rawStoresExists)
        sql += tableStatements(script, QStringLiteral("tblrawstores"));
    if (!facts.importStoresExists)
        sql += tableStatements(script, QStringLiteral("tblimportstores"));
    sql += extensionStatements(server, facts);
    const QStringList id = idStatements(server, facts);
    sql += id;
    // The script's function replaces an earlier one, keeping its rights; a
    // table made now joins the tables it may analyse.
    if (server == Server::PostgreSql
        && (facts.analyseFunctionMissing || facts.analyseFunctionOld || !facts.importStoresExists)) {
        const QString function = QStringLiteral(" FUNCTION %1(").arg(SqlDialect::AnalyseFunction);
        // Every script line that names the function followed by "(" is taken, matched without
        // regard to case and kept in script order, so the definition and any other script
        // statements on that function come along.
        for (const QString& line : script) {
            if (line.contains(function, Qt::CaseInsensitive))
                sql << line;
        }
    }
    // The daily login's rights on all tables and sequences do not reach the
    // ones made now.
    if (server == Server::PostgreSql && !facts.dailyLogin.isEmpty()) {
        const QString role = quotedRole(facts.dailyLogin);
        if (!facts.costCountExists)
            sql << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON tblcostcount TO %1;").arg(role)
                << QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE tblcostcount_id_seq TO %1;").arg(role);
        if (!facts.idGenerated)
            sql << QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE tblphonedata_id_seq TO %1;").arg(role);
        if (!facts.rawStoresExists)
            sql << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON tblrawstores TO %1;").arg(role);
        if (!facts.importStoresExists)
            sql << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON tblimportstores TO %1;").arg(role);
        // EXECUTE is granted only to a new function; a replaced one keeps its earlier grants.
        if (facts.analyseFunctionMissing)
            sql << QStringLiteral("GRANT EXECUTE ON FUNCTION %1(text) TO %2;").arg(SqlDialect::AnalyseFunction, role);
    }
    return sql;
}

// Reads the facts and makes the changes on the open upgrade connection.
bool runUpgrade(Server server, const QStringList& script, const ScriptProgress& progress, QString* error)
{
    // The daily login's name comes from the saved database settings, not from the upgrade login.
    const std::optional<UpgradeFacts> facts =
        readUpgradeFacts(UpgradeConnection, server, DatabaseSettings::read().user, error);
    if (!facts)
        return false;
    // mayActAsOwner is false only on PostgreSQL when the tables belong to another role the login
    // is no member of. The check comes before any statement runs, so the refusal changes nothing.
    if (!facts->mayActAsOwner)
        return fail(error, QStringLiteral("The database could not be upgraded: its tables belong to the login %1, "
                                          "for which the login %2 may not act. Grant %2 the rights of %1 "
                                          "(GRANT \"%1\" TO \"%2\") and upgrade again; nothing was changed.")
                               .arg(facts->tableOwner, UpgradeLogin));
    const QStringList statements = upgradeStatements(server, *facts, script);
    // An up-to-date database yields no statements: success with no transaction begun and no
    // progress reported.
    if (statements.isEmpty())
        return true;
    // MySQL commits every DDL statement at once: there each step stands, and
    // a rerun makes the ones after a refused step.
    const bool transactional = server != Server::MySql;
    // The Transaction object exists on every server, but on MySQL begin and commit are never
    // called.
    Transaction upgrade(UpgradeConnection);
    if (transactional && !upgrade.begin(error))
        return false;
    Recordset statement(UpgradeConnection);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QString& sql = statements.at(i);
        if (!statement.execute(sql)) {
            const QString undone = transactional ? QStringLiteral("Nothing was changed.")
                                                 : QStringLiteral("The steps before it stay done; "
                                                                  "upgrade again once the cause is mended.");
            return fail(error, QStringLiteral("The database could not be upgraded: %1 was refused: %2\n%3").arg(sql, statement.lastError(), undone));
        }
        // Reports after each accepted statement: with 5 statements, progress sees 1/5 through 5/5.
        if (progress)
            progress(i + 1, statements.size());
    }
    if (!transactional)
        return true;
    QString why;
    // Three outcomes. Committed succeeds and NotCommitted passes on the reason. Unknown, where it
    // cannot be told whether the commit took effect, falls through to a message advising a rerun,
    // which reads the facts anew.
    switch (upgrade.commit(&why)) {
    case Database::CommitOutcome::Committed:
        return true;
    case Database::CommitOutcome::NotCommitted:
        return fail(error, why);
    case Database::CommitOutcome::Unknown:
        break;
    }
    return fail(error, Database::unknownOutcomeText(QStringLiteral("The database's upgrade"), QStringLiteral("Upgrade again to be sure: an upgrade makes only "
                                                                                                             "the changes still missing."),
                                                    why));
}

} // namespace

// A table line must begin with "CREATE TABLE <table> (", so a longer name such as tblcostcount2
// does not match. An index line must begin with "CREATE INDEX " and contain " ON <table> (". Both
// tests ignore case, and matching lines stay in script order.
QStringList tableStatements(const QStringList& script, const QString& table)
{
    QStringList statements;
    const QString created = QStringLiteral("CREATE TABLE %1 (").arg(table);
    const QString indexed = QStringLiteral(" ON %1 (").arg(table);
    for (const QString& line : script) {
        if (line.startsWith(created, Qt::CaseInsensitive)
            || (line.startsWith(QLatin1String("CREATE INDEX "), Qt::CaseInsensitive)
                && line.contains(indexed, Qt::CaseInsensitive)))
            statements.append(line);
    }
    return statements;
}

QStringList upgradeStatements(Server server, const UpgradeFacts& facts, const QStringList& script)
{
    QStringList sql = changeStatements(server, facts, script);
    // SET LOCAL lasts until the transaction ends, so it must be the first statement inside it. It
    // is added only when there is work, so an up-to-date database still yields an empty list.
    if (server == Server::PostgreSql && !facts.tableOwner.isEmpty() && !sql.isEmpty())
        sql.prepend(QStringLiteral("SET LOCAL ROLE %1;").arg(quotedRole(facts.tableOwner)));
    return sql;
}

std::optional<UpgradeFacts> readUpgradeFacts(const QString& connection, Server server,
                                             const QString& dailyLogin, QString* error)
{
    // PostgreSQL keeps unquoted names in lower case in its catalogue, so bound names are lowered
    // there; the other servers get the names as written, such as "ExtensionNo".
    const bool folded = server == Server::PostgreSql;
    const auto name = [folded](const char* text) {
        const QString n = QLatin1String(text);
        return folded ? n.toLower() : n;
    };
    const Catalogue catalogue = catalogueOf(server);
    const QStringList columnFields = {QStringLiteral("datatype"), QStringLiteral("columntype"),
                                      QStringLiteral("width"), QStringLiteral("generated")};
    UpgradeFacts facts;

    const auto tables = ask(connection, catalogue.tables, {name("tblcostcount")}, {QStringLiteral("n")}, error);
    if (!tables)
        return std::nullopt;
    // A count missing from the result reads as 0, so the table is then taken as absent.
    facts.costCountExists = tables->value(0).value(QStringLiteral("n")).toInt() > 0;
    const auto rawStores = ask(connection, catalogue.tables, {name("tblrawstores")}, {QStringLiteral("n")}, error);
    if (!rawStores)
        return std::nullopt;
    facts.rawStoresExists = rawStores->value(0).value(QStringLiteral("n")).toInt() > 0;
    const auto importStores =
        ask(connection, catalogue.tables, {name("tblimportstores")}, {QStringLiteral("n")}, error);
    if (!importStores)
        return std::nullopt;
    facts.importStoresExists = importStores->value(0).value(QStringLiteral("n")).toInt() > 0;

    // A missing column is an error rather than a fact, since both columns looked up are ones every
    // database being upgraded must have; only the first row is used.
    const auto column = [&](const char* table, const char* col) -> std::optional<QHash<QString, QString>> {
        const auto rows = ask(connection, catalogue.columns, {name(table), name(col)}, columnFields, error);
        if (!rows)
            return std::nullopt;
        if (rows->isEmpty()) {
            fail(error, QStringLiteral("The database has no column %1 in the table %2.").arg(QLatin1String(col), QLatin1String(table)));
            return std::nullopt;
        }
        return rows->first();
    };
    const auto extension = column("tblextensions", "ExtensionNo");
    if (!extension)
        return std::nullopt;
    facts.extensionType = extension->value(QStringLiteral("datatype")).toLower();
    // A null width, as for an unbounded varchar, reads as empty text and so becomes 0.
    facts.extensionLength = extension->value(QStringLiteral("width")).toInt();

    const auto id = column("tblphonedata", "ID");
    if (!id)
        return std::nullopt;
    facts.idType = id->value(QStringLiteral("datatype")).toLower();
    facts.idColumnType = id->value(QStringLiteral("columntype"));
    // Each server's query yields exactly 1 for a generated column, so only that value counts.
    facts.idGenerated = id->value(QStringLiteral("generated")).toInt() == 1;

    const auto keyed = ask(connection, catalogue.keyed, {}, {QStringLiteral("n")}, error);
    if (!keyed)
        return std::nullopt;
    facts.idKeyed = keyed->value(0).value(QStringLiteral("n")).toInt() > 0;

    if (server == Server::PostgreSql) {
        const auto owner = ask(connection,
                               QStringLiteral("SELECT tableowner AS owner, "
                                              "CASE WHEN tableowner = current_user THEN 1 ELSE 0 END AS own, "
                                              "CASE WHEN pg_has_role(tableowner, 'MEMBER') THEN 1 ELSE 0 END AS member "
                                              "FROM pg_tables WHERE schemaname = current_schema() "
                                              "AND tablename = 'tblphonedata'"),
                               {}, {QStringLiteral("owner"), QStringLiteral("own"), QStringLiteral("member")}, error);
        if (!owner)
            return std::nullopt;
        const QHash<QString, QString> row = owner->value(0);
        // When the login owns the table, tableOwner stays empty and mayActAsOwner stays true, so
        // no role switch is prepended. Membership via pg_has_role also holds for a superuser.
        if (row.value(QStringLiteral("own")).toInt() != 1) {
            facts.tableOwner = row.value(QStringLiteral("owner"));
            facts.mayActAsOwner = row.value(QStringLiteral("member")).toInt() == 1;
        }
        // The script's form searches the function's schema, then pg_temp.
        const auto function = ask(connection,
                                  QStringLiteral("SELECT COUNT(*) AS n, COUNT(*) FILTER (WHERE proconfig = "
                                                 "ARRAY['search_path=' || quote_ident(current_schema()) || ', pg_temp']) "
                                                 "AS fixed FROM pg_proc WHERE proname = ? "
                                                 "AND pronamespace = current_schema()::regnamespace"),
                                  {SqlDialect::AnalyseFunction}, {QStringLiteral("n"), QStringLiteral("fixed")}, error);
        if (!function)
            return std::nullopt;
        // n counts the schema's functions of that name. fixed counts those whose settings are
        // exactly the single search path of the current schema followed by pg_temp; any other
        // setting makes the function old.
        const QHash<QString, QString> found = function->value(0);
        facts.analyseFunctionMissing = found.value(QStringLiteral("n")).toInt() == 0;
        facts.analyseFunctionOld = !facts.analyseFunctionMissing && found.value(QStringLiteral("fixed")).toInt() == 0;
    }

    // The name is kept only when such a role exists, so changeStatements never grants to an
    // unknown role.
    if (server == Server::PostgreSql && !dailyLogin.isEmpty()) {
        const auto roles = ask(connection, QStringLiteral("SELECT COUNT(*) AS n FROM pg_roles WHERE rolname = ?"),
                               {dailyLogin}, {QStringLiteral("n")}, error);
        if (!roles)
            return std::nullopt;
        if (roles->value(0).value(QStringLiteral("n")).toInt() > 0)
            facts.dailyLogin = dailyLogin;
    }
    return facts;
}

bool UpgradeDatabase(const QString& dataFile, QString* error, const ScriptProgress& progress)
{
    QString ignored;
    // From here on every callee receives a usable error pointer, even when the caller passed none.
    error = error ? error : &ignored;
    const QString type = Settings::text(Setting::DBType);
    const std::optional<SqlDialect> dialect = SqlDialect::forType(type);
    // An unknown DBType is refused before the archive is read or any connection is made.
    if (!dialect)
        return fail(error, QStringLiteral("The database cannot be upgraded: the setting %1 (\"%2\") names no database "
                                          "server.")
                               .arg(Settings::name(Setting::DBType), type));
    const Server server = dialect->server();
    const QString password = Settings::text(Setting::DefaultSQLPass);
    if (password.isEmpty())
        return fail(error, QStringLiteral("The database cannot be upgraded: the setting %1 is empty.").arg(Settings::name(Setting::DefaultSQLPass)));
    const std::optional<QStringList> script = readScriptFromData(dataFile, server, error);
    if (!script)
        return false;

    DatabaseSettings settings;
    settings.setServer(server);
    settings.host = Settings::text(Setting::DBIP);
    settings.user = UpgradeLogin;
    settings.password = password;
    // A server that stops answering ends the upgrade with its sentence.
    settings.timeouts = longRunTimeouts();
    QString why;
    if (!Database::openConnection(settings, ConnectionString::productDatabase(server),
                                  ConnectionString::WizardOption, UpgradeConnection, &why)) {
        // The name is closed even after a failed open, so a later upgrade in the same process
        // starts with no leftover connection of that name.
        Database::closeConnection(UpgradeConnection);
        return fail(error, QStringLiteral("The database could not be opened with the login %1 for the upgrade: %2").arg(UpgradeLogin, why));
    }

    const bool ok = runUpgrade(server, *script, progress, error);
    Database::closeConnection(UpgradeConnection);
    return ok;
}

} // namespace DbSetup
