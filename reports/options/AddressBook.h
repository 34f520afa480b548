#pragma once

#include "reports/options/OptionsController.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace Reports {

// The address book in tbladdressbook without its window. List rows hold the
// name as text and the number as sub-item, as the options window shows them.
namespace AddressBook {

inline const QString AddTitle = QStringLiteral("Add Number");
inline const QString EditTitle = QStringLiteral("Edit Number");
inline const QString DeleteTitle = QStringLiteral("Delete Number");
inline const QString ImportTitle = QStringLiteral("Import Address Book");
inline const QString ImportFilter = QStringLiteral("Comma Seperated Values (*.csv)");
inline const QString InUseMessage =
    QStringLiteral("Number is already in use! Please delete it before trying to add a new value");
inline const QString ImportCompleteMessage = QStringLiteral("Import complete!");

QString deleteQuestion(const QString& name);

enum class Outcome {
    Done,
    InUse,
    Failed,
    Unknown // the commit's answer was lost: the change may be stored
};

// What an import file holds: the rows to add, and the lines skipped.
struct ImportPlan {
    QList<ListRow> rows;
    int emptyLines = 0;
    int linesWithoutComma = 0;
    int numbersKnown = 0; // already in the book or earlier in the file
    int skipped() const { return emptyLines + linesWithoutComma + numbersKnown; }
    QString skippedMessage() const;
};

// Reads an import file (its encoding as TextDecoding decides it; CR before
// LF dropped): each line is a number, a comma and a name (further commas
// belong to the name).
ImportPlan planImport(const QByteArray& file, const QSet<QString>& knownNumbers);

// The rows of tbladdressbook on the named connection, as the table gives them.
bool readAll(const QString& connection, QList<ListRow>* rows, QString* error);

// On the open shared connection:
// Adds a number that has no row yet (looked up and added as one step).
Outcome add(const QString& name, const QString& number, QString* error);
// Gives the number's rows a new name.
bool rename(const QString& number, const QString& name, QString* error);
// Deletes one row holding this name and number.
Outcome remove(const QString& name, const QString& number, QString* error);

// Imports the file at path on the named connection in one transaction; the
// plan says what was added and skipped. The book is read in that
// transaction, after any other import or add under way has ended, so no
// number already there is added. On failure nothing was added, except where
// *outcomeUnknown: the commit's answer was lost, so the numbers may be stored.
bool import(const QString& connection, const QString& path, ImportPlan* plan, QString* error,
            bool* outcomeUnknown = nullptr);

} // namespace AddressBook

} // namespace Reports
