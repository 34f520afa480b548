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

namespace {
const QString SharedConnectionName = QStringLiteral("DbConnection");

// The dialect of each connection, recorded when it is opened. Worker
// threads open and close connections of their own while the windows use
// theirs, so every use of the table holds its mutex.
class Dialects {
public:
    void insert(const QString& name, const SqlDialect& dialect)
    {
        const QMutexLocker hold(&m_mutex);
        m_known.insert(name, dialect);
    }
    void remove(const QString& name)
    {
        const QMutexLocker hold(&m_mutex);
        m_known.remove(name);
    }
    std::optional<SqlDialect> find(const QString& name)
    {
        const QMutexLocker hold(&m_mutex);
        const auto found = m_known.constFind(name);
        if (found == m_known.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    QMutex m_mutex;
    QHash<QString, SqlDialect> m_known;
};

Dialects& dialects()
{
    static Dialects known;
    return known;
}

QString unknownTypeText(const DatabaseSettings& settings)
{
    return QStringLiteral("The database type \"%1\" is not recognised.").arg(settings.type());
}
} // namespace

void loadDatabaseSettings()
{
    const DatabaseSettings settings = DatabaseSettings::read();
    DBType = settings.type();
    SqlQuote = settings.valueQuote();
    DBIP = settings.host;
    SQLUser = settings.user;
    SQLPass = settings.password;
}

DatabaseSettings programDatabaseSettings()
{
    DatabaseSettings settings;
    settings.setType(DBType);
    settings.host = DBIP;
    settings.user = SQLUser;
    settings.password = SQLPass;
    return settings;
}

bool OpenDatabase(QString* error)
{
    const DatabaseSettings settings = programDatabaseSettings();
    if (!settings.server()) {
        if (error)
            *error = unknownTypeText(settings);
        return false;
    }
    DbConnection = SharedConnectionName;
    const bool opened = Database::openConnection(settings, DbConnection, error);
    SqlNameQuote = settings.server() == SqlDialect::Server::PostgreSql ? QStringLiteral("\"") : QString();
    return opened;
}

void CloseDatabase()
{
    if (DbConnection.isEmpty())
        return;
    Database::closeConnection(DbConnection);
    DbConnection.clear();
}

namespace Database {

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

// Opens db; with a limit in seconds, its opening and then its calls are
// watched for a server that stops answering (SilenceWatch) on every server
// type. An opening given up counts as failed, even where the driver reports
// the connection open (Qt's driver ignores failures of its own start-up
// queries), and says so.
bool openWatched(QSqlDatabase& db, const QString& name, QString* error, std::optional<int> silenceSeconds)
{
    const auto failed = [&db, error] {
        if (error)
            *error = QStringLiteral("Unable to connect to the database: %1").arg(errorText(db));
        return false;
    };
    if (!silenceSeconds)
        return db.open() || failed();
    const SilenceWatch::Opened opened = SilenceWatch::open([&db] { return db.open(); },
                                                           portOf(db.databaseName()), *silenceSeconds);
    if (opened.givenUp) {
        db.close();
        if (error)
            *error = QStringLiteral("The database server %1 did not answer within %2 seconds while the connection "
                                    "opened.")
                         .arg(serverOf(db.databaseName()))
                         .arg(*silenceSeconds);
        return false;
    }
    if (!opened.open)
        return failed();
    if (opened.socket)
        SilenceWatch::watch(db.driver(), *opened.socket, *silenceSeconds);
    else
        qWarning("The socket of database connection %s is not found: its calls have no deadline.", qPrintable(name));
    return true;
}

// Opens the connection, watched with a limit when one is given.
bool open(const QString& connectionString, std::optional<SqlDialect> dialect, const QString& name,
          QString* error, std::optional<int> silenceSeconds = std::nullopt)
{
    closeConnection(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    const OdbcLogin login = splitLogin(odbcConnectionString(connectionString));
    db.setDatabaseName(login.connection);
    db.setUserName(login.user);
    db.setPassword(login.password);
    if (dialect)
        dialects().insert(name, *dialect);
    return openWatched(db, name, error, silenceSeconds);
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
    std::optional<int> silence;
    if (settings.timeouts)
        silence = settings.timeouts->readWriteSeconds;
    return open(settings.connectionString(database, option), *dialect, name, error, silence);
}

namespace {

bool openString(const QString& connectionString, const QString& name, QString* error,
                std::optional<int> silenceSeconds)
{
    for (const SqlDialect::Server server :
         {SqlDialect::Server::MySql, SqlDialect::Server::SqlServer, SqlDialect::Server::PostgreSql}) {
        if (connectionString.startsWith(ConnectionString::driverPart(server), Qt::CaseInsensitive))
            return open(connectionString, SqlDialect(server), name, error, silenceSeconds);
    }
    return open(connectionString, std::nullopt, name, error, silenceSeconds);
}

} // namespace

bool openConnection(const QString& connectionString, const QString& name, QString* error)
{
    return openString(connectionString, name, error, std::nullopt);
}

bool openConnection(const QString& connectionString, const DatabaseSettings::Timeouts& timeouts,
                    const QString& name, QString* error)
{
    return openString(
        ConnectionString::withTimeouts(connectionString, timeouts.connectSeconds, timeouts.readWriteSeconds), name,
        error, timeouts.readWriteSeconds);
}

bool cloneConnection(const QString& from, const QString& name, QString* error)
{
    closeConnection(name);
    // The clone's calls have the same limit as those of the connection it copies.
    const std::optional<int> limit = SilenceWatch::limit(connection(from).driver());
    QSqlDatabase db = QSqlDatabase::cloneDatabase(from, name);
    if (const std::optional<SqlDialect> known = dialect(from))
        dialects().insert(name, *known);
    return openWatched(db, name, error, limit);
}

void closeConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        SilenceWatch::forget(db.driver());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    dialects().remove(name);
}

std::optional<SqlDialect> dialect(const QString& name)
{
    return dialects().find(name);
}

QSqlDatabase connection(const QString& name)
{
    return QSqlDatabase::database(name, false);
}

bool givenUp(const QString& name)
{
    return SilenceWatch::givenUp(connection(name).driver());
}

std::optional<QString> silenceText(const QString& name, const QString& what)
{
    const QSqlDatabase db = connection(name);
    const std::optional<int> limit = SilenceWatch::limit(db.driver());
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
