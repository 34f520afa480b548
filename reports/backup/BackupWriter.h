#pragma once

#include "shared/SqlDialect.h"

#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The backup file: one INSERT statement line per table row, ended by CR LF,
// in the ANSI code page; tables in a fixed order. Restoring executes the
// lines again, so every value is written as a literal that the server reads
// back unchanged.
namespace Backup {

struct Table {
    QString name;          // "tblphonedata"
    QStringList columns;   // the columns written, in order
    QString head() const;  // "INSERT INTO tbl(c1,c2) VALUES ("
};

// The six tables in the order they are written.
const QList<Table>& tables();

// A value as a literal: in apostrophes, an apostrophe inside doubled and, for
// a MySQL server, where a backslash starts an escape, a backslash doubled as
// well.
QString literal(const QString& value, const SqlDialect& dialect);

// A raw row's Data without the line end its record was stored with; never
// anything else.
QString rawDataValue(const QString& data);

// One line without its CR LF: head, the literals joined by commas, ")".
QString line(const Table& table, const QStringList& values, const SqlDialect& dialect);

// Writes a backup file: to a temporary name beside it, renamed over the
// target only when every table has been written, so a failed backup never
// replaces a good one with half a file.
class Writer {
public:
    // progress(row, rowCount) after each row written.
    using Progress = std::function<void(int row, int rowCount)>;

    explicit Writer(const QString& path);
    ~Writer();

    bool begin(QString* error);
    // Reads the table ("select * from" it) on the connection and writes its
    // rows as literals for the connection's server.
    bool writeTable(const Table& table, const QString& connection, QString* error,
                    const Progress& progress = {});
    bool commit(QString* error);

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
};

// The automatic backup: all six tables from the shared connection (opened
// and closed here) into Automated_Backup.ovb in folder. False with a clear
// error text when the file or the database fails; the previous file then
// stays as it was.
bool writeAutomatedBackup(const QString& folder, QString* error);

inline const QString AutomatedBackupFile = QStringLiteral("Automated_Backup.ovb");

} // namespace Backup
