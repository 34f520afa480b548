/*
 * Builds the product database for an installation over one named administrator connection.
 * CreateDatabase first checks the first account's settings and reads the creation script out of
 * the archive. Only then does it connect, clear or create the database according to the server
 * type, and run the script. The first account, the first site and, when wanted, the default daily
 * login are added in that order. Every helper runs on the shared AdminConnection, which open
 * (re)creates and CreateDatabase closes at the end. WriteFirstSite and WriteFirstAccount also take
 * any connection and add their rows only when they are missing, so they can be run again on an
 * existing database.
 */
#include "dbsetup/DatabaseCreation.h"

#include "dbsetup/DatabaseScript.h"
#include "dbsetup/DefaultLogin.h"
#include "platform/MessageBox.h"
#include "shared/CipherKey.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/PasswordHash.h"
#include "shared/Recordset.h"
#include "shared/Rights.h"
#include "shared/Settings.h"
#include "shared/SiteTable.h"

#include <algorithm>

namespace DbSetup {

const QString DatabaseDetectedText = QStringLiteral(
    "An existing ORVANE database has been detected. Do you wish to remove the current database "
    "and create a new one?\r\n\r\n"
    "Yes - Removes old database and installs a new one (loses all current data)\r\n"
    "No - Keeps old database, but does not add new changes that Orvane may require for the new "
    "version.");

namespace {

// A text column value: an empty choice is stored as empty text, not NULL.
QString text(const QString& value)
{
    // A null QString would be bound as NULL, so it is swapped for an empty literal. A value that
    // is already empty but not null passes unchanged.
    return value.isNull() ? QStringLiteral("") : value;
}

// All helpers in this file find the administrator connection by this name, so only one creation
// can have it open at a time.
const QString AdminConnection = QStringLiteral("orvane_dbsetup_admin");
const QString AdministratorName = QStringLiteral("Administrator");
// The setting names are put into the messages once, when the program starts.
const QString NoAdminPassword = QStringLiteral("The first account cannot be created: the setting %1 is empty.")
                                    .arg(Settings::name(Setting::DefaultAdminPass));
const QString NoCipherKey = QStringLiteral("The first account cannot be created: the setting %1 is missing or unusable.")
                                .arg(Settings::name(Setting::CipherKey));

// The database the administrator connects to before the product database exists.
QString adminDatabase(SqlDialect::Server server)
{
    switch (server) {
    case SqlDialect::Server::MySql: return QStringLiteral("mysql");
    case SqlDialect::Server::SqlServer: return QStringLiteral("master");
    case SqlDialect::Server::PostgreSql: return QStringLiteral("postgres");
    }
    return {};
}

// Runs one statement of the creation; on failure the text says which step.
bool run(const QString& sql, const QString& step, QString* error)
{
    // The error pointer is written without a check, so callers must pass a valid one.
    Recordset rs(AdminConnection);
    if (rs.execute(sql))
        return true;
    *error = step + QStringLiteral(": ") + rs.lastError();
    return false;
}

bool open(const SetupChoices& choices, const QString& database, QString* error)
{
    QString why;
    DatabaseSettings admin = adminSettings(choices);
    // A server that stops answering ends the run with its sentence.
    admin.timeouts = longRunTimeouts();
    // An empty name means the server's administrator database. PostgreSQL later reopens on
    // "orvane".
    if (Database::openConnection(admin, database.isEmpty() ? adminDatabase(choices.DBType) : database,
                                 ConnectionString::WizardOption, AdminConnection, &why))
        return true;
    *error = QStringLiteral("The database server %1 could not be reached with the administrator login: %2")
                 .arg(choices.DBIP, why);
    return false;
}

// Local MySQL: is there a product database already?
std::optional<bool> mySqlDatabaseExists(QString* error)
{
    Recordset rs(AdminConnection);
    // The name is bound as a parameter. A row in the result means the schema exists.
    if (!rs.open(QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?"),
                 {QStringLiteral("ORVANE")})) {
        *error = QStringLiteral("The server could not be asked for an existing ORVANE database: ")
            + rs.lastError();
        return std::nullopt;
    }
    // An empty result (eof at once) means no such database.
    return !rs.eof();
}

// What to do before the script runs with a database that may exist. Returns
// false on a failure or when the user keeps the existing database (*kept).
bool clearTheWay(SqlDialect::Server server, const SetupChoices& choices,
                 const CreationOptions& options, bool* kept, QString* error)
{
    const QString drop = QStringLiteral("Removing the existing database");
    switch (server) {
    case SqlDialect::Server::MySql:
        if (options.replaceExisting)
            return run(QStringLiteral("DROP DATABASE IF EXISTS ORVANE;"), drop, error);
        if (choices.DBIP == QLatin1String("127.0.0.1")) {
            const std::optional<bool> exists = mySqlDatabaseExists(error);
            if (!exists)
                return false;
            if (*exists) {
                const MessageBox::Result answer = MessageBox::show(
                    DatabaseDetectedText, DatabaseDetectedTitle, MessageBox::Icon::Exclamation,
                    MessageBox::Buttons::YesNo, MessageBox::Result::No);
                // Any answer but Yes, No being the default, keeps the data. *kept tells
                // CreateDatabase to report KeptExisting rather than Failed.
                if (answer != MessageBox::Result::Yes) {
                    *kept = true;
                    return false;
                }
                return run(QStringLiteral("DROP Database ORVANE;"), drop, error);
            }
        }
        return true;
    // SQL Server drops only with --replace-existing and is otherwise not checked here.
    case SqlDialect::Server::SqlServer:
        if (options.replaceExisting)
            return run(QStringLiteral("IF DB_ID('Orvane') IS NOT NULL DROP DATABASE Orvane;"), drop, error);
        return true;
    // PostgreSQL creates the database here itself and then has to reconnect, because a PostgreSQL
    // connection is tied to a single database and the script must run inside "orvane".
    case SqlDialect::Server::PostgreSql:
        if (options.replaceExisting && !run(QStringLiteral("DROP DATABASE IF EXISTS orvane;"), drop, error))
            return false;
        // An existing database makes this fail, and nothing is changed.
        if (!run(QStringLiteral("CREATE DATABASE orvane;"), QStringLiteral("Creating the database orvane"), error))
            return false;
        // The same connection name is reused, so the old connection is closed before open
        // registers it again.
        Database::closeConnection(AdminConnection);
        return open(choices, QStringLiteral("orvane"), error);
    }
    return true;
}

// What the creation needs besides the server, checked before anything on the
// server is dropped: the first account's settings.
bool readyToCreate(QString* error)
{
    // Both checks run before anything is dropped, so a missing setting stops the run with the
    // server unchanged.
    if (Settings::text(Setting::DefaultAdminPass).isEmpty())
        *error = NoAdminPassword;
    else if (!encipherForStorage(AdministratorName))
        *error = NoCipherKey;
    else
        return true;
    return false;
}

bool createInside(SqlDialect::Server server, const QStringList& script, const SetupChoices& choices,
                  const ScriptProgress& progress, QString* error)
{
    // Each step stops at its first failure and keeps what the earlier steps wrote.
    if (!RunDatabaseScript(AdminConnection, script, scriptFileName(server), server, error, progress))
        return false;
    if (!WriteFirstAccount(AdminConnection, error) || !WriteFirstSite(AdminConnection, choices, error))
        return false;
    const QString defaultPassword = Settings::text(Setting::DefaultSQLPass);
    // The default login is made only when the choices call for it, judged with the DefaultSQLPass
    // setting.
    if (wantsDefaultLogin(choices, defaultPassword))
        return CreateDefaultLogin(AdminConnection, server, defaultPassword, error);
    return true;
}

} // namespace

// Only the server type, host and administrator login are filled in. Timeouts and other fields keep
// their defaults, which open then overrides.
DatabaseSettings adminSettings(const SetupChoices& choices)
{
    DatabaseSettings settings;
    settings.setServer(choices.DBType);
    settings.host = choices.DBIP;
    settings.user = choices.AdminUser;
    settings.password = choices.AdminPass;
    return settings;
}

QString adminConnectionString(const SetupChoices& choices, const QString& database)
{
    // Uses the same database choice and WizardOption as open, so the string describes the
    // connection that open makes.
    return adminSettings(choices).connectionString(
        database.isEmpty() ? adminDatabase(choices.DBType) : database, ConnectionString::WizardOption);
}

CreationResult CreateDatabase(const SetupChoices& choices, const CreationOptions& options)
{
    // result starts as Failed and becomes Created or KeptExisting only on the paths below.
    const SqlDialect::Server server = choices.DBType;
    CreationResult result;
    bool kept = false;
    // The early returns before open need no closing, since no connection has been made yet.
    if (!readyToCreate(&result.error))
        return result;
    // The script is taken out of Data.dat and read before anything on the
    // server is dropped, so a missing archive or member changes nothing.
    const std::optional<QStringList> script = readScriptFromData(options.dataFile, server, &result.error);
    if (!script)
        return result;
    // The three steps short-circuit. kept can only be true when clearTheWay returned false after
    // the prompt, so a true kept always means KeptExisting.
    if (open(choices, {}, &result.error) && clearTheWay(server, choices, options, &kept, &result.error)
        && createInside(server, *script, choices, options.progress, &result.error)) {
        result.outcome = CreationOutcome::Created;
    } else if (kept) {
        result.outcome = CreationOutcome::KeptExisting;
    }
    // Closed on every path after the connection attempt, even when open itself failed.
    Database::closeConnection(AdminConnection);
    return result;
}

bool WriteFirstSite(const QString& connection, const SetupChoices& choices, QString* error)
{
    QString ignored;
    // A null error is pointed at a local text, so the writes below need no checks.
    error = error ? error : &ignored;
    SiteTable sites(connection);
    // An empty result means the table could not be read, and lastError reports why.
    const std::optional<QList<SiteRow>> rows = sites.readAll();
    bool ok = rows.has_value();
    if (ok) {
        // Only the row with ID 1 counts as the first site. Other rows are left alone.
        const auto first = std::find_if(rows->begin(), rows->end(), [](const SiteRow& r) { return r.ID == 1; });
        if (first != rows->end()) {
            SiteRow row = *first;
            // An existing first site keeps its name, address and mapping. Only the link changes.
            row.SwitchIP = text(choices.SwitchIP);
            row.SwitchPort = text(choices.SwitchPort);
            ok = sites.update(row);
        } else {
            SiteRow row;
            row.ID = 1;
            // These fixed texts fill the row's fields until they are changed later.
            row.Name = QStringLiteral("2");
            row.Email = QStringLiteral("3");
            row.Addy1 = QStringLiteral("4");
            row.Addy2 = QStringLiteral("5");
            row.Addy3 = QStringLiteral("6");
            row.Addy4 = QStringLiteral("7");
            row.Postcode = QStringLiteral("8");
            row.Area = QStringLiteral("01234");
            row.VM = QStringLiteral("123");
            row.SwitchIP = text(choices.SwitchIP);
            row.SwitchPort = text(choices.SwitchPort);
            row.SwitchMapping = text(choices.SwitchMapping);
            row.SystemCode = text(choices.SystemCode);
            // The row is passed to SiteTable::setSetupExternalDatabase before it is inserted.
            SiteTable::setSetupExternalDatabase(row);
            ok = sites.insert(row);
        }
    }
    if (ok)
        return true;
    *error = QStringLiteral("The first site could not be written: ") + sites.lastError();
    return false;
}

bool WriteFirstAccount(const QString& connection, QString* error)
{
    QString ignored;
    // A null error is pointed at a local text, the same as in WriteFirstSite.
    error = error ? error : &ignored;
    const QString password = Settings::text(Setting::DefaultAdminPass);
    // Checked again here because this function can also be called outside CreateDatabase.
    if (password.isEmpty()) {
        *error = NoAdminPassword;
        return false;
    }
    const std::optional<QString> name = encipherForStorage(AdministratorName);
    const std::optional<QString> email = encipherForStorage(QString());
    // The rights are one '1' per entry of RightsList. With a Count of 5 the text is "11111",
    // enciphered like the name.
    const std::optional<QString> rights = encipherForStorage(QString(RightsList::Count, QLatin1Char('1')));
    // encipherForStorage returns nothing when the key setting cannot be used. All three values are
    // needed before any row is written.
    if (!name || !email || !rights) {
        *error = NoCipherKey;
        return false;
    }

    Recordset rs(connection);
    if (!rs.open(QStringLiteral("SELECT * FROM tblusers"))) {
        *error = QStringLiteral("The accounts could not be read: ") + rs.lastError();
        return false;
    }
    // Usernames are stored enciphered, so each one is deciphered and compared. A match ends the
    // function with success and leaves that account's password as it was.
    for (; !rs.eof(); rs.moveNext()) {
        if (decipherFromStorage(rs.field(QStringLiteral("Username"))) == AdministratorName)
            return true;
    }
    rs.addNew(QStringLiteral("tblusers"));
    rs.setField(QStringLiteral("Username"), *name);
    // Only the password is stored as a hash, while the name, email and rights are enciphered.
    rs.setField(QStringLiteral("Password"), hashPassword(password));
    rs.setField(QStringLiteral("Email"), text(*email));
    rs.setField(QStringLiteral("AccessType"), *rights);
    rs.setField(QStringLiteral("GroupID"), 0);
    if (rs.update())
        return true;
    *error = QStringLiteral("The first account could not be written: ") + rs.lastError();
    return false;
}

} // namespace DbSetup
