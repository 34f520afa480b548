/*
 * Keeps tbladdressbook: reading it whole, adding a number, renaming a number's rows, deleting one
 * row, and importing a comma-separated file. An import reads the file's bytes, takes the table
 * lock, reads the book into a set of known numbers, lets planImport split the lines into rows to
 * add and skip counts, and inserts those rows with one prepared statement before committing. add,
 * rename and remove work on the shared DbConnection, which the caller must have open.
 * Outcome::Unknown and *outcomeUnknown report a commit whose answer was lost, so callers can read
 * the table again.
 */
#include "reports/options/AddressBook.h"

#include "platform/TextDecoding.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/LockedSave.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/Transaction.h"

#include <QFile>

namespace Reports {

namespace AddressBook {

namespace {

// add and import both lock this name, so a lookup and the insert that follows it cannot interleave
// with the other.
const QString Table = QStringLiteral("tbladdressbook");

// error must not be null. Always returns false, so callers can return its result directly.
bool failed(const QString& what, const QString& why, QString* error)
{
    *error = what + QStringLiteral(": ") + why;
    return false;
}

// Runs work in one transaction on the connection; rolled back when it fails.
Outcome inTransaction(const QString& connection, const QString& what, const QString& change,
                      const std::function<bool(QString*)>& work, QString* error)
{
    Transaction save(connection);
    QString why;
    // When begin fails, work never runs. Either failure is reported as "what: why".
    if (!save.begin(&why) || !work(&why)) {
        failed(what, why, error);
        return Outcome::Failed;
    }
    // Past this point the commit alone decides the outcome, with change naming what was saved.
    return Database::commitListed<Outcome>(save, change, error, what);
}

} // namespace

// For example, "Ann" gives "Are you sure you wish to delete Ann?".
QString deleteQuestion(const QString& name)
{
    return QStringLiteral("Are you sure you wish to delete ") + name + QLatin1Char('?');
}

// Only the non-zero counts are named: 2 empty lines and 1 known number give "3 line(s) of the file
// were not imported: 2 empty, 1 with a number already in the address book or earlier in the
// file.".
QString ImportPlan::skippedMessage() const
{
    QStringList reasons;
    if (emptyLines)
        reasons << QStringLiteral("%1 empty").arg(emptyLines);
    if (linesWithoutComma)
        reasons << QStringLiteral("%1 without a comma").arg(linesWithoutComma);
    if (numbersKnown)
        reasons << QStringLiteral("%1 with a number already in the address book or earlier in the file")
                       .arg(numbersKnown);
    return QStringLiteral("%1 line(s) of the file were not imported: %2.").arg(skipped()).arg(reasons.join(", "));
}

ImportPlan planImport(const QByteArray& file, const QSet<QString>& knownNumbers)
{
    ImportPlan plan;
    // A copy, so each number added from the file counts as known for the lines after it. The first
    // line with a number wins.
    QSet<QString> known = knownNumbers;
    QStringList lines = TextDecoding::decode(file).split(QLatin1Char('\n'));
    // The end of the last line is no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString text : lines) {
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.isEmpty()) {
            ++plan.emptyLines;
            continue;
        }
        // Only the first comma splits the line: "555,Smith, J" gives the number "555" and the name
        // "Smith, J".
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0) {
            ++plan.linesWithoutComma;
            continue;
        }
        // Taken as it stands, with no trimming, so " 555" and "555" are different numbers.
        const QString number = text.left(comma);
        if (known.contains(number)) {
            ++plan.numbersKnown;
            continue;
        }
        known.insert(number);
        // ListRow holds the name as text and the number as sub.
        plan.rows.append({text.mid(comma + 1), number});
    }
    return plan;
}

bool readAll(const QString& connection, QList<ListRow>* rows, QString* error)
{
    Recordset rs(connection);
    if (!rs.open(QStringLiteral("SELECT Name, Number FROM tbladdressbook")))
        return failed(QStringLiteral("The address book could not be read"), rs.lastError(), error);
    // Cleared only once the read has opened, so a failed read leaves *rows as it was.
    rows->clear();
    for (; !rs.eof(); rs.moveNext())
        rows->append({rs.field(QStringLiteral("Name")), rs.field(QStringLiteral("Number"))});
    return true;
}

Outcome add(const QString& name, const QString& number, QString* error)
{
    // The look-up and the insert are one step: two users adding the same
    // number at once store it once, the later one told it is in use.
    LockedSave save(DbConnection, Table);
    if (!save.begin(error))
        return Outcome::Failed;
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("SELECT Number FROM tbladdressbook WHERE Number = ?"), {number})) {
        failed(QStringLiteral("The address book could not be read"), rs.lastError(), error);
        return Outcome::Failed;
    }
    // A row already holds the number. Nothing is inserted, and no commit is attempted.
    if (!rs.eof())
        return Outcome::InUse;
    PreparedStatement insert(DbConnection);
    if (!insert.run(QStringLiteral("INSERT INTO tbladdressbook (Number, Name) VALUES (?, ?)"), {number, name})) {
        failed(QStringLiteral("The number could not be added"), insert.lastError(), error);
        return Outcome::Failed;
    }
    return Database::commitListed<Outcome>(save, QStringLiteral("The number %1").arg(number), error);
}

