#pragma once

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Reports {

// The backup file: one INSERT statement line per table row, ended by CR LF,
// in the ANSI code page; tables in a fixed order. Every value stands in
// apostrophes with an apostrophe inside doubled, and nothing else escaped:
// no server ever reads the line, the restore parses it and binds the values.
namespace Backup {

// The three groups a backup writes and a restore replays.
struct Groups {
    bool callData = false;      // tblphonedata
    bool rawData = false;       // tblrawdata
    bool systemOptions = false; // tblextensions, tblphonesystem, tblsite, tblusers

    static Groups all() { return {true, true, true}; }
    bool any() const { return callData || rawData || systemOptions; }
    int count() const { return int(callData) + int(rawData) + int(systemOptions); }
};

struct Table {
    QString name;        // "tblphonedata"
    QStringList columns; // the columns written, in order
    QStringList numeric; // integer columns among them: an empty value is a NULL
    QString key;         // the column that names a row in messages
    bool paged = false;  // a table of any size, read in pages of its key (a unique number)

    QString head() const; // "INSERT INTO tbl(c1,c2) VALUES ("
    bool isNumeric(const QString& column) const { return numeric.contains(column); }
    // Whether the backup writes this table for the groups.
    bool inBackup(const Groups& groups) const;
    // Whether the group that ends with this table is complete after it.
    bool endsGroup() const;
};

// The six tables in the order they are written.
const QList<Table>& tables();
// The table of that name, or nullptr.
const Table* table(const QString& name);

// A value as it stands in a line: in apostrophes, an apostrophe doubled.
QString literal(const QString& value);

// A raw row's Data without the line end its record was stored with; never
// anything else.
QString rawDataValue(const QString& data);

// One line without its CR LF: head, the literals joined by commas, ")".
QString line(const Table& table, const QStringList& values);

// A row holding a character the ANSI code page has no byte for; the line
// carries "?" in its place.
struct LossyRow {
    QString table;
    QString key; // the value of the table's key column
};

// Where a backup is: row of rowCount rows of the table written (rowCount is
// the count taken before the read; a table that grew meanwhile has more rows
// than counted), then once more with done set when the table is complete.
using Progress = std::function<void(const Table& table, qint64 row, qint64 rowCount, bool done)>;

// Writes a backup file: to a temporary name beside it, renamed over the
// target only when every table has been written, so a failed backup never
// replaces a good one with half a file. The file is for its owner only
// (mode 0600): it holds the user accounts and the telephone-system passwords.
class Writer {
public:
    explicit Writer(const QString& path);
    ~Writer();

    bool begin(QString* error);
    // Reads the table forward-only on the connection, in pages for a paged
    // table, and writes every row the read returns, in bounded memory.
    bool writeTable(const Table& table, const QString& connection, QString* error,
                    const Progress& progress = {});
    bool commit(QString* error);

    const QList<LossyRow>& lossyRows() const { return m_lossy; }

private:
    bool writeFailed(QString* error);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QList<LossyRow> m_lossy;
};

// How a backup ended. A backup with lossy rows is complete: every row is in
// the file, those rows with "?" for the characters it cannot hold.
struct Outcome {
    bool written = false;
    QString error; // why it was not written
    QList<LossyRow> lossy;
};

// The one backup: the tables of the groups, in order, read on the open
// connection in one snapshot of the data, into the file at path.
Outcome writeBackup(const QString& path, const Groups& groups, const QString& connection,
                    const Progress& progress = {});

// What the user is told of lossy rows: the tables and keys, a few keys per
// table and the count of the others.
QString lossyRowsText(const QList<LossyRow>& rows);

// The automatic backup: all six tables, read on a connection of its own
// (jobDatabaseSettings()), into Automated_Backup.ovb in folder. The previous file
// stays as it was when the backup is not written.
Outcome writeAutomatedBackup(const QString& folder);

inline const QString AutomatedBackupFile = QStringLiteral("Automated_Backup.ovb");

} // namespace Backup

} // namespace Reports
