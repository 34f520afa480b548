/*
 * Reads the stored SMTP values as text and flags, and turns such values into the settings a send
 * uses once the port has been checked.
 */
#include "reports/common/MailSettings.h"

#include "shared/Settings.h"

namespace Reports {

MailValues storedMailValues()
{
    MailValues values;
    values.server = Settings::text(Setting::SMTPServer);
    values.port = Settings::text(Setting::SMTPPort);
    values.user = Settings::text(Setting::SMTPUser);
    values.password = Settings::text(Setting::SMTPPass);
    values.from = Settings::text(Setting::SMTPEmail);
    values.authenticate = Settings::isNonZero(Setting::SMTPAuth);
    values.ssl = Settings::isNonZero(Setting::SMTPSSL);
    return values;
}

std::optional<MailSettings> mailSettings(const MailValues& values, QString* error)
{
    const QString portText = values.port.trimmed();
    bool isNumber = false;
    const uint port = portText.toUInt(&isNumber);
    // The text is trimmed before parsing, so " 25 " passes. "0", "65536" or "abc" fail, and the
    // message quotes the value as typed.
    if (!isNumber || port < 1 || port > 65535) {
        if (error)
            *error = QStringLiteral("The SMTP port \"%1\" is not a port number from 1 to 65535.").arg(values.port);
        return std::nullopt;
    }
    MailSettings settings;
    settings.server = values.server;
    // The checked range fits 16 unsigned bits. Ports above 32767 keep their bit pattern, so 65535
    // is stored as -1.
    settings.port = static_cast<qint16>(static_cast<quint16>(port));
    settings.from = values.from;
    settings.authenticate = values.authenticate;
    // Without authentication, user, password and ssl stay empty or false whatever was typed.
    if (values.authenticate) {
        settings.user = values.user;
        settings.password = values.password;
        settings.ssl = values.ssl;
    }
    return settings;
}

} // namespace Reports
