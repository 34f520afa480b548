/*
 * Carries out the account operations on tblusers over the shared connection. Each changing
 * operation first checks the logged-in user's right, validates where it takes input, and makes the
 * stored forms of its texts. It then writes an access-log row and changes the table inside a
 * LockedSave or Transaction, committing through Database::commitListed. Rows are looked up by the
 * enciphered name, so a name is always enciphered before any lookup, while readAll deciphers every
 * row back for the list. setRights is the exception: it runs one update outside any transaction
 * and reports a lost answer as Unknown.
 */
#include "reports/users/UserAccounts.h"

#include "reports/common/Session.h"
#include "reports/users/RightsList.h"
#include "reports/users/UserGroups.h"
#include "shared/AccessLog.h"
#include "shared/CipherKey.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/LockedSave.h"
#include "shared/PasswordHash.h"
#include "shared/Recordset.h"
#include "shared/Rights.h"
#include "shared/Transaction.h"

#include <QDebug>

namespace Reports {

namespace {

// Every column name in the SQL below comes from Database::columnName for the shared connection
// rather than being written literally.
QString column(const QString& name)
{
    return Database::columnName(DbConnection, name);
}

bool lengthFits(const QString& text)
{
    // Empty text fails, as does text longer than MaxLength: 44 characters pass, 45 do not.
    return !text.isEmpty() && text.size() <= UserAccounts::MaxLength;
}

// The stored forms of several texts; false when the key is unusable.
bool encipherAll(std::initializer_list<std::pair<const QString*, QString*>> texts, QString* error)
{
    // Stops at the first text whose stored form cannot be made, leaving later outputs untouched,
    // so callers return on false before using any of them.
    for (const auto& [plain, stored] : texts) {
        const std::optional<QString> form = encipherForStorage(*plain);
        if (!form) {
            *error = NoCipherKeyMessage;
            return false;
        }
        *stored = *form;
    }
    return true;
}

// The UserID of the first account stored under storedName; nothing when none.
bool findUserId(const QString& storedName, std::optional<QVariant>* userId, QString* error)
{
    Recordset rs(DbConnection);
    // Ordered by UserID, so when several rows share the stored name, the lowest UserID is the one
    // taken.
    if (!rs.open(QStringLiteral("select %1 from tblusers where %2 = ? order by %1")
                     .arg(column("UserID"), column("Username")),
                 {storedName})) {
        *error = QStringLiteral("The user account could not be read: ") + rs.lastError();
        return false;
    }
    *userId = rs.eof() ? std::nullopt : std::optional<QVariant>(rs.value("UserID"));
    return true;
}

bool writeAudit(const QString& user, const QString& text, QString* error)
{
    QString why;
    // The log's own reason is kept after a fixed prefix; the callers write this row inside their
    // transaction, before changing the table.
    if (WriteAccessLog(user, text, &why))
        return true;
    *error = QStringLiteral("The access log could not be written: ") + why;
    return false;
}

} // namespace

bool UserAccounts::has(Right::Position position) const
{
    return m_session.AccessRights.HasRight(position);
}

UserAccounts::Outcome UserAccounts::validate(const AccountInput& input, bool adding)
{
    // The order fixes which message the user sees: for a 50-character name and an e-mail without
    // @, UsernameIncorrect is returned and the e-mail is never looked at.
    if (!lengthFits(input.name))
        return Outcome::UsernameIncorrect;
    // Only a new name is checked for refused words; an edited name is the listed one and passes
    // unchecked.
    if (adding && containsSqlWord(input.name))
        return Outcome::UsernameRefused;
    // When adding, the password must fit. When editing, only a non-empty password must fit: a
    // 45-character one is refused, while an empty one passes.
    if (!lengthFits(input.password) && (adding || !input.password.isEmpty()))
        return Outcome::PasswordIncorrect;
    // The refused-word check runs on every password, including an empty one.
    if (containsSqlWord(input.password))
        return Outcome::PasswordRefused;
    if (!lengthFits(input.email))
        return Outcome::EmailIncorrect;
    // The only format check on the address is that it contains an @.
    if (!input.email.contains(QLatin1Char('@')))
        return Outcome::BadEmail;
    return Outcome::Done;
}

bool UserAccounts::readAll(QList<AccountEntry>* rows, QString* error)
{
    // A throwaway encipherment tests the key before the read, so a missing key reports
    // NoCipherKeyMessage instead of skipping every row below.
    if (!encipherForStorage(QStringLiteral("x"))) {
        *error = NoCipherKeyMessage;
        return false;
    }
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("select %1, %2 from tblusers order by %3")
                     .arg(column("Username"), column("Email"), column("UserID")))) {
        *error = QStringLiteral("The user accounts could not be read: ") + rs.lastError();
        return false;
    }
    for (; !rs.eof(); rs.moveNext()) {
        // A name that does not decipher drops its row with a warning; an e-mail that does not
        // decipher shows as empty, but its row is kept.
        const std::optional<QString> name = decipherFromStorage(rs.field("Username"));
        if (!name) {
            qWarning().noquote() << "A user account whose name is not in stored form is not listed.";
            continue;
        }
        rows->append({*name, decipherFromStorage(rs.field("Email")).value_or(QString())});
    }
    return true;
}

