/*
 * Checks the SQL scripts under dbsetup and the helpers that read them. scriptLines splits raw
 * bytes into non-blank statement lines, and ConvertInsertQuotes turns double-quoted values in an
 * INSERT into apostrophes. Each server's script must hold one statement per CR LF line and create
 * every table in Tables once, with the keys, defaults and indexes checked here. The reference TSV
 * files must be present in every script as ('code', 'name') rows, with codes made of digits and no
 * code a prefix of another.
 */
#include "dbsetup/DatabaseScript.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace DbSetup;

namespace {

// Scripts and reference TSVs are read from the source tree, not from the built Data.dat.
const QString DbSetupDir = QStringLiteral(ORVANE_SOURCE_DIR "/dbsetup");

using TestDatabase::Tables;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The script's lines as the setup program sees them, after scriptLines.
QStringList scriptOf(SqlDialect::Server server)
{
    return scriptLines(readAll(QDir(DbSetupDir).filePath(scriptFileName(server))));
}

// The reference rows of one file, code and name.
QList<QStringList> referenceRows(const QString& file)
{
    // Skipping empty parts drops the empty piece after the final newline. The loop below starts at
    // 1 to skip the header row. Each row is split at tabs into code and name.
    const QStringList lines = QString::fromUtf8(readAll(DbSetupDir + "/reference/" + file))
                                  .split('\n', Qt::SkipEmptyParts);
    QList<QStringList> rows;
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows.append(lines.at(i).split('\t'));
    return rows;
}

const SqlDialect::Server AllServers[] = {SqlDialect::Server::MySql, SqlDialect::Server::SqlServer,
                                         SqlDialect::Server::PostgreSql};

} // namespace

