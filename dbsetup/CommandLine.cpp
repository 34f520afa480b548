/*
 * Turns the setup program's command line into a SetupCommand and reads back the choices an
 * installation has already written. parseSetupCommand makes one pass that sorts each argument into
 * a mode, the --replace-existing flag or a valued option, then checks the set as a whole. It then
 * branches on the single mode, and each branch accepts only its own options. The SetupChoices
 * fields are filled through the setters of the wizard's choices, so a command-line install and a
 * wizard install produce the same choices. readInstalledChoices is the reverse path: it takes the
 * link and the daily login from the stored settings and the database settings.
 */
#include "dbsetup/CommandLine.h"

#include "dbsetup/WizardChoices.h"
#include "shared/DatabaseSettings.h"
#include "shared/PbxModels.h"
#include "shared/Settings.h"

#include <QDir>
#include <QHash>

namespace DbSetup {

// The --model line is built from PbxModels::codes, so the usage text lists the same model codes
// that --model accepts below.
const QString DbSetupUsage = QStringLiteral(
                                 "Usage: orvane_dbsetup                   shows the setup wizard\n"
                                 "       orvane_dbsetup --create-database --db-type 1|2|3 --server ADDRESS\n"
                                 "                      --admin-user USER [--replace-existing] [--data FILE]\n"
                                 "  Creates the Orvane database (1 MySQL/MariaDB, 2 SQL Server, 3 PostgreSQL)\n"
                                 "  with the administrator password taken from ORVANE_ADMIN_PASS.\n"
                                 "  --replace-existing  removes an existing Orvane database first\n"
                                 "  --data FILE         the archive of the creation scripts (default: Data.dat in this program's folder)\n"
                                 "       orvane_dbsetup --install (the options of --create-database)\n"
                                 "                      (--switch-ip ADDRESS --switch-port PORT | --serial COMM,BAUD,PARITY,BITS,STOP)\n"
                                 "                      --model ")
    + PbxModels::codes(QStringLiteral("|"), QStringLiteral("|")) + QStringLiteral(" [--sql-user NAME]\n"
                                                                                  "  Installs the suite as root: settings, the collector service, the daily tasks and the database.\n"
                                                                                  "  --sql-user NAME     a daily login of your own (password from ORVANE_SQL_PASS); without it the\n"
                                                                                  "                      default login ORVUSER is created\n"
                                                                                  "       orvane_dbsetup --upgrade-database [--data FILE]\n"
                                                                                  "  Upgrades the installation's 1.8 database in place, as root.\n"
                                                                                  "       orvane_dbsetup --start-collector\n"
                                                                                  "  Starts the collector where no service manager starts it with the machine.\n");

namespace {

using Fail = std::optional<SetupCommand>;

// Sets *error when a pointer is given and returns an empty result, so each rejection in the parser
// is a single return statement.
Fail fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

// The serial link's five values, each one of its list's entries.
bool setSerial(SetupChoices& choices, const QString& text)
{
    // Splitting on commas means no value can contain a comma. For example, "1,9600,N,8" gives four
    // parts and is refused.
    const QStringList parts = text.split(QLatin1Char(','));
    // The order of the lists fixes the order of the values: port, baud rate, parity, data bits and
    // stop bits. For "1,9600,N,8,1", "1" must be in CommPorts, "9600" in BaudRates, and so on.
    const QList<const QStringList*> lists = {&CommPorts, &BaudRates, &Parities, &DataBitsList, &StopBitsList};
    if (parts.size() != lists.size())
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!lists.at(i)->contains(parts.at(i)))
            return false;
    }
    // The link is set only after all five values have passed, so a refused text leaves choices
    // untouched.
    setSerialLink(choices, parts[0], parts[1], parts[2], parts[3], parts[4]);
    return true;
}

} // namespace

