/*
 * Keeps the program-wide database values and opens, clones and closes named QODBC connections.
 * Start-up fills the globals with loadDatabaseSettings. OpenDatabase then rebuilds a
 * DatabaseSettings from them through programDatabaseSettings and opens the shared connection,
 * named "DbConnection", through Database::openConnection. Each opening path except cloning ends in
 * open(), which releases any connection of the same name, records the dialect and silence limits
 * in a mutex-guarded table, and hands over to openWatched, which runs the opening under
 * SilenceWatch when limits exist. closeConnection undoes all three: the watch, the Qt connection
 * and the table entry. dialect and columnName read that table afterwards.
 */
#include "shared/Database.h"

#include "shared/ConnectionString.h"
#include "shared/SilenceWatch.h"
#include "shared/SqlDialect.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>

QString DBType;
QString DBIP;
QString SQLUser;
QString SQLPass;
QString SqlQuote;
QString SqlNameQuote;
QString DbConnection;
// connectSeconds 5 and readWriteSeconds 15. openingSeconds stays 0, so opening() also gives 15.
DatabaseSettings::Timeouts WindowTimeouts{5, 15};

namespace {
// OpenDatabase writes this name into DbConnection before each opening, so there is only ever one
// shared connection, reopened under the same name.
const QString SharedConnectionName = QStringLiteral("DbConnection");

// The limits on silence of a watched connection, in seconds: while it opens
// (once connected) and for each of its calls.
struct Silence {
    int opening = 0;
    int calls = 0;
};

// What is known of each connection, recorded when it is opened: its
// dialect, and its limits (a clone has the same). Worker threads open and
// close connections of their own while the windows use theirs, so every use
// of the table holds its mutex.
struct Known {
    std::optional<SqlDialect> dialect;
    std::optional<Silence> silence;
};

// Maps each connection name to its Known entry. Names are unique, so opening or cloning under a
// name already present replaces its entry.
class Connections {
public:
    void insert(const QString& name, const Known& known)
    {
        const QMutexLocker hold(&m_mutex);
        m_known.insert(name, known);
    }
    void remove(const QString& name)
    {
        const QMutexLocker hold(&m_mutex);
        m_known.remove(name);
    }
    // An unknown name yields a default Known with both fields empty. dialect() then gives nothing,
    // and a clone of an unknown source opens without limits.
    Known find(const QString& name)
    {
        const QMutexLocker hold(&m_mutex);
        return m_known.value(name);
    }

private:
    QMutex m_mutex;
    QHash<QString, Known> m_known;
};

// A function-local static is built on the first call, and C++ makes that initialisation
// thread-safe, so worker threads reaching it first do not race.
Connections& connections()
{
    static Connections known;
    return known;
}

QString unknownTypeText(const DatabaseSettings& settings)
{
    return QStringLiteral("The database type \"%1\" is not recognised.").arg(settings.type());
}
} // namespace

// SqlNameQuote and DbConnection are left alone. An unrecognised DBType comes back from type() as
// the text that was read.
void loadDatabaseSettings()
{
    const DatabaseSettings settings = DatabaseSettings::read();
    DBType = settings.type();
    SqlQuote = settings.valueQuote();
    DBIP = settings.host;
    SQLUser = settings.user;
    SQLPass = settings.password;
}

// setType keeps an unrecognised code as text, so the error from OpenDatabase can still name it.
DatabaseSettings programDatabaseSettings()
{
    DatabaseSettings settings;
    settings.setType(DBType);
    settings.host = DBIP;
    settings.user = SQLUser;
    settings.password = SQLPass;
    settings.timeouts = WindowTimeouts;
    return settings;
}

// With WindowTimeouts {5, 15} and no AnswerLimit set, this gives {5, 600, 15}. Connecting takes at
// most 5 s, the opening gives up after 15 s, and each later call waits up to 600 s.
DatabaseSettings::Timeouts longRunTimeouts()
{
    return {WindowTimeouts.connectSeconds, DatabaseSettings::answerLimit(), WindowTimeouts.opening()};
}

