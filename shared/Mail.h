#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Mail of the reports tool: the test mails of the options window and the
// scheduled reports that go out with their file attached.

// Every mail carries this sender display name.
inline const QString MailSenderName = QStringLiteral("Orvane Reports");

// Sends one mail over SMTP and returns true when every step went through.
// authenticate 1 logs in with user and password, any other value sends
// without a login. Attachments that FileExists does not find are left out
// without a word; std::nullopt means no attachment list at all. With ssl set
// the password and the message never travel in the clear: port 465 speaks
// SMTPS from the start, any other port must switch to TLS with STARTTLS or
// the send fails before the login. Without ssl, a server that offers
// STARTTLS is still spoken to over TLS before the login; a server that does
// not offer it gets the mail in the clear. Once TLS is started, a server
// certificate that fails verification ends the send before the login. A line break in the sender, recipient or
// subject is refused, since it would add lines of its own to the message.
// The two texts after the port are not used. Nothing is shown to the user;
// on failure *error (when given) says why, never with the password in it.
bool SendMail(const QString& from, const QString& to, const QString& subject, const QString& body,
              const QString& server, qint16 port, const QString& unused1, const QString& unused2,
              const std::optional<QStringList>& attachments, qint16 authenticate, const QString& user,
              const QString& password, bool ssl, QString* error = nullptr);

// The certificate authorities SendMail trusts, as a PEM file; empty (the
// default) for the system's. Tests trust their own mail server this way.
void setMailCertificateAuthorities(const QString& pemFile);

// True when path names an ordinary file that is not hidden (folders do not
// count). The path is taken as it stands: no wildcards.
bool FileExists(const QString& path);

// The address SendMail talks to: smtps for ssl on port 465, smtp otherwise.
// The 16 bits of port are read as a port number from 1 to 65535, so a port
// above 32767 that a caller stored in a 16-bit integer still works.
// std::nullopt when server is no host name or address, or port is 0, so a
// text such as "host/path" or "user@host" cannot change where the mail goes.
std::optional<QUrl> mailServerUrl(const QString& server, qint16 port, bool ssl);
