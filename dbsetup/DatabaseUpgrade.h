#pragma once

#include "shared/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <optional>

// Brings an older (1.8) product database to the current layout in place:
// the table tblcostcount, tblextensions.ExtensionNo six characters wide and
// tblphonedata.ID an integer key whose values the server generates. Each
// change is made only when the catalogue shows it is missing, so the
// upgrade can run again and then changes nothing.

// What the catalogue says about the parts the upgrade may change.
struct UpgradeFacts {
    bool costCountExists = false;
    QString extensionType;      // the catalogue's data type, lower case ("char", "character varying")
    int extensionLength = 0;    // its width; 0 when it has none
    QString idType;             // data type of tblphonedata.ID, lower case
    QString idColumnType;       // MySQL: the full column type ("int(11) unsigned")
    bool idGenerated = false;   // AUTO_INCREMENT, a sequence default or an identity
    bool idKeyed = false;       // the table has a primary key (MySQL: ID has an index)
    QString dailyLogin;         // PostgreSQL: the daily login's role, empty when it has none
};

// The statements that make the missing changes, in order. costCountScript
// holds the creation script's statements for tblcostcount (its table and
// index), so the table is made as a new database has it.
QStringList upgradeStatements(SqlDialect::Server server, const UpgradeFacts& facts,
                              const QStringList& costCountScript);

// The creation script's statements that make tblcostcount.
QStringList costCountStatements(const QStringList& script);

// Reads the facts on an open connection to the product database; the daily
// login's name is dailyLogin (the registry's SQLUser).
std::optional<UpgradeFacts> readUpgradeFacts(const QString& connection, SqlDialect::Server server,
                                             const QString& dailyLogin, QString* error);

// The upgrade of the installation's database: DBType ("1" MySQL, "2" SQL
// Server, any other PostgreSQL) and DBIP from the registry, the login ORVANE
// with the password DefaultSQLPass, the product database, and the scripts'
// archive dataFile (Data.dat). Stops at the first failure with *error set;
// what ran before it stays, and a rerun goes on from there.
bool UpgradeDatabase(const QString& dataFile, QString* error);