bool rename(const QString& number, const QString& name, QString* error)
{
    PreparedStatement update(DbConnection);
    // Matches on the number alone, so every row holding that number takes the new name.
    if (update.run(QStringLiteral("UPDATE tbladdressbook SET Name = ? WHERE Number = ?"), {name, number}))
        return true;
    // One statement, committed on its own: its answer may be lost.
    if (const std::optional<QString> unknown = Database::statementOutcomeUnknown(
            DbConnection, QStringLiteral("The new name of the number %1").arg(number),
            QStringLiteral("Save it again to be sure: the same name saved twice is stored once."),
            update.lastError())) {
        *error = *unknown;
        return false;
    }
    // Reached when statementOutcomeUnknown gives nothing, so the failure is an ordinary one.
    return failed(QStringLiteral("The number's name could not be changed"), update.lastError(), error);
}

Outcome remove(const QString& name, const QString& number, QString* error)
{
    // Rows alike cannot be told apart: all go and all but one come back.
    return inTransaction(
        DbConnection, QStringLiteral("The number could not be deleted"),
        QStringLiteral("The deletion of the number %1").arg(number), [&](QString* why) {
            Recordset rs(DbConnection);
            if (!rs.open(QStringLiteral("SELECT Number FROM tbladdressbook WHERE Number = ? AND Name = ?"),
                         {number, name})) {
                *why = rs.lastError();
                return false;
            }
            // Counted before the delete. With 3 identical rows the delete removes 3 and the loop
            // inserts 2, leaving 2. With 0 rows, nothing is deleted and Done is still reached.
            const int alike = rs.recordCount();
            PreparedStatement statement(DbConnection);
            bool done = statement.run(QStringLiteral("DELETE FROM tbladdressbook WHERE Number = ? AND Name = ?"),
                                      {number, name});
            for (int i = 1; done && i < alike; ++i)
                done = statement.run(QStringLiteral("INSERT INTO tbladdressbook (Number, Name) VALUES (?, ?)"),
                                     {number, name});
            if (!done)
                *why = statement.lastError();
            return done;
        },
        error);
}

bool import(const QString& connection, const QString& path, ImportPlan* plan, QString* error, bool* outcomeUnknown)
{
    // Reset first, so it is true only on the Unknown commit path below.
    if (outcomeUnknown)
        *outcomeUnknown = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("The file could not be read"), file.errorString(), error);
    // The whole file is read before the lock is taken.
    const QByteArray bytes = file.readAll();
    // The book is read after the lock, in the transaction that adds to it:
    // a second import of the same file at once waits, then adds nothing.
    const QString what = QStringLiteral("The import failed and nothing was added");
    LockedSave save(connection, Table);
    QString why;
    if (!save.begin(&why))
        return failed(what, why, error);
    QList<ListRow> book;
    // readAll fills error with its own message, not prefixed by what.
    if (!readAll(connection, &book, error))
        return false;
    QSet<QString> known;
    for (const ListRow& row : book)
        known.insert(row.sub);
    *plan = planImport(bytes, known);
    // A file with nothing to add still reaches the commit below.
    if (!plan->rows.isEmpty()) {
        PreparedStatement insert(connection);
        // Prepared once and run once per row. A failing row is named by its number in the error.
        if (!insert.prepare(QStringLiteral("INSERT INTO tbladdressbook (Number, Name) VALUES (?, ?)")))
            return failed(what, insert.lastError(), error);
        for (const ListRow& row : plan->rows) {
            if (!insert.execute({row.sub, row.text}))
                return failed(what, QStringLiteral("the number \"%1\": %2").arg(row.sub, insert.lastError()), error);
        }
    }
    switch (Database::commitSave(save, QStringLiteral("The numbers of the file"),
                                 QStringLiteral("The list shows the address book as the database holds it now; an "
                                                "import of the file again adds only the numbers not yet in the book."),
                                 &why)) {
    case Database::CommitOutcome::Committed:
        return true;
    case Database::CommitOutcome::NotCommitted:
        return failed(what, why, error);
    case Database::CommitOutcome::Unknown:
        break;
    }
    // The error is commitSave's text as given, without the "nothing was added" prefix.
    if (outcomeUnknown)
        *outcomeUnknown = true;
    *error = why;
    return false;
}

} // namespace AddressBook

} // namespace Reports
