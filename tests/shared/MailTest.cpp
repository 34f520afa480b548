/*
 * Sends mail through SendMail to a local SMTP test server and checks what that server recorded:
 * the login mechanism and whether a login happened, the envelope, STARTTLS use and the message
 * text. Small helpers take the recorded message apart. parseEntity splits headers from body, and
 * parts splits a multipart body at its boundary. decodeQuotedPrintable and attachmentName read
 * back the text part and the names of the attachments. The MailTest fixture writes two attachment
 * files into a temporary directory before each test and resets the mail certificate authorities
 * after it, so a certificate trusted in one case does not carry into the next. mailServerUrl and
 * FileExists are also checked directly, without a server.
 */
#include "shared/Mail.h"

#include "support/FakePbx.h"
#include "support/SmtpTestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// These fixed values go into every send. User and Password are also what loginServer tells the
// test server to accept, so a login succeeds unless a case gives the server another password.
const QString From = QStringLiteral("reports@example.com");
const QString To = QStringLiteral("manager@example.com");
const QString Subject = QStringLiteral("Orvane Test Email");
const QString Body = QStringLiteral("This is a test email from Orvane Call Accounting System");
const QByteArray User = "mailer";
const QByteArray Password = "s3cret-pass";

// One MIME entity: its headers (names lower case, folded lines joined) and body.
struct Entity {
    // Keys are stored lower case, so lookups through header() must use lower-case names. A header
    // that appears twice keeps only its last value.
    std::map<QByteArray, QByteArray> headers;
    QByteArray body;

    // A missing header gives an empty array, so a test can compare the result or call isEmpty
    // without looking it up first.
    QByteArray header(const QByteArray& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : it->second;
    }
};

Entity parseEntity(const QByteArray& text)
{
    Entity entity;
    // When there is no blank line, split is -1 and left(-1) returns the whole text. All of it is
    // then read as headers and the body stays empty.
    const qsizetype split = text.indexOf("\r\n\r\n");
    QByteArray head = text.left(split);
    // Unfolds continuation lines: a CR LF followed by a space or a tab becomes one space. A
    // Subject or Content-Type that the sender wrapped onto several lines then reads as one value.
    head.replace("\r\n ", " ").replace("\r\n\t", " ");
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Lines split at LF still end in CR, which trimmed() removes. colon > 0 skips lines with
        // no colon and lines that start with one. For example, "Content-Type: text/plain" is
        // stored as key "content-type" with value "text/plain".
        if (colon > 0)
            entity.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    // The + 4 skips the CR LF CR LF itself, so the body starts with its first real byte.
    entity.body = split < 0 ? QByteArray() : text.mid(split + 4);
    return entity;
}

