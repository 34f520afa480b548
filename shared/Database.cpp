#include "shared/Database.h"

#include "shared/ConnectionString.h"
#include "shared/SqlDialect.h"
#include "shared/modReg.h"

#include <QHash>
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

// The server type of each open connection, from the driver piece it was built with.
QHash<QString, QString>& serverTypes()
{
    static QHash<QString, QString> types;
    return types;
}

QString typeOfConnectionString(const QString& connectionString)
{
    for (const char* type : {"1", "2", "3"}) {
        if (connectionString.startsWith(ConnectionString::driverPart(QLatin1String(type)), Qt::CaseInsensitive))
            return QLatin1String(type);
    }
    return {};
}
} // namespace

void loadDatabaseSettings()
{
    DBType = readProductValue(QStringLiteral("DBType"));
    SqlQuote = SqlDialect::valueQuoteFor(DBType);
    DBIP = readProductValue(QStringLiteral("DBIP"));
    SQLUser = readProductValue(QStringLiteral("SQLUser"));
    if (SQLUser.isEmpty())
        SQLUser = QStringLiteral("ORVUSER");
    SQLPass = readProductValue(QStringLiteral("SQLPass"));
    if (SQLPass.isEmpty())
        SQLPass = readProductValue(QStringLiteral("DefaultSQLPass"));
}

bool OpenDatabase(QString* error)
{
    const QString connectionString = ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass);
    if (connectionString.isEmpty()) {
        if (error)
            *error = QStringLiteral("The database type \"%1\" is not recognised.").arg(DBType);
        return false;
    }
    DbConnection = SharedConnectionName;
    const bool opened = Database::openConnection(connectionString, DbConnection, error);
    SqlNameQuote = DBType == QLatin1String("3") ? QStringLiteral("\"") : QString();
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

bool openConnection(const QString& connectionString, const QString& name, QString* error)
{
    closeConnection(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    const OdbcLogin login = splitLogin(odbcConnectionString(connectionString));
    db.setDatabaseName(login.connection);
    db.setUserName(login.user);
    db.setPassword(login.password);
    serverTypes().insert(name, typeOfConnectionString(connectionString));
    if (db.open())
        return true;
    if (error)
        *error = QStringLiteral("Unable to connect to the database: %1").arg(errorText(db));
    return false;
}

void closeConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    serverTypes().remove(name);
}

QString serverType(const QString& name)
{
    return serverTypes().value(name);
}

QSqlDatabase connection(const QString& name)
{
    return QSqlDatabase::database(name, false);
}

} // namespace Database