// Double quotes after "VALUES " become apostrophes, while quoted names in the column list stay.
// VALUES is matched in either case, but a missing blank after it, or no VALUES at all, gives no
// result. Lines that do not start with uppercase INSERT, and values already in apostrophes, come
// back unchanged.
TEST(DatabaseScript, ConvertInsertQuotes)
{
    const struct {
        QString line;
        std::optional<QString> expected;
    } cases[] = {
        {R"(INSERT INTO t (a) VALUES ("x", "y");)", R"(INSERT INTO t (a) VALUES ('x', 'y');)"},
        {R"(INSERT INTO t ("3PTUser") VALUES ("root");)", R"(INSERT INTO t ("3PTUser") VALUES ('root');)"},
        {R"(INSERT INTO t (a) values ("x");)", R"(INSERT INTO t (a) values ('x');)"},
        {R"(INSERT INTO t (a) VALUES('x');)", std::nullopt}, // no "VALUES " with its blank
        {R"(INSERT INTO t SELECT "x";)", std::nullopt},
        {R"(insert into t (a) VALUES ("x");)", R"(insert into t (a) VALUES ("x");)"},
        {R"(CREATE TABLE "t" ("a" int);)", R"(CREATE TABLE "t" ("a" int);)"},
        {R"(INSERT INTO t (a) VALUES ('it''s');)", R"(INSERT INTO t (a) VALUES ('it''s');)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertInsertQuotes(c.line), c.expected) << c.line.toStdString();
}

TEST(DatabaseScript, LinesEndAtCrLfCrOrLfAndBlanksHoldNoStatement)
{
    // CR LF, a lone CR and a lone LF each end a line, and blank or whitespace-only lines are
    // dropped. A lone byte 0xE9, which is not valid UTF-8, comes out as U+00E9.
    EXPECT_EQ(scriptLines("A;\r\nB;\rC;\nD;"), QStringList({"A;", "B;", "C;", "D;"}));
    EXPECT_EQ(scriptLines("A;\r\n\r\n  \r\nB;\r\n"), QStringList({"A;", "B;"}));
    EXPECT_EQ(scriptLines("INSERT INTO t (a) VALUES ('\xe9');"),
              QStringList({QString::fromUtf8("INSERT INTO t (a) VALUES ('\u00e9');")}));
}

TEST(DatabaseScript, ScriptsAreOneStatementPerCrLfLineWithEveryTable)
{
    for (SqlDialect::Server server : AllServers) {
        const QString name = scriptFileName(server);
        SCOPED_TRACE(name.toStdString());
        const QByteArray raw = readAll(QDir(DbSetupDir).filePath(name));
        // Counting '\n' and '\r' against "\r\n" proves every line ends in CR LF with no lone CR or
        // LF. The line count then proves there are no blank lines.
        ASSERT_TRUE(raw.endsWith("\r\n"));
        EXPECT_EQ(raw.count('\n'), raw.count("\r\n")) << "every line ends with CR LF";
        EXPECT_EQ(raw.count('\r'), raw.count("\r\n")) << "no lone CR";
        const QStringList lines = scriptOf(server);
        EXPECT_EQ(lines.size(), raw.count("\r\n")) << "no blank lines";
        for (const QString& line : lines) {
            EXPECT_TRUE(line.endsWith(';')) << line.left(80).toStdString();
            // A function's (or a DO block's) dollar-quoted body holds statements of its own.
            const QString outside = QString(line).remove(QRegularExpression("\\$(\\w*)\\$.*\\$\\1\\$"));
            EXPECT_EQ(outside.count(';'), 1) << "one statement: " << line.left(80).toStdString();
            EXPECT_FALSE(line.startsWith("--") || line.startsWith("/*"));
            if (line.startsWith("INSERT")) {
                EXPECT_TRUE(line.contains("VALUES ")) << line.left(80).toStdString();
                // INSERTs must already be in apostrophe form, so ConvertInsertQuotes returns them
                // unchanged.
                EXPECT_EQ(ConvertInsertQuotes(line), line) << "values are written in apostrophes";
            }
        }
        for (const QString& table : Tables) {
            // The blank and parenthesis after the name keep a table from also matching a longer
            // name that begins with it.
            EXPECT_EQ(lines.filter(QRegularExpression("^CREATE TABLE " + table + " \\(")).size(), 1)
                << table.toStdString();
        }
    }
}

// MySQL and SQL Server scripts create and enter their database in their first two lines. The SQL
// Server script inserts one row per INSERT. The PostgreSQL script neither creates nor enters a
// database.
TEST(DatabaseScript, ScriptsCreateAndEnterTheDatabaseAsTheirServerNeeds)
{
    const QStringList mysql = scriptOf(SqlDialect::Server::MySql);
    ASSERT_GE(mysql.size(), 3);
    EXPECT_TRUE(mysql.at(0).startsWith("CREATE DATABASE ORVANE"));
    EXPECT_EQ(mysql.at(1), "USE ORVANE;");
    const QStringList mssql = scriptOf(SqlDialect::Server::SqlServer);
    ASSERT_GE(mssql.size(), 3);
    EXPECT_EQ(mssql.at(0), "CREATE DATABASE Orvane;");
    EXPECT_EQ(mssql.at(1), "USE Orvane;");
    EXPECT_TRUE(mssql.filter(QRegularExpression("^INSERT .*\\), \\(")).isEmpty())
        << "SQL Server 2005 takes one row per INSERT";
    const QStringList pg = scriptOf(SqlDialect::Server::PostgreSql);
    EXPECT_TRUE(pg.filter(QRegularExpression("DATABASE|^USE ")).isEmpty());
}

// The key columns auto-number in each dialect, SiteID defaults to '001', ExtensionNo is six
// characters wide, Captured has a NOT NULL default, and the five indexes are declared once in each
// script.
TEST(DatabaseScript, KeysDefaultsAndIndexesAreDeclared)
{
    const QStringList mysql = scriptOf(SqlDialect::Server::MySql);
    const QStringList pg = scriptOf(SqlDialect::Server::PostgreSql);
    const QStringList mssql = scriptOf(SqlDialect::Server::SqlServer);
    for (const char* key : {"tblphonedata (`ID`", "tblrawdata (`ID`", "tblcostcount (`ID`",
                            "tblusers (`UserID`", "tblusergroups (`GroupID`", "tblgroupnames (`ID`"})
        EXPECT_EQ(mysql.filter(QString(key) + " int NOT NULL AUTO_INCREMENT").size(), 1) << key;
    EXPECT_EQ(pg.filter("tblcostcount (ID SERIAL").size(), 1);
    EXPECT_EQ(mssql.filter("tblcostcount ([ID] int NOT NULL IDENTITY(1,1)").size(), 1);
    for (const QStringList& script : {mysql, pg, mssql}) {
        EXPECT_EQ(script.filter(QRegularExpression("SiteID.? varchar\\(3\\) DEFAULT '001'")).size(), 1);
        EXPECT_EQ(script.filter(QRegularExpression("ExtensionNo.? varchar\\(6\\)")).size(), 1);
        EXPECT_EQ(script.filter(QRegularExpression("Captured.? \\w+ NOT NULL DEFAULT")).size(), 1);
        for (const char* index : {"ix_tblphonedata_date ON tblphonedata", "ix_tblphonedata_site ON tblphonedata",
                                  "ix_tblphonedata_extension ON tblphonedata",
                                  "ix_tblcostcount_dataid ON tblcostcount", "ix_tblrawdata_siteid ON tblrawdata"})
            EXPECT_EQ(script.filter(QString("CREATE INDEX ") + index).size(), 1) << index;
    }
}

// PostgreSQL folds bare names; the script quotes exactly the names that the
// suite's statements quote, so both spell every column alike.
TEST(DatabaseScript, PostgreSqlQuotesTheNamesTheDialectQuotes)
{
    const QStringList mysql = scriptOf(SqlDialect::Server::MySql);
    const QStringList pg = scriptOf(SqlDialect::Server::PostgreSql);
    // The MySQL script backticks every column, so its CREATE TABLE lines list each table's
    // columns.
    const QRegularExpression backticked("`([^`]+)`");
    int checked = 0;
    for (const QString& table : Tables) {
        const QString my = mysql.filter("CREATE TABLE " + table + " (").value(0);
        const QString post = pg.filter("CREATE TABLE " + table + " (").value(0);
        for (auto it = backticked.globalMatch(my); it.hasNext();) {
            const QString column = it.next().captured(1);
            // A column must be double-quoted in the PostgreSQL script exactly when
            // mustQuoteOnPostgreSql says so.
            const bool quoted = post.contains('"' + column + '"');
            EXPECT_EQ(quoted, SqlDialect::mustQuoteOnPostgreSql(column))
                << table.toStdString() << "." << column.toStdString();
            // An unquoted column must still appear as a bare name after "(" or ", ", followed by a
            // blank, so a missing column is not passed by accident.
            EXPECT_TRUE(quoted || post.contains(QRegularExpression("[(,] " + column + " |\\(" + column + " ")))
                << table.toStdString() << "." << column.toStdString();
            ++checked;
        }
    }
    // More than 100 columns checked guards against the filters silently matching nothing.
    EXPECT_GT(checked, 100);
}

TEST(DatabaseScript, ReferenceRowsAreInEveryScript)
{
    const struct {
        QString table, file;
    } references[] = {{"tblareaproviders", "areaproviders.tsv"},
                      {"tblcommproviders", "commproviders.tsv"},
                      {"tblintcodes", "intcodes.tsv"}};
    for (SqlDialect::Server server : AllServers) {
        const QString all = scriptOf(server).join('\n');
        for (const auto& ref : references) {
            const QList<QStringList> rows = referenceRows(ref.file);
            int found = 0;
            for (const QStringList& row : rows)
                found += all.contains("('" + row.at(0) + "', '" + row.at(1) + "')") ? 1 : 0;
            EXPECT_EQ(found, rows.size()) << scriptFileName(server).toStdString() << " " << ref.file.toStdString();
        }
    }
}

// The reports find a number's area, carrier or country by a growing prefix
// and stop at the first prefix that leaves one code: no code may begin
// another, or the longer one would never be found.
TEST(DatabaseScript, ReferenceCodesAreUniqueDigitsAndNoneBeginsAnother)
{
    // After sorting, a code that begins another sorts directly before it, or before another code
    // that also begins with it. Checking only neighbours therefore finds every such pair: sorted
    // "020", "0201" is flagged.
    for (const char* file : {"areaproviders.tsv", "commproviders.tsv", "intcodes.tsv"}) {
        const QList<QStringList> rows = referenceRows(file);
        QStringList codes;
        for (const QStringList& row : rows) {
            ASSERT_EQ(row.size(), 2) << file;
            // Each row has exactly two fields, a code of digits only and a name that is not blank.
            EXPECT_TRUE(QRegularExpression("^\\d+$").match(row.at(0)).hasMatch()) << file;
            EXPECT_FALSE(row.at(1).trimmed().isEmpty()) << file << " " << row.at(0).toStdString();
            codes.append(row.at(0));
        }
        codes.sort();
        for (qsizetype i = 1; i < codes.size(); ++i)
            EXPECT_FALSE(codes.at(i).startsWith(codes.at(i - 1)))
                << file << ": " << codes.at(i - 1).toStdString() << " begins " << codes.at(i).toStdString();
    }
}

TEST(DatabaseScript, ReferenceRowsHoldWellKnownCodes)
{
    const struct {
        QString file, code, name;
    } known[] = {
        {"areaproviders.tsv", "020", "London"},
        {"areaproviders.tsv", "0121", "Birmingham"},
        {"areaproviders.tsv", "0113", "Leeds"},
        {"areaproviders.tsv", "01223", "Cambridge"},
        {"areaproviders.tsv", "0131", "Edinburgh"},
        {"areaproviders.tsv", "029", "Cardiff"},
        {"commproviders.tsv", "0800", "Freephone"},
        {"commproviders.tsv", "070", "Personal Numbering"},
        {"commproviders.tsv", "076", "Pagers"},
        {"commproviders.tsv", "0845", "Local Rate (0845)"},
        {"intcodes.tsv", "44", "GBR"},
        {"intcodes.tsv", "33", "FRA"},
        {"intcodes.tsv", "1", "USA/CAN"},
        {"intcodes.tsv", "353", "IRL"},
        {"intcodes.tsv", "49", "DEU"},
        {"intcodes.tsv", "61", "AUS"},
    };
    // A sample of known codes with their exact names, plus minimum row counts, guard against a
    // truncated or shifted reference file.
    for (const auto& k : known)
        EXPECT_TRUE(referenceRows(k.file).contains(QStringList{k.code, k.name}))
            << k.file.toStdString() << " " << k.code.toStdString();
    EXPECT_GT(referenceRows("areaproviders.tsv").size(), 500);
    EXPECT_GT(referenceRows("intcodes.tsv").size(), 200);
}

TEST(DatabaseScript, CommittedScriptsMatchTheirSources)
{
    // Without python3 the test is skipped rather than failed.
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess check;
    check.start(python, {QStringLiteral(ORVANE_SOURCE_DIR "/scripts/make-db-scripts.py"), "--check"});
    // The generator gets 60 seconds. A non-zero exit fails the test with both of its output
    // streams.
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                   << check.readAllStandardError().toStdString();
}