// Returns the entities of a multipart message, or an empty list when Content-Type carries no
// boundary parameter. A plain message therefore yields no parts at all.
QList<Entity> parts(const Entity& message)
{
    // The boundary is accepted with or without quotes and stops at a quote or a semicolon, so
    // boundary="abc" and boundary=abc both capture abc.
    const QRegularExpression boundaryRule(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryRule.match(QString::fromUtf8(message.header("content-type")));
    if (!match.hasMatch())
        return {};
    const QByteArray delimiter = "--" + match.captured(1).toUtf8();
    QList<Entity> result;
    const QList<QByteArray> pieces = message.body.split('\n');
    QByteArray current;
    bool inside = false;
    for (const QByteArray& rawLine : pieces) {
        // Lines are split at LF and their CR is dropped here. Each line kept is then given CR LF
        // again, so a part has the line ends that parseEntity searches for.
        const QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        if (line.startsWith(delimiter)) {
            // At each delimiter, the lines gathered since the one before become one part. Text
            // before the first delimiter is never kept, because inside is still false there.
            if (inside)
                result.append(parseEntity(current.chopped(2))); // the CR LF before the delimiter
            current.clear();
            // The closing delimiter (boundary plus "--") sets inside to false, so any text after
            // it is dropped.
            inside = !line.startsWith(delimiter + "--");
            continue;
        }
        if (inside)
            current += line + "\r\n";
    }
    return result;
}

// An "=" followed by CR LF is a soft line break and is removed. An "=" followed by two hex digits
// becomes that byte, so "=C3=BC" gives the bytes C3 BC. An "=" in either of the last two positions
// is copied unchanged.
QByteArray decodeQuotedPrintable(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && text.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else if (text[i] == '=' && i + 2 < text.size()) {
            out += QByteArray::fromHex(text.mid(i + 1, 2));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads the quoted filename parameter of Content-Disposition. The text part has none, so it gives
// an empty result.
QByteArray attachmentName(const Entity& part)
{
    static const QRegularExpression nameRule(QStringLiteral("filename=\"([^\"]*)\""));
    const auto match = nameRule.match(QString::fromUtf8(part.header("content-disposition")));
    return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
}

class MailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile("calls.csv", "Date,Extension\r\n01/02/2024,201\r\n");
        // The explicit size of 20 keeps the embedded zero bytes and everything after them. The
        // base64 round trip is therefore checked on binary content, not only on text.
        writeFile("Logo.jpg", QByteArray("\xff\xd8\xff\xe0 binary \x00\x01\x02 end", 20));
    }

    // Runs after every test, so a certificate trusted by one row of the STARTTLS test does not
    // leak into another test.
    void TearDown() override { setMailCertificateAuthorities(QString()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The QFile closes when it goes out of scope, so the bytes are on disk before any send reads
    // them.
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives an empty result when the file cannot be opened. It supplies the expected content of
    // each attachment.
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Wraps SendMail with the loopback host and the fixed body, and passes {} for the two
    // arguments after the port. The defaults are no attachment list, authenticate 1 and no SSL.
    // error is filled only when a pointer is given.
    bool send(quint16 port, const std::optional<QStringList>& attachments = std::nullopt,
              qint16 authenticate = 1, bool ssl = false, const QString& subject = Subject,
              const QString& from = From, const QString& to = To, QString* error = nullptr)
    {
        return SendMail(from, to, subject, Body, QStringLiteral("127.0.0.1"), qint16(port), {}, {},
                        attachments, authenticate, QString::fromUtf8(User), QString::fromUtf8(Password),
                        ssl, error);
    }

    QTemporaryDir m_dir;
};

// Builds a test server that offers the given AUTH mechanisms, no STARTTLS, and accepts only User
// and Password.
SmtpTestServer::Options loginServer(const QByteArray& mechanisms = "PLAIN LOGIN")
{
    return {.authMechanisms = mechanisms, .offerStartTls = false, .user = User, .password = Password};
}

TEST_F(MailTest, SendsWithLoginSenderNameBodyAndTheAttachmentsThatExist)
{
    // Runs twice. With "PLAIN LOGIN" the client must pick PLAIN, and with "LOGIN" alone it must
    // pick LOGIN: the first listed mechanism is expected each time.
    for (const QByteArray& mechanisms : {QByteArray("PLAIN LOGIN"), QByteArray("LOGIN")}) {
        SCOPED_TRACE(mechanisms.constData());
        SmtpTestServer server(loginServer(mechanisms));
        // missing.csv sits between two existing files. It must be skipped without failing the send
        // or shifting the other attachments.
        const QStringList attachments = {path("calls.csv"), path("missing.csv"), path("Logo.jpg")};
        QString error;
        ASSERT_TRUE(send(server.port(), attachments, 1, false, Subject, From, To, &error))
            << error.toStdString();

        const auto sessions = server.sessions();
        ASSERT_EQ(sessions.size(), 1);
        const auto& session = sessions.front();
        EXPECT_EQ(session.authMechanism, mechanisms.split(' ').front());
        EXPECT_TRUE(session.loggedIn);
        EXPECT_EQ(session.mailFrom, "<" + From.toUtf8() + ">");
        EXPECT_EQ(session.rcptTo, QList<QByteArray>{"<" + To.toUtf8() + ">"});
        ASSERT_TRUE(session.messageComplete);

        const Entity message = parseEntity(session.message);
        // From carries a fixed display name before the sender's address. To uses the address
        // itself as its display name.
        EXPECT_EQ(message.header("from"), "\"Orvane Reports\" <" + From.toUtf8() + ">");
        EXPECT_EQ(message.header("to"), "\"" + To.toUtf8() + "\" <" + To.toUtf8() + ">");
        EXPECT_EQ(message.header("reply-to"), "<" + From.toUtf8() + ">");
        EXPECT_EQ(message.header("subject"), Subject.toUtf8());
        EXPECT_FALSE(message.header("date").isEmpty());
        EXPECT_TRUE(message.header("content-type").startsWith("multipart/mixed"));

        const QList<Entity> body = parts(message);
        // Three parts are expected: the text, then calls.csv and Logo.jpg in the order given. The
        // missing file leaves no part.
        ASSERT_EQ(body.size(), 3);
        EXPECT_TRUE(body[0].header("content-type").startsWith("text/plain"));
        // trimmed() drops the line break that ends the text part before comparing it with Body.
        EXPECT_EQ(decodeQuotedPrintable(body[0].body).trimmed(), Body.toUtf8());
        EXPECT_EQ(attachmentName(body[1]), "calls.csv");
        EXPECT_EQ(QByteArray::fromBase64(body[1].body), fileBytes("calls.csv"));
        EXPECT_EQ(attachmentName(body[2]), "Logo.jpg");
        EXPECT_EQ(QByteArray::fromBase64(body[2].body), fileBytes("Logo.jpg"));
    }
}

// None of these lists names an existing ordinary file: no list, an empty list, a missing file, a
// directory and an empty path. Each send must still succeed.
TEST_F(MailTest, AttachmentListsWithoutAnExistingFileSendThePlainMessage)
{
    const std::optional<QStringList> lists[] = {std::nullopt, QStringList{}, QStringList{path("missing.csv")},
                                                QStringList{m_dir.path()}, QStringList{QString()}};
    for (const auto& list : lists) {
        SmtpTestServer server(loginServer());
        ASSERT_TRUE(send(server.port(), list));
        // parts() returns an empty list for a message that is not multipart. Getting exactly one
        // part here shows the message stays multipart, holding only the text.
        const QList<Entity> body = parts(parseEntity(server.sessions().front().message));
        ASSERT_EQ(body.size(), 1);
        EXPECT_EQ(decodeQuotedPrintable(body[0].body).trimmed(), Body.toUtf8());
    }
}

// Only authenticate == 1 makes the client ask for AUTH. With 0, 2 and -1 the client skips the
// login and the server still takes the whole message.
TEST_F(MailTest, OnlyAuthenticationOneLogsIn)
{
    const struct {
        qint16 authenticate;
        bool login;
    } rows[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.authenticate);
        SmtpTestServer server(loginServer());
        EXPECT_TRUE(send(server.port(), std::nullopt, row.authenticate));
        const auto session = server.sessions().front();
        EXPECT_EQ(session.authAsked, row.login);
        EXPECT_TRUE(session.messageComplete);
    }
}

TEST_F(MailTest, ARefusedLoginFailsWithoutThePasswordInTheError)
{
    // The server wants the password "other", so the client's login is refused.
    SmtpTestServer server({.authMechanisms = "PLAIN", .offerStartTls = false, .user = User, .password = "other"});
    QString error;
    EXPECT_FALSE(send(server.port(), std::nullopt, 1, false, Subject, From, To, &error));
    EXPECT_FALSE(error.isEmpty());
    // The error text must not echo the password that was sent. An empty mailFrom shows the client
    // stopped before MAIL FROM.
    EXPECT_FALSE(error.contains(QString::fromUtf8(Password)));
    EXPECT_TRUE(server.sessions().front().mailFrom.isEmpty());
}

TEST_F(MailTest, ARefusedConnectionFails)
{
    QString error;
    // No test server is started on this port, so the connection is refused and an error must be
    // reported.
    EXPECT_FALSE(send(FakePbx::freePort(), std::nullopt, 1, false, Subject, From, To, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(MailTest, SslAskedOfAServerWithoutTlsFailsBeforeTheLogin)
{
    for (const bool offerStartTls : {false, true}) {
        SCOPED_TRACE(offerStartTls);
        // No certificate or key is given to this server. When STARTTLS is offered the client asks
        // for it, but TLS cannot be set up. In both rows nothing after that step may happen: no
        // AUTH, no credentials and no MAIL FROM.
        SmtpTestServer server({.authMechanisms = "PLAIN LOGIN", .offerStartTls = offerStartTls, .user = User, .password = Password});
        EXPECT_FALSE(send(server.port(), std::nullopt, 1, true));
        const auto sessions = server.sessions();
        ASSERT_EQ(sessions.size(), 1);
        EXPECT_EQ(sessions.front().startTlsAsked, offerStartTls);
        EXPECT_FALSE(sessions.front().authAsked);
        EXPECT_TRUE(sessions.front().user.isEmpty());
        EXPECT_TRUE(sessions.front().password.isEmpty());
        EXPECT_TRUE(sessions.front().mailFrom.isEmpty());
    }
}

TEST_F(MailTest, StartTlsIsUsedWheneverTheServerOffersIt)
{
    const QString certificate = QStringLiteral(ORVANE_FIXTURES "/tls/mail-server-cert.pem");
    const QString key = QStringLiteral(ORVANE_FIXTURES "/tls/mail-server-key.pem");
    const struct {
        const char* name;
        bool offered;
        bool trusted; // the client trusts the server's certificate
        bool ssl;
        bool sent;
        bool tls;
        bool authInClear;
    } rows[] = {
        {"offered", true, true, false, true, true, false},
        {"offered, SSL asked", true, true, true, true, true, false},
        {"offered with a certificate that fails verification", true, false, false, false, false, false},
        {"offered with a certificate that fails verification, SSL asked", true, false, true, false, false, false},
        {"not offered", false, true, false, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A trusted row makes the client trust the server's own certificate. An untrusted row
        // resets the authorities, so that certificate fails verification.
        setMailCertificateAuthorities(row.trusted ? certificate : QString());
        SmtpTestServer server({.authMechanisms = "PLAIN LOGIN", .offerStartTls = row.offered, .certificateFile = certificate, .keyFile = key, .user = User, .password = Password});
        QString error;
        EXPECT_EQ(send(server.port(), std::nullopt, 1, row.ssl, Subject, From, To, &error), row.sent)
            << error.toStdString();
        const auto sessions = server.sessions();
        ASSERT_EQ(sessions.size(), 1);
        const auto& session = sessions.front();
        // STARTTLS is asked whenever it is offered, whether or not ssl is set. A failed
        // verification stops the session before AUTH even without ssl. Only the row with no
        // STARTTLS offered logs in over plain text.
        EXPECT_EQ(session.startTlsAsked, row.offered);
        EXPECT_EQ(session.tls, row.tls);
        EXPECT_EQ(session.authAsked, row.sent);
        EXPECT_EQ(session.authInClear, row.authInClear);
        EXPECT_EQ(session.loggedIn, row.sent);
        EXPECT_EQ(session.messageComplete, row.sent);
    }
}

// Each row puts a CR or LF into Subject, From or To, or leaves To empty. A line break would start
// a new header line in the message, or a new command in the SMTP session. SendMail must refuse
// before connecting, so the server records no session at all.
TEST_F(MailTest, LineBreaksInHeaderFieldsAreRefusedBeforeConnecting)
{
    const struct {
        QString subject;
        QString from;
        QString to;
    } rows[] = {
        {Subject + "\r\nBcc: victim@example.com", From, To},
        {Subject + "\nX-Injected: 1", From, To},
        {Subject + "\r", From, To},
        {Subject, From + "\r\nRCPT TO:<victim@example.com>", To},
        {Subject, From, To + "\nBcc: victim@example.com"},
        {Subject, From, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.subject.toStdString() + " | " + row.from.toStdString() + " | " + row.to.toStdString());
        SmtpTestServer server(loginServer());
        QString error;
        EXPECT_FALSE(send(server.port(), std::nullopt, 1, false, row.subject, row.from, row.to, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(server.sessions().isEmpty());
    }
}

TEST_F(MailTest, TextOutsideAsciiArrivesIntact)
{
    SmtpTestServer server(loginServer());
    const QString subject = QStringLiteral("Kosten für März – 5 €");
    const QString body = QStringLiteral("Zeile 1: Grüße\nZeile 2: ") + QString(100, QLatin1Char('x'));
    // Called directly with authenticate 0 and empty credentials, so no login takes place.
    ASSERT_TRUE(SendMail(From, To, subject, body, QStringLiteral("127.0.0.1"), qint16(server.port()), {}, {},
                         std::nullopt, 0, {}, {}, false));
    const Entity message = parseEntity(server.sessions().front().message);
    const QByteArray encoded = message.header("subject");
    // The UTF-8 subject must arrive as a base64 encoded word. mid(10) skips the 10-character
    // "=?UTF-8?B?" and chopped(2) drops the closing "?=".
    ASSERT_TRUE(encoded.startsWith("=?UTF-8?B?") && encoded.endsWith("?="));
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(encoded.mid(10).chopped(2))), subject);
    const QList<Entity> body1 = parts(message);
    ASSERT_EQ(body1.size(), 1);
    // LF in the body comes back as CR LF. The second line is 109 characters long ("Zeile 2: " plus
    // 100 x's), which exceeds quoted-printable's 76-character line limit, so it must be
    // soft-broken; decodeQuotedPrintable joins the pieces again.
    EXPECT_EQ(QString::fromUtf8(decodeQuotedPrintable(body1[0].body)).trimmed(),
              QString(body).replace(QLatin1String("\n"), QLatin1String("\r\n")));
}

// smtps is chosen only when ssl is set and the port is 465; other ports with ssl stay smtp. Blanks
// around the host are trimmed and an IPv6 address is bracketed. Text with user info, a path or a
// port, an empty host and port 0 are all refused. qint16(50000) is -15536, yet the URL shows
// 50000, so the port is read as unsigned.
TEST(MailServerUrl, ChoosesTheSchemeAndRefusesTextsThatAreNoHost)
{
    const struct {
        QString server;
        qint16 port;
        bool ssl;
        QString url; // empty: refused
    } rows[] = {
        {"mail.example.com", 25, false, "smtp://mail.example.com:25"},
        {"mail.example.com", 587, true, "smtp://mail.example.com:587"},
        {"mail.example.com", 465, true, "smtps://mail.example.com:465"},
        {"mail.example.com", 465, false, "smtp://mail.example.com:465"},
        {" 192.168.1.10 ", 25, false, "smtp://192.168.1.10:25"},
        {"::1", 25, false, "smtp://[::1]:25"},
        {"user@evil.example", 25, false, ""},
        {"mail.example.com/path", 25, false, ""},
        {"mail.example.com:2525", 25, false, ""},
        {"", 25, false, ""},
        {"mail.example.com", 0, false, ""},
        {"mail.example.com", qint16(50000), false, "smtp://mail.example.com:50000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.server.toStdString());
        const auto url = mailServerUrl(row.server, row.port, row.ssl);
        EXPECT_EQ(url ? url->toString() : QString(), row.url);
    }
}

TEST(FileExists, FindsOnlyOrdinaryVisibleFiles)
{
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("report.csv"), QStringLiteral(".hidden.csv")}) {
        // The files are created empty; only being an ordinary, visible file counts.
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        QString path;
        bool exists;
    } rows[] = {
        {dir.filePath("report.csv"), true},
        {dir.filePath(".hidden.csv"), false},
        {dir.filePath("missing.csv"), false},
        {dir.filePath("*.csv"), false},
        {dir.path(), false},
        {QString(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        // A dot-prefixed name, a missing file, a wildcard pattern, a directory and an empty path
        // all give false.
        EXPECT_EQ(FileExists(row.path), row.exists);
    }
}

} // namespace
