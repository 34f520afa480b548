/*
 * Reads and writes the rows of tblusergroups on the shared connection for one session's logged-in
 * user. The static look-ups read names and groups by name or GroupID. Add, save and remove first
 * check the "Users" right, then the "Groups" right decides whether typed rights are stored. Rights
 * are enciphered on the way in and deciphered on the way out. Add and remove run under a lock or
 * transaction and finish through the listed commit, while save's single update is committed by
 * itself.
 */
#include "reports/users/UserGroups.h"

#include "reports/common/Session.h"
#include "reports/users/RightsList.h"
#include "shared/CipherKey.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/LockedSave.h"
#include "shared/Recordset.h"
#include "shared/Rights.h"
#include "shared/Transaction.h"

namespace Reports {

namespace {

// Every statement here spells its columns through this, so the names match the shared connection's
// server.
QString column(const QString& name)
{
    return Database::columnName(DbConnection, name);
}

// The groups a look-up returns, first row first.
bool readGroups(const QString& where, const QVariant& value, QList<UserGroup>* groups, QString* error)
{
    // The filter column and the bound value come from the caller. Rows are ordered by GroupID, so
    // "first" means the lowest GroupID that matches.
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("select %1, %2, %3 from tblusergroups where %4 = ? order by %1")
                     .arg(column("GroupID"), column("Group_Name"), column("Group_Access"), column(where)),
                 {value})) {
        *error = QStringLiteral("The user groups could not be read: ") + rs.lastError();
        return false;
    }
    for (; !rs.eof(); rs.moveNext()) {
        // Groups are appended, not replacing what the list held. A Group_Access that DecodeRights
        // cannot read gives the group an empty rights text.
        groups->append({rs.field("GroupID").toInt(), rs.field("Group_Name"),
                        DecodeRights(rs.field("Group_Access")).value_or(QString())});
    }
    return true;
}

// The first group of the look-up, so of two groups with one name the one with the lower GroupID
// wins. On a failed read *group is left untouched.
bool findOne(const QString& where, const QVariant& value, std::optional<UserGroup>* group, QString* error)
{
    QList<UserGroup> groups;
    if (!readGroups(where, value, &groups, error))
        return false;
    *group = groups.isEmpty() ? std::nullopt : std::optional<UserGroup>(groups.first());
    return true;
}

} // namespace

// The "Users" right is the gate for every change; "Groups" only decides whether rights are
// written.
bool UserGroups::permitted() const
{
    return m_session.AccessRights.HasRight(Right::Users);
}

// Names in GroupID order, appended to *names. This is the order the frame fills its list and
// chooser in.
bool UserGroups::readNames(QStringList* names, QString* error)
{
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("select %1 from tblusergroups order by %2")
                     .arg(column("Group_Name"), column("GroupID")))) {
        *error = QStringLiteral("The user groups could not be read: ") + rs.lastError();
        return false;
    }
    for (; !rs.eof(); rs.moveNext())
        names->append(rs.field("Group_Name"));
    return true;
}

bool UserGroups::find(const QString& name, std::optional<UserGroup>* group, QString* error)
{
    return findOne(QStringLiteral("Group_Name"), name, group, error);
}

bool UserGroups::findById(int id, std::optional<UserGroup>* group, QString* error)
{
    return findOne(QStringLiteral("GroupID"), id, group, error);
}

// The id is set to 0 first, so a failed look-up or an unknown name also leaves 0; for example ""
// returns 0 without reading, and a deleted group's name returns 0 after reading.
bool UserGroups::idForChoice(const QString& name, int* id, QString* error)
{
    *id = 0;
    // The empty entry of the chooser always means no group.
    if (name.isEmpty())
        return true;
    std::optional<UserGroup> group;
    if (!find(name, &group, error))
        return false;
    if (group)
        *id = group->id;
    return true;
}

