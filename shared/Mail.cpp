/*
 * SendMail checks the header texts for line breaks and checks that a recipient is given, then
 * turns server and port into a URL. It then builds a libcurl transfer from an envelope sender and
 * recipient, a header list, and a MIME body with the text first and each found attachment after.
 * Every curl object is owned by a unique_ptr with CurlDeleter, so each early return frees what was
 * built. The certificate file from setMailCertificateAuthorities is process-wide state read on
 * each send, and libcurl's global setup runs once before the first handle.
 */
#include "shared/Mail.h"

#include "platform/Clock.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// Only this port with ssl chooses the smtps scheme; ssl on any other port means STARTTLS.
constexpr int SmtpsPort = 465;
constexpr long ConnectTimeoutSeconds = 30;
// A server that stops answering for this long ends the send.
constexpr long StallSeconds = 60;

// One deleter with an overload per handle type serves all three unique_ptr aliases below.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, CurlDeleter>;
using ListHandle = std::unique_ptr<curl_slist, CurlDeleter>;

QString& certificateAuthorities()
{
    static QString pemFile;
    return pemFile;
}

void initialiseCurl()
{
    static std::once_flag once;
    // call_once keeps two threads that send at once from running curl_global_init twice.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool isPrintableAscii(const QString& text)
{
    // Space (0x20) through tilde (0x7e) pass; a tab or "é" fails, and an empty text passes.
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Header text outside ASCII goes as an RFC 2047 encoded word.
QByteArray headerText(const QString& text)
{
    if (isPrintableAscii(text))
        return text.toUtf8();
    // Example: "Café" becomes "=?UTF-8?B?Q2Fmw6k=?=".
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// "Display Name" <address>, the name quoted or encoded as it needs.
QByteArray mailbox(const QString& displayName, const QString& address)
{
    QByteArray phrase;
    if (isPrintableAscii(displayName)) {
        QByteArray quoted = displayName.toUtf8();
        // Backslashes are doubled before quotes are escaped, so the backslash added before a quote
        // is not doubled again: Ann "A" becomes "Ann \"A\"".
        quoted.replace("\\", "\\\\").replace("\"", "\\\"");
        phrase = '"' + quoted + '"';
    } else {
        phrase = headerText(displayName);
    }
    return phrase + " <" + address.toUtf8() + '>';
}

// SMTP carries text in CR LF lines.
QByteArray crlfLines(const QString& text)
{
    QString lines = text;
    // Order matters: CR LF first becomes LF, then a lone CR becomes LF, then every LF becomes CR
    // LF, so "a\rb\r\nc" ends as "a\r\nb\r\nc". Turning LF into CR LF first would produce CR CR
    // LF.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return lines.toUtf8();
}

struct Message {
    QString from;
    QString to;
    QString subject;
    QString body;
    QStringList attachments;
};

std::optional<QString> refusal(const Message& message)
{
    // Checks run in this order and the first failure is the one reported; a recipient of only
    // spaces counts as none.
    if (holdsLineBreak(message.from))
        return QStringLiteral("the sender address holds a line break");
    if (holdsLineBreak(message.to))
        return QStringLiteral("the recipient address holds a line break");
    if (holdsLineBreak(message.subject))
        return QStringLiteral("the subject holds a line break");
    if (message.to.trimmed().isEmpty())
        return QStringLiteral("no recipient address");
    return std::nullopt;
}

ListHandle headerLines(const Message& message)
{
    // The recipient's address also serves as its display name, and the Date comes from Clock::now.
    const QByteArray lines[] = {
        "Date: " + Clock::now().toString(Qt::RFC2822Date).toUtf8(),
        "From: " + mailbox(MailSenderName, message.from),
        "To: " + mailbox(message.to, message.to),
        "Reply-To: <" + message.from.toUtf8() + '>',
        "Subject: " + headerText(message.subject),
    };
    curl_slist* list = nullptr;
    for (const QByteArray& line : lines)
        list = curl_slist_append(list, line.constData());
    return ListHandle(list);
}

// The body as the first part, then each attachment that exists, in order.
MimeHandle mimeParts(CURL* curl, const Message& message)
{
    MimeHandle mime(curl_mime_init(curl));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    const QByteArray body = crlfLines(message.body);
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const QString& path : message.attachments) {
        // A missing or hidden attachment is skipped, and the mail still goes with the rest.
        if (!FileExists(path))
            continue;
        curl_mimepart* file = curl_mime_addpart(mime.get());
        curl_mime_filedata(file, QFile::encodeName(path).constData());
        curl_mime_encoder(file, "base64");
    }
    return mime;
}

} // namespace

void setMailCertificateAuthorities(const QString& pemFile)
{
    certificateAuthorities() = pemFile;
}

bool FileExists(const QString& path)
{
    const QFileInfo info(path);
    // An empty path never counts, whatever QFileInfo makes of it.
    return !path.isEmpty() && info.isFile() && !info.isHidden();
}

std::optional<QUrl> mailServerUrl(const QString& server, qint16 port, bool ssl)
{
    // The bits are read as unsigned: a stored -32768 becomes port 32768, and -1 becomes 65535.
    const quint16 number = quint16(port);
    if (number == 0 || server.trimmed().isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(ssl && number == SmtpsPort ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    // StrictMode rejects text that is not a plain host, leaving the URL invalid or hostless, which
    // the check below turns into nothing.
    url.setHost(server.trimmed(), QUrl::StrictMode);
    url.setPort(number);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool SendMail(const QString& from, const QString& to, const QString& subject, const QString& body,
              const QString& server, qint16 port, const QString& /*unused1*/, const QString& /*unused2*/,
              const std::optional<QStringList>& attachments, qint16 authenticate, const QString& user,
              const QString& password, bool ssl, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // No attachment list is handled as an empty one.
    const Message message{from, to, subject, body, attachments.value_or(QStringList())};
    if (const auto why = refusal(message))
        return fail(*why);
    const auto url = mailServerUrl(server, port, ssl);
    if (!url)
        return fail(QStringLiteral("no usable mail server and port"));

    initialiseCurl();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return fail(QStringLiteral("the mail library could not start"));
    CURL* c = curl.get();

    const QByteArray address = url->toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray sender = '<' + from.toUtf8() + '>';
    const QByteArray recipient = '<' + to.toUtf8() + '>';
    // The recipient list, headers and MIME parts must outlive curl_easy_perform, since libcurl
    // keeps pointers to them rather than copies.
    ListHandle recipients(curl_slist_append(nullptr, recipient.constData()));
    ListHandle headers = headerLines(message);
    MimeHandle mime = mimeParts(c, message);
    const QByteArray userName = user.toUtf8();
    const QByteArray secret = password.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    // Only the SMTP schemes may run, whatever the URL holds.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // No signals are used for timeouts, as libcurl needs in a program with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    // Fewer than 1 byte per second for StallSeconds ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // With SSL asked, a server without STARTTLS ends the send before any login;
    // without, STARTTLS is still used wherever the server offers it, so a
    // login never crosses in the clear to a server that could take it in TLS.
    // Verification stays on in both: a certificate that fails it ends the send.
    curl_easy_setopt(c, CURLOPT_USE_SSL, ssl ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    const QByteArray authorities = QFile::encodeName(certificateAuthorities());
    // Left unset when empty, so libcurl uses its default certificate store.
    if (!authorities.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, authorities.constData());
    // Only the value 1 logs in; 0, 2 or -1 send without credentials.
    if (authenticate == 1) {
        curl_easy_setopt(c, CURLOPT_USERNAME, userName.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, secret.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    // For SMTP with MIME data, libcurl sends this list as the message's top-level headers.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        // The error buffer's detail is preferred; the generic text for the code is the fallback
        // when the buffer stayed empty.
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        return fail(detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail);
    }
    return true;
}
