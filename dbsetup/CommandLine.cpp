#include "dbsetup/CommandLine.h"

#include "shared/DatabaseSettings.h"
#include "shared/modReg.h"

#include <QDir>

const QString DbSetupUsage = QStringLiteral(
    "Usage: orvane_dbsetup --create-database --db-type 1|2|3 --server ADDRESS\n"
    "                      --admin-user USER [--replace-existing] [--data FILE]\n"
    "  Creates the Orvane database (1 MySQL/MariaDB, 2 SQL Server, 3 PostgreSQL)\n"
    "  with the administrator password taken from ORVANE_ADMIN_PASS.\n"
    "  --replace-existing  removes an existing Orvane database first\n"
    "  --data FILE         the archive of the creation scripts (default: Data.dat in this program's folder)\n");

std::optional<CreateCommand> parseCreateCommand(const QStringList& arguments,
                                                const QString& programFolder, QString* error)
{
    CreateCommand command;
    command.options.dataFile = QDir(programFolder).filePath(QStringLiteral("Data.dat"));
    bool create = false;
    QString dbType;
    const auto fail = [error](const QString& text) -> std::optional<CreateCommand> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        QString* target = nullptr;
        if (arg == QLatin1String("--create-database"))
            create = true;
        else if (arg == QLatin1String("--replace-existing"))
            command.options.replaceExisting = true;
        else if (arg == QLatin1String("--db-type"))
            target = &dbType;
        else if (arg == QLatin1String("--server"))
            target = &command.choices.DBIP;
        else if (arg == QLatin1String("--admin-user"))
            target = &command.choices.AdminUser;
        else if (arg == QLatin1String("--data"))
            target = &command.options.dataFile;
        else
            return fail(QStringLiteral("Unknown argument: ") + arg);
        if (target) {
            if (++i >= arguments.size())
                return fail(arg + QStringLiteral(" needs a value."));
            *target = arguments.at(i);
        }
    }
    if (!create)
        return fail(QStringLiteral("Nothing to do: --create-database is the only mode without windows."));
    const std::optional<SqlDialect> dialect = SqlDialect::forType(dbType);
    if (!dialect)
        return fail(QStringLiteral("--db-type must be 1 (MySQL), 2 (SQL Server) or 3 (PostgreSQL)."));
    if (command.choices.DBIP.isEmpty() || command.choices.AdminUser.isEmpty())
        return fail(QStringLiteral("--server and --admin-user are required."));
    command.choices.DBType = dialect->server();
    command.choices.AdminPass = qEnvironmentVariable("ORVANE_ADMIN_PASS");
    return command;
}

void readInstalledChoices(SetupChoices& choices)
{
    choices.CommMethod = readProductValue(QStringLiteral("CommMethod")).toInt();
    choices.SwitchIP = readProductValue(QStringLiteral("SwitchIP"));
    choices.SwitchPort = readProductValue(QStringLiteral("SwitchPort"));
    choices.SystemCode = readProductValue(QStringLiteral("SystemCode"));
    choices.SwitchMapping = readProductValue(QStringLiteral("SwitchMapping"));
    const DatabaseSettings daily = DatabaseSettings::read();
    choices.SQLUser = daily.user;
    choices.SQLPass = daily.password;
}
