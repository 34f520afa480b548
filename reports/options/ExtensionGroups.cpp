/*
 * Reads and changes the extension groups and their member extensions on the shared DbConnection.
 * The two reads fill a caller's list, or return false with a "what: why" message built by failed.
 * Each change returns an Outcome. addGroup holds a LockedSave on tblgroupnames across its look-up
 * and insert, and deleteGroup runs both of its deletes in one Transaction. Both of those finish
 * through Database::commitListed. addMember and deleteMember send one statement each, and a
 * failure there goes to statementFailed, which asks the database layer whether the statement may
 * still have been applied.
 */
#include "reports/options/ExtensionGroups.h"

#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/LockedSave.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/Transaction.h"

namespace Reports {

namespace ExtensionGroups {

namespace {

// Writes "what: why" into *error and returns false, so a read can return its result directly.
// error must point somewhere. For example, what "The groups could not be read" and why "timeout"
// give "The groups could not be read: timeout".
bool failed(const QString& what, const QString& why, QString* error)
{
    *error = what + QStringLiteral(": ") + why;
    return false;
}

// A single statement (committed on its own) that failed: refused where the
// connection still answers, else perhaps run before its answer was lost.
Outcome statementFailed(const QString& what, const QString& change, const QString& why, QString* error)
{
    const std::optional<QString> unknown =
        Database::statementOutcomeUnknown(DbConnection, change, Database::ListReadAgain, why);
    // With no message back the failure is definite, and the error gets the usual what/why text.
    if (!unknown) {
        failed(what, why, error);
        return Outcome::Failed;
    }
    *error = *unknown;
    return Outcome::Unknown;
}

} // namespace

bool readGroups(QList<Group>* groups, QString* error)
{
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("SELECT ID, Name FROM tblgroupnames")))
        return failed(QStringLiteral("The groups could not be read"), rs.lastError(), error);
    // The list is cleared only after the query has opened, so on a failed read the caller's list
    // keeps what it held.
    groups->clear();
    // The ID goes through toInt, so a value that is not a number becomes 0.
    for (; !rs.eof(); rs.moveNext())
        groups->append({rs.value(QStringLiteral("ID")).toInt(), rs.field(QStringLiteral("Name"))});
    return true;
}

bool readMembers(int groupId, QStringList* members, QString* error)
{
    Recordset rs(DbConnection);
    // The group ID is bound as a parameter. With no ORDER BY, rows come in whatever order the
    // table gives.
    if (!rs.open(QStringLiteral("SELECT Extension FROM tblgroupmap WHERE GroupID = ?"), {groupId}))
        return failed(QStringLiteral("The group's members could not be read"), rs.lastError(), error);
    members->clear();
    for (; !rs.eof(); rs.moveNext())
        members->append(rs.field(QStringLiteral("Extension")));
    return true;
}

Outcome addGroup(const QString& name, QString* error)
{
    // The look-up and the insert are one step: two users adding "Sales" at
    // once store one group, the later one told the name is taken.
    LockedSave save(DbConnection, QStringLiteral("tblgroupnames"));
    QString why;
    // Nothing has been read or written yet, so a refused lock leaves the table unchanged.
    if (!save.begin(&why)) {
        failed(QStringLiteral("The group could not be added"), why, error);
        return Outcome::Failed;
    }
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("SELECT ID FROM tblgroupnames WHERE Name = ?"), {name})) {
        failed(QStringLiteral("The group names could not be read"), rs.lastError(), error);
        return Outcome::Failed;
    }
    // Any existing row with this exact name ends the call before the insert, and commitListed is
    // never reached.
    if (!rs.eof())
        return Outcome::NameTaken;
    // The insert reuses the same Recordset whose look-up has just been checked.
    if (!rs.execute(QStringLiteral("INSERT INTO tblgroupnames (Name) VALUES (?)"), {name})) {
        failed(QStringLiteral("The group could not be added"), rs.lastError(), error);
        return Outcome::Failed;
    }
    return Database::commitListed<Outcome>(save, QStringLiteral("The group \"%1\"").arg(name), error,
                                           QStringLiteral("The group could not be added"));
}

Outcome addMember(int groupId, const QString& extension, QString* error)
{
    PreparedStatement insert(DbConnection);
    // The values are bound in the column order of the statement: extension first, then the group
    // ID. No look-up comes first.
    if (!insert.run(QStringLiteral("INSERT INTO tblgroupmap (Extension, GroupID) VALUES (?, ?)"), {extension, groupId}))
        return statementFailed(QStringLiteral("The extension could not be added to the group"),
                               QStringLiteral("The extension %1").arg(extension), insert.lastError(), error);
    return Outcome::Done;
}

Outcome deleteGroup(int groupId, QString* error)
{
    const QString what = QStringLiteral("The group could not be deleted");
    // Both deletes go in one transaction, so the member rows and the group row reach commitListed
    // together or not at all.
    Transaction save(DbConnection);
    QString why;
    if (!save.begin(&why)) {
        failed(what, why, error);
        return Outcome::Failed;
    }
    PreparedStatement statement(DbConnection);
    // Members go first, and the || stops the group-row delete from running once the member delete
    // has failed.
    if (!statement.run(QStringLiteral("DELETE FROM tblgroupmap WHERE GroupID = ?"), {groupId})
        || !statement.run(QStringLiteral("DELETE FROM tblgroupnames WHERE ID = ?"), {groupId})) {
        failed(what, statement.lastError(), error);
        return Outcome::Failed;
    }
    return Database::commitListed<Outcome>(save, QStringLiteral("The group's deletion"), error, what);
}

Outcome deleteMember(int groupId, const QString& extension, QString* error)
{
    PreparedStatement statement(DbConnection);
    // Matching on both columns leaves the extension in any other group, while every matching row
    // in this group is deleted.
    if (!statement.run(QStringLiteral("DELETE FROM tblgroupmap WHERE GroupID = ? AND Extension = ?"),
                       {groupId, extension}))
        return statementFailed(QStringLiteral("The extension could not be deleted from the group"),
                               QStringLiteral("The extension's deletion"), statement.lastError(), error);
    return Outcome::Done;
}

} // namespace ExtensionGroups

} // namespace Reports
