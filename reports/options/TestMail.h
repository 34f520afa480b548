#pragma once

#include "reports/common/MailSettings.h"

#include <QString>

namespace Reports {

// The options window's test mails: a fixed message, with or without the
// company logo, to the first site's address, sent with the mail values as
// the boxes hold them.
namespace TestMail {

inline const QString Subject = QStringLiteral("Orvane Test Email");
inline const QString Body = QStringLiteral("This is a test email from Orvane Call Accounting System");

// The logo "Test Attach" sends: Company Docs/Logo.jpg in the program's folder.
QString logoPath();

enum class Outcome {
    Sent,
    NoSite,
    NoDatabase,
    BadSettings,
    SendFailed
};
struct Result {
    Outcome outcome = Outcome::SendFailed;
    QString error; // why, for the failures (never the password)
};

// The recipient is the Email of the site with the lowest ID.
Result send(const MailValues& values, bool attachLogo);

} // namespace TestMail

} // namespace Reports
