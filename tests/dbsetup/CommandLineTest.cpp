/*
 * Checks parseSetupCommand and readInstalledChoices, which turn a setup program's arguments,
 * environment and stored product settings into a SetupCommand: its mode, its SetupChoices and its
 * creation options. Each mode is one of --create-database, --install, --upgrade-database or
 * --start-collector, and accepts only its own options. Passwords come from environment variables
 * and never from the arguments. Every rejected line must give back an error text.
 */
#include "dbsetup/CommandLine.h"

#include "support/ScopedEnv.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

using namespace DbSetup;

TEST(CommandLine, ParsesTheCreationMode)
{
    // The admin password is not among the arguments, so parseSetupCommand has to read it from
    // ORVANE_ADMIN_PASS. The semicolon and braces in the value must reach AdminPass unchanged.
    // ScopedEnv sets the variable for this test only.
    const ScopedEnv adminPass("ORVANE_ADMIN_PASS", QByteArray("s3cret;{x}"));
    QString error;
    const auto command = parseSetupCommand(
        {"--create-database", "--db-type", "3", "--server", "10.0.0.5", "--admin-user", "postgres",
         "--replace-existing"},
        "/opt/orvane", &error);
    // On failure the parser's own error text is printed, so a broken case says why it was refused.
    ASSERT_TRUE(command) << error.toStdString();
    EXPECT_EQ(command->mode, SetupMode::CreateDatabase);
    // Type 3 is PostgreSQL, and passing --replace-existing alone sets replaceExisting.
    EXPECT_EQ(command->choices.DBType, SqlDialect::Server::PostgreSql);
    EXPECT_EQ(command->choices.DBIP, "10.0.0.5");
    EXPECT_EQ(command->choices.AdminUser, "postgres");
    EXPECT_EQ(command->choices.AdminPass, "s3cret;{x}");
    EXPECT_TRUE(command->options.replaceExisting);
    // Without --data, the data file is the folder passed as the second argument joined with
    // Data.dat.
    EXPECT_EQ(command->options.dataFile, "/opt/orvane/Data.dat");

    // Type 1 with an explicit --data path and no --replace-existing, so replaceExisting stays
    // false and the given path is kept as it is.
    const auto other = parseSetupCommand(
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root",
         "--data", "/tmp/s/Scripts.dat"},
        "/opt/orvane", &error);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->options.replaceExisting);
    EXPECT_EQ(other->options.dataFile, "/tmp/s/Scripts.dat");
}