UserAccounts::Outcome UserAccounts::find(const QString& listedName, AccountDetails* details,
                                         QString* error) const
{
    // Needs EditUser. The name is enciphered exactly as given, without accountName, so it has to
    // be the form shown in the list.
    if (!has(Right::EditUser))
        return Outcome::NotPermitted;
    QString storedName;
    if (!encipherAll({{&listedName, &storedName}}, error))
        return Outcome::Failed;
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("select %1, %2, %3 from tblusers where %4 = ? order by %5")
                     .arg(column("Email"), column("AccessType"), column("GroupID"), column("Username"),
                          column("UserID")),
                 {storedName})) {
        *error = QStringLiteral("The user account could not be read: ") + rs.lastError();
        return Outcome::Failed;
    }
    // The first row by UserID supplies the details; no matching row gives NotFound and leaves
    // details untouched.
    if (rs.eof())
        return Outcome::NotFound;
    details->name = listedName;
    details->email = decipherFromStorage(rs.field("Email")).value_or(QString());
    // A rights value that does not decipher becomes empty, which ApplyRightsString treats as
    // nothing ticked.
    details->rights = decipherFromStorage(rs.field("AccessType")).value_or(QString());
    details->groupId = rs.field("GroupID").toInt();
    details->groupName.clear();
    // Group 0 means no group and skips the lookup. A group id whose group no longer exists leaves
    // groupName empty, but a failed read of the group fails the whole find.
    if (details->groupId != 0) {
        std::optional<UserGroup> group;
        if (!UserGroups::findById(details->groupId, &group, error))
            return Outcome::Failed;
        if (group)
            details->groupName = group->name;
    }
    return Outcome::Done;
}

UserAccounts::Outcome UserAccounts::add(const AccountInput& input, QString* error)
{
    if (!has(Right::AddUser))
        return Outcome::NotPermitted;
    if (const Outcome invalid = validate(input, true); invalid != Outcome::Done)
        return invalid;
    const QString name = accountName(input.name);
    // Without Groups, the given rights are replaced by RightsList::Count zeros, and the group
    // lookup below is skipped, so groupId stays 0.
    const QString rights = has(Right::Groups) ? input.rights : QString(RightsList::Count, QLatin1Char('0'));
    QString storedName, storedEmail, storedRights;
    if (!encipherAll({{&name, &storedName}, {&input.email, &storedEmail}, {&rights, &storedRights}}, error))
        return Outcome::Failed;
    // All stored forms and the hash are made before the lock is taken, so the locked stretch holds
    // only database work.
    const QString password = hashPassword(input.password);

    // The look-up and the insert are one step: of two users adding a name
    // at once, the later one finds the earlier one's account.
    LockedSave creation(DbConnection, QStringLiteral("tblusers"));
    if (!creation.begin(error))
        return Outcome::Failed;
    std::optional<QVariant> existing;
    if (!findUserId(storedName, &existing, error))
        return Outcome::Failed;
    if (existing)
        return Outcome::UsernameTaken;
    int groupId = 0;
    if (has(Right::Groups) && !UserGroups::idForChoice(input.groupName, &groupId, error))
        return Outcome::Failed;
    // The audit row goes in before the insert, and any failure in either returns before
    // commitListed is reached.
    if (!writeAudit(m_session.LoggedInUser, AccessLogEvent::UserAccountCreated + input.name, error))
        return Outcome::Failed;
    Recordset rs(DbConnection);
    if (!rs.execute(QStringLiteral("insert into tblusers (%1, %2, %3, %4, %5) values (?, ?, ?, ?, ?)")
                        .arg(column("Username"), column("Password"), column("Email"), column("AccessType"),
                             column("GroupID")),
                    {storedName, password, storedEmail, storedRights, groupId})) {
        *error = QStringLiteral("The user account could not be added: ") + rs.lastError();
        return Outcome::Failed;
    }
    // commitListed turns the commit's result into the Outcome returned; its caption names the
    // account as typed.
    return Database::commitListed<Outcome>(creation, QStringLiteral("The user account %1").arg(input.name), error);
}

