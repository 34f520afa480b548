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

void letPendingRun(const std::function<void()>& yield)
{
    if (yield)
        yield();
}

QString columnName(const QString& column)
{
    const std::optional<SqlDialect> dialect = SqlDialect::forType(DBType);
    return dialect ? dialect->name(column) : column;
}

// The enciphered rights of the account's group when it has one that exists,
// otherwise the account's own.
std::optional<QString> storedRights(const Recordset& account, bool* failed)
{
    const qint16 groupId = qint16(account.field(QStringLiteral("GroupID")).toInt());
    if (groupId != 0) {
        Recordset group(DbConnection);
        if (!group.open(QStringLiteral("select * from tblusergroups where %1 = ?")
                            .arg(columnName(QStringLiteral("GroupID"))),
                        {int(groupId)})) {
            *failed = true;
            return std::nullopt;
        }
        if (group.recordCount() > 0)
            return group.field(QStringLiteral("Group_Access"));
    }
    return account.field(QStringLiteral("AccessType"));
}

void restorePasswordHashed(const Recordset& account, const QString& typedPassword)
{
    Recordset update(DbConnection);
    const bool stored = update.execute(
        QStringLiteral("update tblusers set %1 = ? where %2 = ?")
            .arg(columnName(QStringLiteral("Password")), columnName(QStringLiteral("UserID"))),
        {hashPassword(typedPassword), account.value(QStringLiteral("UserID"))});
    if (!stored)
        qWarning().noquote() << "The password of a user account could not be stored hashed:"
                             << update.lastError();
}

} // namespace

LoginService::Outcome LoginService::attempt(const QString& typedName, const QString& typedPassword,
                                            const std::function<void()>& yield)
{
    if (containsSqlWord(typedName) || containsSqlWord(typedPassword))
        return Outcome::Refused;
    const Outcome outcome = check(typedName, typedPassword, yield);
    CloseDatabase();
    if (outcome == Outcome::Failed)
        ++m_failedAttempts;
    return outcome;
}

LoginService::Outcome LoginService::check(const QString& typedName, const QString& typedPassword,
                                          const std::function<void()>& yield)
{
    letPendingRun(yield);
    QString error;
    if (!OpenDatabase(&error)) {
        qWarning().noquote() << error;
        return Outcome::Refused;
    }
    letPendingRun(yield);

    const QString name = accountName(typedName);
    const std::optional<QString> storedName = encipherForStorage(name);
    if (!storedName) {
        qWarning().noquote() << "The account cipher key (CipherKey) is missing or unusable.";
        return Outcome::Refused;
    }
    Recordset account(DbConnection);
    if (!account.open(QStringLiteral("select * from tblusers where %1 = ?")
                          .arg(columnName(QStringLiteral("Username"))),
                      {*storedName})) {
        qWarning().noquote() << account.lastError();
        return Outcome::Refused;
    }
    letPendingRun(yield);
    if (account.recordCount() == 0)
        return Outcome::Failed;

    const PasswordCheck password =
        verifyPassword(account.field(QStringLiteral("Password")), typedPassword, applicationKey());
    if (!password.ok)
        return Outcome::Failed;
    if (password.needsRehash)
        restorePasswordHashed(account, typedPassword);

    bool failed = false;
    const std::optional<QString> rights = storedRights(account, &failed);
    if (failed)
        return Outcome::Refused;
    m_session.logIn(name, Rights(decipherFromStorage(rights.value_or(QString())).value_or(QString())));
    QString logError;
    if (!WriteAccessLog(name, AccessLogEvent::LoggedIn, &logError))
        qWarning().noquote() << "The login could not be written to the access log:" << logError;
    return Outcome::LoggedIn;
}

} // namespace Reports
