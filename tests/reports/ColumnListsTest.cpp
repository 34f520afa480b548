#include "reports/backup/BackupWriter.h"
#include "shared/CallFieldNames.h"
#include "shared/SiteTable.h"

#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>
#include <string>

using namespace Reports;

// The columns of tblsite and tblphonedata are listed where the code reads and
// writes the tables, in the backup's statements and in the table list that
// writes the creation scripts; these tests hold the lists to one another.
namespace {

const QString ScriptsMaker = QStringLiteral(ORVANE_SOURCE_DIR "/scripts/make-db-scripts.py");

// A column list as one text, "ID,Name,...", so a failure shows the names.
std::string joined(const QStringList& columns)
{
    return columns.join(',').toStdString();
}

// Each table's columns as the creation scripts make them, read by Python
// from the maker's own table list.
QHash<QString, QStringList> readScriptColumns()
{
    const QString program = QStringLiteral(
        "import runpy, sys\n"
        "for name, columns in runpy.run_path(sys.argv[1])['TABLES']:\n"
        "    print(name + '=' + ','.join(column for column, _ in columns))\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), program, ScriptsMaker});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3 could not read " << ScriptsMaker.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    QHash<QString, QStringList> tables;
    for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QString name = line.section('=', 0, 0);
        tables.insert(name, line.section('=', 1).split(','));
    }
    return tables;
}

std::string scriptColumns(const char* table)
{
    static const QHash<QString, QStringList> tables = readScriptColumns();
    return joined(tables.value(QString::fromLatin1(table)));
}

QStringList backupColumns(const char* table)
{
    const Backup::Table* backup = Backup::table(QString::fromLatin1(table));
    return backup ? backup->columns : QStringList{};
}

TEST(ColumnLists, SiteTableAgreesWithTheScriptsAndTheBackup)
{
    const QStringList columns = SiteTable::columns();
    EXPECT_EQ(scriptColumns("tblsite"), joined(columns));
    // The backup writes every column but the external call-record database's four.
    const QStringList externalDatabase{"3PTDatabase", "3PTUser", "3PTPass", "3PTName"};
    EXPECT_EQ(joined(backupColumns("tblsite") + externalDatabase), joined(columns));
}

TEST(ColumnLists, CallColumnsAgreeWithTheScriptsAndTheBackup)
{
    const std::string calls = joined(callColumns());
    // tblphonedata has its generated ID first; the archive keeps the calls without it.
    EXPECT_EQ(scriptColumns("tblphonedata"), "ID," + calls);
    EXPECT_EQ(scriptColumns("tblarchive"), calls);
    EXPECT_EQ(joined(backupColumns("tblphonedata")), calls);
}

} // namespace