UserAccounts::Outcome UserAccounts::save(const AccountInput& input, QString* error)
{
    if (!has(Right::EditUser))
        return Outcome::NotPermitted;
    if (const Outcome invalid = validate(input, false); invalid != Outcome::Done)
        return invalid;
    // The row is later found by the stored form of accountName(input.name), not of the listed
    // name, so that form is both the lookup key and the value written to Username.
    const QString name = accountName(input.name);
    QString storedName, storedEmail;
    if (!encipherAll({{&name, &storedName}, {&input.email, &storedEmail}}, error))
        return Outcome::Failed;

    // Name and e-mail are always set; the password is set only when typed, so an empty box keeps
    // the stored hash.
    QStringList assignments = {column("Username") + QStringLiteral(" = ?"), column("Email") + QStringLiteral(" = ?")};
    QVariantList values = {storedName, storedEmail};
    if (!input.password.isEmpty()) {
        assignments << column("Password") + QStringLiteral(" = ?");
        values << hashPassword(input.password);
    }
    // The Administrator keeps its rights and group; others change them only
    // for a user who may see the rights lists and the chooser.
    if (input.name != AdministratorName && has(Right::Groups)) {
        QString storedRights;
        int groupId = 0;
        // Either failure returns before the transaction begins, so nothing has been written yet.
        if (!encipherAll({{&input.rights, &storedRights}}, error)
            || !UserGroups::idForChoice(input.groupName, &groupId, error))
            return Outcome::Failed;
        assignments << column("AccessType") + QStringLiteral(" = ?") << column("GroupID") + QStringLiteral(" = ?");
        values << storedRights << groupId;
    }

    Transaction change(DbConnection);
    // The audit row is written right after begin and before the lookup, so it is committed even
    // when no account matches.
    if (!change.begin(error) || !writeAudit(m_session.LoggedInUser, AccessLogEvent::UserAccountModified + input.name, error))
        return Outcome::Failed;
    std::optional<QVariant> userId;
    if (!findUserId(storedName, &userId, error))
        return Outcome::Failed;
    if (userId) {
        Recordset rs(DbConnection);
        // The UserID is appended last, matching the final ? of the where clause after the
        // assignment values in their order.
        values << *userId;
        if (!rs.execute(QStringLiteral("update tblusers set %1 where %2 = ?")
                            .arg(assignments.join(QStringLiteral(", ")), column("UserID")),
                        values)) {
            *error = QStringLiteral("The user account could not be saved: ") + rs.lastError();
            return Outcome::Failed;
        }
    }
    if (const Outcome done = Database::commitListed<Outcome>(change, QStringLiteral("The change of the user account %1").arg(input.name),
                                                             error);
        done != Outcome::Done)
        return done;
    // A missing account still commits (the audit row alone) and then reports NotFound.
    return userId ? Outcome::Done : Outcome::NotFound;
}

UserAccounts::Outcome UserAccounts::remove(const QString& listedName, QString* error)
{
    if (!has(Right::DeleteUser))
        return Outcome::NotPermitted;
    // The Administrator is refused by exact name before any database work.
    if (listedName == AdministratorName)
        return Outcome::AdministratorKept;
    QString storedName;
    if (!encipherAll({{&listedName, &storedName}}, error))
        return Outcome::Failed;
    Transaction removal(DbConnection);
    if (!removal.begin(error) || !writeAudit(m_session.LoggedInUser, AccessLogEvent::UserAccountDeleted + listedName, error))
        return Outcome::Failed;
    Recordset rs(DbConnection);
    // Deletes every row stored under that name, unlike the lookups elsewhere in this file, which
    // take only the first row by UserID.
    if (!rs.execute(QStringLiteral("delete from tblusers where %1 = ?").arg(column("Username")), {storedName})) {
        *error = QStringLiteral("The user account could not be deleted: ") + rs.lastError();
        return Outcome::Failed;
    }
    return Database::commitListed<Outcome>(removal, QStringLiteral("The deletion of the user account %1").arg(listedName), error);
}

UserAccounts::Outcome UserAccounts::setRights(const QString& listedName, const QString& rights, QString* error)
{
    // Checked here as well as in the editor, so any caller needs both EditUser and Groups.
    if (!has(Right::EditUser) || !has(Right::Groups))
        return Outcome::NotPermitted;
    if (listedName == AdministratorName)
        return Outcome::AdministratorKept;
    QString storedName, storedRights;
    if (!encipherAll({{&listedName, &storedName}, {&rights, &storedRights}}, error))
        return Outcome::Failed;
    Recordset rs(DbConnection);
    // One update keyed by the stored name, outside any transaction and without an access-log row.
    if (!rs.execute(QStringLiteral("update tblusers set %1 = ? where %2 = ?")
                        .arg(column("AccessType"), column("Username")),
                    {storedRights, storedName})) {
        // One statement, committed on its own: its answer may be lost.
        if (const std::optional<QString> unknown = Database::statementOutcomeUnknown(
                DbConnection, QStringLiteral("The access rights of %1").arg(listedName), SaveRightsAgain,
                rs.lastError())) {
            *error = *unknown;
            return Outcome::Unknown;
        }
        *error = QStringLiteral("The access rights could not be saved: ") + rs.lastError();
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace Reports
