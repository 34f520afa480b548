#pragma once

#include <QString>

#include <optional>

namespace Reports {

// The mail values of the suite as the options window's boxes or the stored
// settings (SMTPServer, SMTPPort, SMTPUser, SMTPPass, SMTPEmail, SMTPAuth,
// SMTPSSL) hold them, and the settings a send is made with.
struct MailValues {
    QString server;
    QString port; // as typed or stored
    QString user;
    QString password;
    QString from; // the sender address
    bool authenticate = false;
    bool ssl = false; // "SMTP Requires SSL"
};

struct MailSettings {
    QString server;
    qint16 port = 0;  // the port's 16 bits, as SendMail takes them
    QString user;     // empty without authentication
    QString password; // empty without authentication
    QString from;
    bool authenticate = false;
    bool ssl = false; // only with authentication

    bool operator==(const MailSettings&) const = default;
};

// The stored mail values; a flag is on when it is neither "0" nor empty.
MailValues storedMailValues();

// The settings to send with: the login and the SSL flag count only with
// authentication, and the port must be a whole number from 1 to 65535.
// Nothing (and *error says why) for any other port.
std::optional<MailSettings> mailSettings(const MailValues& values, QString* error = nullptr);

} // namespace Reports
