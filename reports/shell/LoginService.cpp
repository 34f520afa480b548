/*
 * Checks a login against the tblusers table and applies the verdict to the session. check refuses
 * input containing SQL words, enciphers the account name to match the stored one and verifies the
 * password. It then stores the password hashed again when the check asks for that, reads the
 * rights and writes a LoggedIn access-log row. accept logs the session in on success and counts
 * only Failed outcomes, so Refused attempts never add to failedAttempts.
 */
#include "reports/shell/LoginService.h"

#include "reports/common/Session.h"
#include "shared/AccessLog.h"
#include "shared/CipherKey.h"
#include "shared/Database.h"
#include "shared/PasswordHash.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

#include <QDebug>

namespace Reports {

namespace {

// The enciphered rights of the account's group when it has one that exists,
// otherwise the account's own.
std::optional<QString> storedRights(const QString& connection, const Recordset& account, bool* failed)
{
    const qint16 groupId = qint16(account.field(QStringLiteral("GroupID")).toInt());
    // Group 0 means no group; a group id with no row in tblusergroups falls back to the account's
    // AccessType.
    if (groupId != 0) {
        Recordset group(connection);
        if (!group.open(QStringLiteral("select * from tblusergroups where %1 = ?")
                            .arg(Database::columnName(connection, QStringLiteral("GroupID"))),
                        {int(groupId)})) {
            qWarning().noquote() << group.lastError();
            *failed = true;
            return std::nullopt;
        }
        if (group.recordCount() > 0)
            return group.field(QStringLiteral("Group_Access"));
    }
    return account.field(QStringLiteral("AccessType"));
}

void restorePasswordHashed(const QString& connection, const Recordset& account, const QString& typedPassword)
{
    Recordset update(connection);
    const bool stored = update.execute(
        QStringLiteral("update tblusers set %1 = ? where %2 = ?")
            .arg(Database::columnName(connection, QStringLiteral("Password")),
                 Database::columnName(connection, QStringLiteral("UserID"))),
        {hashPassword(typedPassword), account.value(QStringLiteral("UserID"))});
    // A failed rewrite only logs a warning; the login still succeeds with the verified password.
    if (!stored)
        qWarning().noquote() << "The password of a user account could not be stored hashed:"
                             << update.lastError();
}

} // namespace

LoginService::Verdict LoginService::check(const QString& connection, const QString& typedName,
                                          const QString& typedPassword)
{
    if (containsSqlWord(typedName) || containsSqlWord(typedPassword))
        return {Outcome::Refused, {}, {}};
    const QString name = accountName(typedName);
    const std::optional<QString> storedName = encipherForStorage(name);
    if (!storedName) {
        qWarning().noquote() << NoCipherKeyMessage;
        return {Outcome::Refused, {}, {}};
    }
    Recordset account(connection);
    // Column names come from Database::columnName for this connection, while the name goes in as a
    // bound parameter.
    if (!account.open(QStringLiteral("select * from tblusers where %1 = ?")
                          .arg(Database::columnName(connection, QStringLiteral("Username"))),
                      {*storedName})) {
        qWarning().noquote() << account.lastError();
        return {Outcome::Refused, {}, {}};
    }
    // An unknown name and a wrong password both give Failed, so the caller cannot tell them apart.
    if (account.recordCount() == 0)
        return {Outcome::Failed, {}, {}};

    const PasswordCheck password =
        verifyPassword(account.field(QStringLiteral("Password")), typedPassword, applicationKey());
    if (!password.ok)
        return {Outcome::Failed, {}, {}};
    if (password.needsRehash)
        restorePasswordHashed(connection, account, typedPassword);

    bool failed = false;
    const std::optional<QString> rights = storedRights(connection, account, &failed);
    if (failed)
        return {Outcome::Refused, {}, {}};
    QString logError;
    // A failure to write the log only raises a warning and does not stop the login.
    if (!WriteAccessLogOn(connection, name, AccessLogEvent::LoggedIn, &logError))
        qWarning().noquote() << "The login could not be written to the access log:" << logError;
    // Rights that cannot be deciphered become an empty string rather than failing the login.
    return {Outcome::LoggedIn, name, decipherFromStorage(rights.value_or(QString())).value_or(QString())};
}

LoginService::Outcome LoginService::accept(const Verdict& verdict)
{
    if (verdict.outcome == Outcome::LoggedIn)
        m_session.logIn(verdict.user, Rights(verdict.rights));
    else if (verdict.outcome == Outcome::Failed)
        ++m_failedAttempts;
    return verdict.outcome;
}

} // namespace Reports