TEST(CommandLine, RefusesIncompleteOrUnknownLines)
{
    // Each line is refused for its own reason. The first creation lines lack a mode, give a type
    // of 4 or an empty type, or leave out the server, the admin user or the value after
    // --admin-user. The rest add an unknown option, join two modes, or pass a --model, link or
    // serial option to a mode that does not take it.
    const QStringList bad[] = {
        {"--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root"},
        {"--create-database", "--db-type", "4", "--server", "127.0.0.1", "--admin-user", "root"},
        {"--create-database", "--db-type", "", "--server", "127.0.0.1", "--admin-user", "root"},
        {"--create-database", "--db-type", "1", "--admin-user", "root"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--force"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--scripts", "/x"},
        {"--create-database", "--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "1"},
        // --install: one link, a known model, a valid address and serial settings
        {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "1"},
        {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "1",
         "--switch-ip", "10.0.0.9", "--switch-port", "1752", "--serial", "1,9600,N,8,1"},
        {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "1",
         "--switch-ip", "10.0.0.256", "--switch-port", "1752"},
        {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "5",
         "--switch-ip", "10.0.0.9", "--switch-port", "1752"},
        {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "c",
         "--switch-ip", "10.0.0.9", "--switch-port", "1752"},
        {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "1",
         "--serial", "15,9600,N,8,1"},
        {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "1",
         "--serial", "1,9600,N,8"},
        {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--model", "1",
         "--serial", "1,9600,N,8,1", "--sql-user", ""},
        {"--upgrade-database", "--db-type", "1"},
        {"--upgrade-database", "--replace-existing"},
        {"--upgrade-database", "--switch-ip", "10.0.0.9"},
        {"--start-collector", "--data", "/x"},
        {"--start-collector", "--install"},
    };
    // Every refused line must also leave a non-empty error, so the caller always has something to
    // show.
    for (const QStringList& arguments : bad) {
        QString error;
        EXPECT_FALSE(parseSetupCommand(arguments, "/x", &error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CommandLine, InstalledChoicesComeFromTheSettings)
{
    TempRegistry reg;
    // Only SQLUser and SQLPass are left unset here, so the fallbacks checked below are the ones
    // used.
    reg.setProductValue("DefaultSQLPass", "quilfern");
    reg.setProductValue("SwitchIP", "192.168.1.20");
    reg.setProductValue("SwitchPort", "1752");
    reg.setProductValue("SystemCode", "C");
    reg.setProductValue("SwitchMapping", "Custom");
    SetupChoices choices;
    // With no SQLUser or SQLPass stored, SQLUser falls back to ORVUSER and SQLPass to the stored
    // DefaultSQLPass. The switch settings are copied across as they are.
    readInstalledChoices(choices);
    EXPECT_EQ(choices.SwitchIP, "192.168.1.20");
    EXPECT_EQ(choices.SwitchPort, "1752");
    EXPECT_EQ(choices.SystemCode, "C");
    EXPECT_EQ(choices.SwitchMapping, "Custom");
    EXPECT_EQ(choices.SQLUser, "ORVUSER");
    EXPECT_EQ(choices.SQLPass, "quilfern");

    // Once both are stored, they win over the fallbacks when readInstalledChoices fills the same
    // SetupChoices again.
    reg.setProductValue("SQLUser", "sales");
    reg.setProductValue("SQLPass", "other");
    readInstalledChoices(choices);
    EXPECT_EQ(choices.SQLUser, "sales");
    EXPECT_EQ(choices.SQLPass, "other");
}

TEST(CommandLine, ParsesTheInstallationAndTheUpgrade)
{
    // The SQL password for a named account is read from ORVANE_SQL_PASS, just as the admin
    // password is read from its own variable.
    const ScopedEnv sqlPass("ORVANE_SQL_PASS", QByteArray("daily;pw"));
    const QStringList common = {"--install", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root"};
    QString error;
    // The IP link gives CommMethod 1 and leaves SwitchComm empty. Model 4 maps to the Mitel 5000
    // mapping. Without --sql-user, defaultAccount stays true.
    const auto ip = parseSetupCommand(common + QStringList{"--switch-ip", "10.0.0.9", "--switch-port", "1752", "--model", "4"},
                                      "/opt/orvane", &error);
    ASSERT_TRUE(ip) << error.toStdString();
    EXPECT_EQ(ip->mode, SetupMode::Install);
    EXPECT_EQ(ip->choices.CommMethod, 1);
    EXPECT_EQ(ip->choices.SwitchIP, "10.0.0.9");
    EXPECT_EQ(ip->choices.SwitchPort, "1752");
    EXPECT_EQ(ip->choices.SwitchComm, "");
    EXPECT_EQ(ip->choices.SystemCode, "4");
    EXPECT_EQ(ip->choices.SwitchMapping, "Mitel 5000");
    EXPECT_TRUE(ip->defaultAccount);

    // The serial value is split at its commas into port, baud, parity, data bits and stop bits.
    // Port 14 is accepted where 15 was refused above. The serial link gives CommMethod 2 and an
    // empty SwitchIP, and model C maps to Custom. Passing --sql-user clears defaultAccount and
    // takes the password from the environment.
    const auto serial = parseSetupCommand(common + QStringList{"--serial", "14,921600,S,5,1.5", "--model", "C", "--sql-user", "sales"},
                                          "/opt/orvane", &error);
    ASSERT_TRUE(serial) << error.toStdString();
    EXPECT_EQ(serial->choices.CommMethod, 2);
    EXPECT_EQ(serial->choices.SwitchIP, "");
    EXPECT_EQ(serial->choices.SwitchComm, "14");
    EXPECT_EQ(serial->choices.SwitchBaud, "921600");
    EXPECT_EQ(serial->choices.SwitchParity, "S");
    EXPECT_EQ(serial->choices.SwitchBits, "5");
    EXPECT_EQ(serial->choices.SwitchStop, "1.5");
    EXPECT_EQ(serial->choices.SystemCode, "C");
    EXPECT_EQ(serial->choices.SwitchMapping, "Custom");
    EXPECT_FALSE(serial->defaultAccount);
    EXPECT_EQ(serial->choices.SQLUser, "sales");
    EXPECT_EQ(serial->choices.SQLPass, "daily;pw");

    // The upgrade accepts --data, while --db-type, --replace-existing and link options were
    // refused for it above.
    const auto upgrade = parseSetupCommand({"--upgrade-database", "--data", "/srv/Data.dat"}, "/opt/orvane", &error);
    ASSERT_TRUE(upgrade) << error.toStdString();
    EXPECT_EQ(upgrade->mode, SetupMode::UpgradeDatabase);
    EXPECT_EQ(upgrade->options.dataFile, "/srv/Data.dat");

    // Starting the collector takes no options at all.
    const auto start = parseSetupCommand({"--start-collector"}, "/opt/orvane", &error);
    ASSERT_TRUE(start) << error.toStdString();
    EXPECT_EQ(start->mode, SetupMode::StartCollector);
}