DatabaseSettings jobDatabaseSettings()
{
    DatabaseSettings settings = programDatabaseSettings();
    settings.timeouts = longRunTimeouts();
    return settings;
}

bool OpenDatabase(QString* error)
{
    return OpenDatabase(programDatabaseSettings(), error);
}

bool OpenDatabase(const DatabaseSettings& settings, QString* error)
{
    // This check comes before DbConnection is assigned, so an unrecognised type leaves
    // DbConnection and SqlNameQuote as they were.
    if (!settings.server()) {
        if (error)
            *error = unknownTypeText(settings);
        return false;
    }
    DbConnection = SharedConnectionName;
    const bool opened = Database::openConnection(settings, DbConnection, error);
    // This is set from the server whether or not the opening succeeded.
    SqlNameQuote = settings.server() == SqlDialect::Server::PostgreSql ? QStringLiteral("\"") : QString();
    return opened;
}

void CloseDatabase()
{
    // An empty name means no shared connection exists.
    if (DbConnection.isEmpty())
        return;
    Database::closeConnection(DbConnection);
    DbConnection.clear();
}

namespace Database {

// Prefers the server's own message and falls back to Qt's text. When both are empty and the handle
// is invalid, a fixed driver text is used. simplified() folds line breaks and runs of spaces into
// one line.
QString errorText(const QSqlDatabase& db)
{
    const QSqlError e = db.lastError();
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty() && !db.isValid())
        text = QStringLiteral("The ODBC database driver is not available.");
    return text.simplified();
}

