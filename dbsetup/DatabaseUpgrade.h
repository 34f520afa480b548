#pragma once

#include "dbsetup/DatabaseScript.h"
#include "shared/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace DbSetup {

// Brings an older (1.8) product database to the current layout in place:
// the table tblcostcount, tblextensions.ExtensionNo six characters wide,
// the tables of the collector's and the importer's commit evidence,
// tblphonedata.ID an integer key whose values the server generates and, on
// PostgreSQL, the function through which the daily login analyses tables
// (an earlier version's, which searched a caller's temporary tables first,
// is replaced). Each
// change is made only when the catalogue shows it is missing, so the
// upgrade can run again and then changes nothing. Where the server's DDL is
// transactional (PostgreSQL, SQL Server) the changes are made in one
// transaction, so a refused step leaves the database as it was; on MySQL a
// refused step leaves the earlier ones done, and a rerun makes the rest.

// What the catalogue says about the parts the upgrade may change.
struct UpgradeFacts {
    bool costCountExists = false;
    bool rawStoresExists = false; // the collector's store tokens
    QString extensionType;        // the catalogue's data type, lower case ("char", "character varying")
    int extensionLength = 0;      // its width; 0 when it has none
    QString idType;               // data type of tblphonedata.ID, lower case
    QString idColumnType;         // MySQL: the full column type ("int(11) unsigned")
    bool idGenerated = false;     // AUTO_INCREMENT, a sequence default or an identity
    bool idKeyed = false;         // the table has a primary key (MySQL: ID has an index)
    QString dailyLogin;           // PostgreSQL: the daily login's role, empty when it has none
    // PostgreSQL: the owner of tblphonedata when it is not the upgrade's
    // login (an administrator made the database), and whether the login may
    // act as that owner (a superuser, or a member of the owner's role).
    QString tableOwner;
    bool mayActAsOwner = true;
    // PostgreSQL: the creation script's function that analyses a table for
    // the daily login (SqlDialect::AnalyseFunction) is not there.
    bool analyseFunctionMissing = false;
    // PostgreSQL: that function is there in an earlier version's form, whose
    // search path is not its schema followed by pg_temp, so that a caller's
    // temporary table of a product table's name is the one analysed.
    bool analyseFunctionOld = false;
    // The importer's evidence of its imports (tblimportstores) is there.
    bool importStoresExists = false;
};

// The statements that make the missing changes, in order. script is the
// creation script: a missing table is made by its statements (its table and
// index), as a new database has it. On PostgreSQL,
// with a tableOwner, they begin by acting as that owner for the rest of the
// transaction: only the owner may alter its tables, and a sequence owned by
// a column must have the column's table's owner.
QStringList upgradeStatements(SqlDialect::Server server, const UpgradeFacts& facts, const QStringList& script);

// The creation script's statements that make a table (and its indexes):
// "CREATE TABLE <table> (" and "CREATE INDEX ... ON <table> (".
QStringList tableStatements(const QStringList& script, const QString& table);

// Reads the facts on an open connection to the product database; the daily
// login's name is dailyLogin (the registry's SQLUser).
std::optional<UpgradeFacts> readUpgradeFacts(const QString& connection, SqlDialect::Server server,
                                             const QString& dailyLogin, QString* error);

// The upgrade of the installation's database: DBType ("1" MySQL, "2" SQL
// Server, any other PostgreSQL) and DBIP from the registry, the login ORVANE
// with the password DefaultSQLPass, the product database, and the scripts'
// archive dataFile (Data.dat). Stops at the first failure with *error set:
// on PostgreSQL and SQL Server nothing is then changed; on MySQL the steps
// before it stay, and a rerun goes on from there. Each change made is
// reported to progress.
bool UpgradeDatabase(const QString& dataFile, QString* error, const ScriptProgress& progress = {});

} // namespace DbSetup