UserGroups::Outcome UserGroups::add(const QString& name, const QString& rights, QString* error)
{
    if (!permitted())
        return Outcome::NotPermitted;
    // The look-up and the insert are one step: of two users adding a name
    // at once, the later one finds the earlier one's group.
    LockedSave save(DbConnection, QStringLiteral("tblusergroups"));
    // The lock is taken before the duplicate check, so the check and the insert see the same
    // table.
    if (!save.begin(error))
        return Outcome::Failed;
    std::optional<UserGroup> existing;
    if (!find(name, &existing, error))
        return Outcome::Failed;
    if (existing)
        return Outcome::AlreadyExists;
    // Without "Groups" the new group gets RightsList::Count zeros whatever was ticked, so a user
    // cannot grant rights they may not set.
    const QString granted = m_session.AccessRights.HasRight(Right::Groups)
        ? rights
        : QString(RightsList::Count, QLatin1Char('0'));
    // No cipher text means nothing is inserted; the lock is left without a write.
    const std::optional<QString> stored = EncodeRights(granted);
    if (!stored) {
        *error = NoCipherKeyMessage;
        return Outcome::Failed;
    }
    Recordset rs(DbConnection);
    if (!rs.execute(QStringLiteral("insert into tblusergroups (%1, %2) values (?, ?)")
                        .arg(column("Group_Name"), column("Group_Access")),
                    {name, *stored})) {
        *error = QStringLiteral("The user group could not be added: ") + rs.lastError();
        return Outcome::Failed;
    }
    // The commit turns the written insert into the outcome, naming the group in its message.
    return Database::commitListed<Outcome>(save, QStringLiteral("The user group %1").arg(name), error);
}

UserGroups::Outcome UserGroups::save(const QString& name, const QString& rights, QString* error)
{
    if (!permitted())
        return Outcome::NotPermitted;
    // The name is checked even when nothing will be written, so a group deleted meanwhile still
    // reports NotFound.
    std::optional<UserGroup> group;
    if (!find(name, &group, error))
        return Outcome::Failed;
    if (!group)
        return Outcome::NotFound;
    // Done without writing: the stored rights stay as they were.
    if (!m_session.AccessRights.HasRight(Right::Groups))
        return Outcome::Done;
    const std::optional<QString> stored = EncodeRights(rights);
    if (!stored) {
        *error = NoCipherKeyMessage;
        return Outcome::Failed;
    }
    Recordset rs(DbConnection);
    // The row is matched by the GroupID just found, not by name, so only that one group changes.
    if (!rs.execute(QStringLiteral("update tblusergroups set %1 = ? where %2 = ?")
                        .arg(column("Group_Access"), column("GroupID")),
                    {*stored, group->id})) {
        // One statement, committed on its own: its answer may be lost.
        if (const std::optional<QString> unknown = Database::statementOutcomeUnknown(
                DbConnection, QStringLiteral("The rights of the user group %1").arg(name), SaveRightsAgain,
                rs.lastError())) {
            *error = *unknown;
            return Outcome::Unknown;
        }
        *error = QStringLiteral("The user group could not be saved: ") + rs.lastError();
        return Outcome::Failed;
    }
    return Outcome::Done;
}

UserGroups::Outcome UserGroups::remove(const QString& name, QString* error)
{
    if (!permitted())
        return Outcome::NotPermitted;
    // Both statements for every matching group sit in one transaction, so members are never
    // released without their group going too.
    Transaction removal(DbConnection);
    if (!removal.begin(error))
        return Outcome::Failed;
    QList<UserGroup> groups;
    // Every group of that name is read, not only the first; none found means the loop runs zero
    // times and the commit changes nothing.
    if (!readGroups(QStringLiteral("Group_Name"), name, &groups, error))
        return Outcome::Failed;
    Recordset rs(DbConnection);
    for (const UserGroup& group : groups) {
        // Members are moved to GroupID 0 before their group row is deleted, so no account is left
        // pointing at a GroupID that no longer exists.
        if (!rs.execute(QStringLiteral("update tblusers set %1 = 0 where %1 = ?").arg(column("GroupID")),
                        {group.id})) {
            *error = QStringLiteral("The members of the user group could not be released: ") + rs.lastError();
            return Outcome::Failed;
        }
        if (!rs.execute(QStringLiteral("delete from tblusergroups where %1 = ?").arg(column("GroupID")),
                        {group.id})) {
            *error = QStringLiteral("The user group could not be deleted: ") + rs.lastError();
            return Outcome::Failed;
        }
    }
    // The commit decides the outcome and names the deletion in its message.
    return Database::commitListed<Outcome>(removal, QStringLiteral("The deletion of the user group %1").arg(name), error);
}

} // namespace Reports
