/*
 * Sends a test mail in stages, and each stage's failure returns at once with its own Outcome and
 * error text. The database is opened only to read the first site's address and is closed again
 * before any mail goes out. The mail settings are then built from the box values, and the fixed
 * subject and body are sent, with the logo attached on request.
 */
#include "reports/options/TestMail.h"

#include "reports/common/ProgramValues.h"
#include "shared/Database.h"
#include "shared/Mail.h"
#include "shared/Recordset.h"

#include <QDir>

namespace Reports {

namespace TestMail {

QString logoPath()
{
    return QDir(programFolder()).filePath(QStringLiteral("Company Docs/Logo.jpg"));
}

Result send(const MailValues& values, bool attachLogo)
{
    QString error;
    // A failed open still calls CloseDatabase, so no partial open is left behind.
    if (!OpenDatabase(&error)) {
        CloseDatabase();
        return {Outcome::NoDatabase, error};
    }
    Recordset rs(DbConnection);
    const bool read = rs.open(QStringLiteral("SELECT Email FROM tblsite ORDER BY ID"));
    // NoSite needs a good read: an empty result is not a database failure.
    const bool noSite = read && rs.eof();
    const QString to = rs.field(QStringLiteral("Email"));
    error = rs.lastError();
    rs.close();
    // The connection is closed before the send, so a slow mail server holds no database
    // connection.
    CloseDatabase();
    if (!read)
        return {Outcome::NoDatabase, error};
    if (noSite)
        return {Outcome::NoSite, {}};

    const std::optional<MailSettings> settings = mailSettings(values, &error);
    if (!settings)
        return {Outcome::BadSettings, error};
    // Without the logo no attachment list is passed at all, rather than an empty one.
    const std::optional<QStringList> attachments =
        attachLogo ? std::optional<QStringList>(QStringList{logoPath()}) : std::nullopt;
    if (!SendMail(settings->from, to, Subject, Body, settings->server, settings->port, QString(), QString(),
                  attachments, settings->authenticate ? 1 : 0, settings->user, settings->password, settings->ssl,
                  &error))
        return {Outcome::SendFailed, error};
    return {Outcome::Sent, {}};
}

} // namespace TestMail

} // namespace Reports