namespace {

Silence silenceOf(const DatabaseSettings::Timeouts& timeouts)
{
    return Silence{timeouts.opening(), timeouts.readWriteSeconds};
}

// Opens db; with limits, its opening and then its calls are watched for a
// server that stops answering (SilenceWatch) on every server type. An
// opening given up counts as failed, even where the driver reports the
// connection open (Qt's driver ignores failures of its own start-up
// queries), and says so.
bool openWatched(QSqlDatabase& db, const QString& name, QString* error, std::optional<Silence> silence)
{
    // The lambda always returns false, so "db.open() || failed()" gives the opening's result and
    // sets the error only on failure.
    const auto failed = [&db, error] {
        if (error)
            *error = QStringLiteral("Unable to connect to the database: %1").arg(errorText(db));
        return false;
    };
    // Without limits, the opening is not watched and no deadline is placed on later calls.
    if (!silence)
        return db.open() || failed();
    const SilenceWatch::Opened opened =
        SilenceWatch::open([&db] { return db.open(); }, portOf(db.databaseName()),
                           serverOf(db.databaseName()).toStdString(), silence->opening);
    if (opened.givenUp) {
        // Closing here leaves the named connection existing but not open, which is the same state
        // a plain failed opening leaves.
        db.close();
        if (error)
            *error = QStringLiteral("The database server %1 did not answer within %2 seconds while the connection "
                                    "opened.")
                         .arg(serverOf(db.databaseName()))
                         .arg(silence->opening);
        return false;
    }
    if (!opened.open)
        return failed();
    // Calls are watched with the per-call limit only when SilenceWatch found the connection's
    // socket. Otherwise the connection stays open with a warning.
    if (opened.socket)
        SilenceWatch::watch(db.driver(), *opened.socket, silence->calls);
    else
        qWarning("The socket of database connection %s is not found: its calls have no deadline.", qPrintable(name));
    return true;
}

// Opens the connection, watched with limits when they are given.
bool open(const QString& connectionString, std::optional<SqlDialect> dialect, const QString& name,
          QString* error, std::optional<Silence> silence = std::nullopt)
{
    // Releases any earlier connection of this name, including its watch and table entry, before
    // addDatabase reuses the name.
    closeConnection(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    // The login is taken out of the connection string and passed through the driver's user and
    // password fields. The remainder becomes the database name.
    const OdbcLogin login = splitLogin(odbcConnectionString(connectionString));
    db.setDatabaseName(login.connection);
    db.setUserName(login.user);
    db.setPassword(login.password);
    // The entry is recorded before opening, so it remains even when the opening fails, until
    // closeConnection removes it.
    connections().insert(name, {dialect, silence});
    return openWatched(db, name, error, silence);
}

} // namespace

bool openConnection(const DatabaseSettings& settings, const QString& name, QString* error)
{
    if (!settings.server()) {
        if (error)
            *error = unknownTypeText(settings);
        return false;
    }
    return openConnection(settings, ConnectionString::productDatabase(*settings.server()),
                          ConnectionString::StandardOption, name, error);
}

bool openConnection(const DatabaseSettings& settings, const QString& database, const QString& option,
                    const QString& name, QString* error)
{
    const std::optional<SqlDialect> dialect = settings.dialect();
    if (!dialect) {
        if (error)
            *error = unknownTypeText(settings);
        return false;
    }
    // Settings without timeouts give no silence limits, so the connection opens unwatched.
    std::optional<Silence> silence;
    if (settings.timeouts)
        silence = silenceOf(*settings.timeouts);
    return open(settings.connectionString(database, option), *dialect, name, error, silence);
}

namespace {

bool openString(const QString& connectionString, const QString& name, QString* error,
                std::optional<Silence> silence)
{
    // The server is inferred from the driver piece that begins the string, ignoring letter case. A
    // string matching none opens without a dialect, and columnName then returns names unchanged.
    for (const SqlDialect::Server server :
         {SqlDialect::Server::MySql, SqlDialect::Server::SqlServer, SqlDialect::Server::PostgreSql}) {
        if (connectionString.startsWith(ConnectionString::driverPart(server), Qt::CaseInsensitive))
            return open(connectionString, SqlDialect(server), name, error, silence);
    }
    return open(connectionString, std::nullopt, name, error, silence);
}

} // namespace

bool openConnection(const QString& connectionString, const QString& name, QString* error)
{
    return openString(connectionString, name, error, std::nullopt);
}

bool openConnection(const QString& connectionString, const DatabaseSettings::Timeouts& timeouts,
                    const QString& name, QString* error)
{
    // The limits go into the string for the driver, and the same values, through silenceOf, go to
    // SilenceWatch.
    return openString(
        ConnectionString::withTimeouts(connectionString, timeouts.connectSeconds, timeouts.readWriteSeconds), name,
        error, silenceOf(timeouts));
}

bool cloneConnection(const QString& from, const QString& name, QString* error)
{
    closeConnection(name);
    // The clone opens, and its calls wait, within the limits of the
    // connection it copies (its string carries the connect time-out).
    const Known source = connections().find(from);
    // The clone copies the source's driver settings and login. The copied table entry gives it the
    // same dialect and limits.
    QSqlDatabase db = QSqlDatabase::cloneDatabase(from, name);
    connections().insert(name, source);
    return openWatched(db, name, error, source.silence);
}

void closeConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle lives in its own scope so it is destroyed before removeDatabase. Qt warns
        // when a connection is removed while a handle to it still exists.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // The watch is dropped before closing, so the closed driver is no longer tracked.
        SilenceWatch::forget(db.driver());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    connections().remove(name);
}

std::optional<SqlDialect> dialect(const QString& name)
{
    return connections().find(name).dialect;
}

QSqlDatabase connection(const QString& name)
{
    return QSqlDatabase::database(name, false);
}

bool givenUp(const QString& name)
{
    // Looks up the connection without opening it. An unknown name gives an invalid handle.
    return SilenceWatch::givenUp(connection(name).driver());
}

std::optional<QString> silenceText(const QString& name, const QString& what)
{
    const QSqlDatabase db = connection(name);
    const std::optional<int> limit = SilenceWatch::limit(db.driver());
    // Returns nothing unless SilenceWatch holds a limit for this driver and one of its calls was
    // given up.
    if (!limit || !givenUp(name))
        return std::nullopt;
    return QStringLiteral("The database server %1 did not answer %2 within %3 seconds.")
        .arg(serverOf(db.databaseName()), what)
        .arg(*limit);
}

QString columnName(const QString& connection, const QString& column)
{
    const std::optional<SqlDialect> known = dialect(connection);
    return known ? known->name(column) : column;
}

} // namespace Database