std::optional<SetupCommand> parseSetupCommand(const QStringList& arguments, const QString& programFolder,
                                              QString* error)
{
    SetupCommand command;
    // The default archive is set before parsing and is replaced only when --data is given.
    command.options.dataFile = QDir(programFolder).filePath(QStringLiteral("Data.dat"));
    QStringList modes;
    QHash<QString, QString> values;
    static const QStringList valued = {"--db-type", "--server", "--admin-user", "--data", "--switch-ip",
                                       "--switch-port", "--serial", "--model", "--sql-user"};
    // Arguments are handled strictly in order. A repeated valued option overwrites the earlier
    // one, so the last value wins.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("--create-database") || arg == QLatin1String("--install")
            || arg == QLatin1String("--upgrade-database") || arg == QLatin1String("--start-collector")) {
            // Modes are collected rather than acted on, so "--install --install" counts as two
            // modes and is refused by the check that follows.
            modes.append(arg);
        } else if (arg == QLatin1String("--replace-existing")) {
            command.options.replaceExisting = true;
        } else if (valued.contains(arg)) {
            // The next argument is taken as the value whatever it is. "--server --install"
            // therefore gives the server the text "--install" rather than naming a mode.
            if (++i >= arguments.size())
                return fail(error, arg + QStringLiteral(" needs a value."));
            values.insert(arg, arguments.at(i));
        } else {
            return fail(error, QStringLiteral("Unknown argument: ") + arg);
        }
    }
    // No mode at all (an empty argument list included) and more than one mode both fail here. The
    // caller must decide for itself when to show the wizard instead.
    if (modes.size() != 1)
        return fail(error, QStringLiteral("Name one of --create-database, --install, --upgrade-database or "
                                          "--start-collector."));
    if (values.contains(QStringLiteral("--data")))
        command.options.dataFile = values.value(QStringLiteral("--data"));

    const QString mode = modes.first();
    // Returns false after setting *error when any of the options is present while the mode is not
    // modeName. The error is set through fail, whose empty result is discarded.
    const auto usedOnlyBy = [&](const QStringList& options, const QString& modeName) -> bool {
        for (const QString& option : options) {
            if (values.contains(option) && mode != modeName) {
                fail(error, option + QStringLiteral(" belongs to ") + modeName + QLatin1Char('.'));
                return false;
            }
        }
        return true;
    };
    // Install-only options are rejected before the mode branches, so every other mode inherits
    // this check.
    if (!usedOnlyBy({"--switch-ip", "--switch-port", "--serial", "--model", "--sql-user"}, "--install"))
        return std::nullopt;
    if (mode == QLatin1String("--start-collector")) {
        // Any valued option, --data included, makes --start-collector fail.
        if (!values.isEmpty() || command.options.replaceExisting)
            return fail(error, QStringLiteral("--start-collector takes no options."));
        command.mode = SetupMode::StartCollector;
        return command;
    }
    if (mode == QLatin1String("--upgrade-database")) {
        // The upgrade reads its server from the installation's settings, so server options are
        // refused here instead of being silently ignored.
        for (const char* name : {"--db-type", "--server", "--admin-user"}) {
            const QString option = QString::fromLatin1(name);
            if (values.contains(option))
                return fail(error, option + QStringLiteral(" does not belong to --upgrade-database: the "
                                                           "installation's settings name the database."));
        }
        if (command.options.replaceExisting)
            return fail(error, QStringLiteral("--replace-existing does not belong to --upgrade-database."));
        command.mode = SetupMode::UpgradeDatabase;
        return command;
    }

    // When --db-type is absent, an empty text is looked up.
    const std::optional<SqlDialect> dialect = SqlDialect::forType(values.value(QStringLiteral("--db-type")));
    if (!dialect)
        return fail(error, QStringLiteral("--db-type must be 1 (MySQL), 2 (SQL Server) or 3 (PostgreSQL)."));
    command.choices.DBIP = values.value(QStringLiteral("--server"));
    command.choices.AdminUser = values.value(QStringLiteral("--admin-user"));
    if (command.choices.DBIP.isEmpty() || command.choices.AdminUser.isEmpty())
        return fail(error, QStringLiteral("--server and --admin-user are required."));
    command.choices.DBType = dialect->server();
    // An unset ORVANE_ADMIN_PASS gives an empty password, and it is not refused here.
    command.choices.AdminPass = qEnvironmentVariable("ORVANE_ADMIN_PASS");
    if (mode == QLatin1String("--create-database")) {
        command.mode = SetupMode::CreateDatabase;
        return command;
    }

    command.mode = SetupMode::Install;
    // Either of the two IP options selects the IP link. The missing one is passed to setIpLink as
    // an empty text.
    const bool ip = values.contains(QStringLiteral("--switch-ip")) || values.contains(QStringLiteral("--switch-port"));
    const bool serial = values.contains(QStringLiteral("--serial"));
    // True when both or neither link is named. A command that gives only --switch-port still
    // counts as an IP link here and is judged by setIpLink.
    if (ip == serial)
        return fail(error, QStringLiteral("--install needs either --switch-ip and --switch-port, or --serial."));
    if (ip && !setIpLink(command.choices, values.value(QStringLiteral("--switch-ip")), values.value(QStringLiteral("--switch-port"))))
        return fail(error, QStringLiteral("--switch-ip must be an address such as 192.168.1.20."));
    if (serial && !setSerial(command.choices, values.value(QStringLiteral("--serial"))))
        return fail(error, QStringLiteral("--serial must be COMM,BAUD,PARITY,BITS,STOP from the link page's "
                                          "lists, such as 1,9600,N,8,1."));
    const PbxModel* model = PbxModels::byCode(values.value(QStringLiteral("--model")));
    if (!model)
        return fail(error, QStringLiteral("--model must be %1.").arg(PbxModels::codes(QStringLiteral(", "), QStringLiteral(" or "))));
    // The model is stored by its position in PbxModels::all(), the index the wizard's model choice
    // uses.
    setModel(command.choices, int(PbxModels::all().indexOf(*model)));
    if (values.contains(QStringLiteral("--sql-user"))) {
        // Cleared before the name is checked, but an empty name returns failure anyway, so the
        // flag is not seen in that case.
        command.defaultAccount = false;
        if (values.value(QStringLiteral("--sql-user")).isEmpty())
            return fail(error, QStringLiteral("--sql-user needs a login name."));
        // The custom login's password comes from ORVANE_SQL_PASS and is empty when that variable
        // is unset.
        setAccount(command.choices, true, values.value(QStringLiteral("--sql-user")),
                   qEnvironmentVariable("ORVANE_SQL_PASS"));
    }
    return command;
}

void readInstalledChoices(SetupChoices& choices)
{
    // A stored communication method that is not a number becomes 0.
    choices.CommMethod = Settings::text(Setting::CommMethod).toInt();
    choices.SwitchIP = Settings::text(Setting::SwitchIP);
    choices.SwitchPort = Settings::text(Setting::SwitchPort);
    choices.SystemCode = Settings::text(Setting::SystemCode);
    choices.SwitchMapping = Settings::text(Setting::SwitchMapping);
    // The daily login comes from the database settings rather than from separate registry values.
    const DatabaseSettings daily = DatabaseSettings::read();
    choices.SQLUser = daily.user;
    choices.SQLPass = daily.password;
}

} // namespace DbSetup
