#include "dbsetup/CommandLine.h"

#include "support/ScopedEnv.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

TEST(CommandLine, ParsesTheCreationMode)
{
    const ScopedEnv adminPass("ORVANE_ADMIN_PASS", QByteArray("s3cret;{x}"));
    QString error;
    const auto command = parseCreateCommand(
        {"--create-database", "--db-type", "3", "--server", "10.0.0.5", "--admin-user", "postgres",
         "--replace-existing"},
        "/opt/orvane", &error);
    ASSERT_TRUE(command) << error.toStdString();
    EXPECT_EQ(command->choices.DBType, SqlDialect::Server::PostgreSql);
    EXPECT_EQ(command->choices.DBIP, "10.0.0.5");
    EXPECT_EQ(command->choices.AdminUser, "postgres");
    EXPECT_EQ(command->choices.AdminPass, "s3cret;{x}");
    EXPECT_TRUE(command->options.replaceExisting);
    EXPECT_EQ(command->options.dataFile, "/opt/orvane/Data.dat");

    const auto other = parseCreateCommand(
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root",
         "--data", "/tmp/s/Scripts.dat"},
        "/opt/orvane", &error);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->options.replaceExisting);
    EXPECT_EQ(other->options.dataFile, "/tmp/s/Scripts.dat");
}

TEST(CommandLine, RefusesIncompleteOrUnknownLines)
{
    const QStringList bad[] = {
        {"--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root"},
        {"--create-database", "--db-type", "4", "--server", "127.0.0.1", "--admin-user", "root"},
        {"--create-database", "--db-type", "", "--server", "127.0.0.1", "--admin-user", "root"},
        {"--create-database", "--db-type", "1", "--admin-user", "root"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--force"},
        {"--create-database", "--db-type", "1", "--server", "127.0.0.1", "--admin-user", "root", "--scripts", "/x"},
    };
    for (const QStringList& arguments : bad) {
        QString error;
        EXPECT_FALSE(parseCreateCommand(arguments, "/x", &error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CommandLine, InstalledChoicesComeFromTheSettings)
{
    TempRegistry reg;
    reg.setProductValue("DefaultSQLPass", "quilfern");
    reg.setProductValue("SwitchIP", "192.168.1.20");
    reg.setProductValue("SwitchPort", "1752");
    reg.setProductValue("SystemCode", "C");
    reg.setProductValue("SwitchMapping", "Custom");
    SetupChoices choices;
    readInstalledChoices(choices);
    EXPECT_EQ(choices.SwitchIP, "192.168.1.20");
    EXPECT_EQ(choices.SwitchPort, "1752");
    EXPECT_EQ(choices.SystemCode, "C");
    EXPECT_EQ(choices.SwitchMapping, "Custom");
    EXPECT_EQ(choices.SQLUser, "ORVUSER");
    EXPECT_EQ(choices.SQLPass, "quilfern");

    reg.setProductValue("SQLUser", "sales");
    reg.setProductValue("SQLPass", "other");
    readInstalledChoices(choices);
    EXPECT_EQ(choices.SQLUser, "sales");
    EXPECT_EQ(choices.SQLPass, "other");
}
