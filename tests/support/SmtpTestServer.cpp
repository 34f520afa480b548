/*
 * Runs a scripted SMTP server on a thread of its own and keeps a record of each client's dialogue.
 * The constructor creates the listening StartTlsServer on m_thread and waits for it, so port() is
 * valid once it returns. Each accepted socket gets an SmtpConnection that reserves a Session slot
 * through newSession(). That connection copies its Session into the server's list through record()
 * after every line and after the TLS handshake. The list is guarded by m_mutex, so the test's
 * thread can read sessions() while the dialogue runs. The connection is a small state machine:
 * plain commands by default, raw base64 lines while AUTH waits for credentials, and message lines
 * after DATA until a lone dot.
 */
#include "support/SmtpTestServer.h"

#include <QFile>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {

// Hands out TLS-capable sockets that speak in the clear until STARTTLS.
class StartTlsServer : public QTcpServer {
protected:
    // The socket is created as a QSslSocket so that STARTTLS can later switch the same socket to
    // TLS. Parenting it to the server deletes it with the server. If the descriptor cannot be
    // adopted, the socket is deleted and the connection is dropped.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

} // namespace

// One client's dialogue: line by line, in the order a mail client speaks.
class SmtpConnection : public QObject {
public:
    // The parent is the socket, so this object is destroyed when the socket is deleted after a
    // disconnect. m_index is taken before any line arrives, so the session is listed even if the
    // client never speaks.
    SmtpConnection(SmtpTestServer& server, QSslSocket* socket)
        : QObject(socket), m_server(server), m_socket(socket), m_index(server.newSession())
    {
        QObject::connect(socket, &QSslSocket::readyRead, this, [this] { readLines(); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // The session is recorded here as well as after each line, because a handshake that
        // succeeds may not be followed by another line.
        QObject::connect(socket, &QSslSocket::encrypted, this, [this] {
            m_session.tls = true;
            m_server.record(m_index, m_session);
        });
        reply("220 127.0.0.1 ESMTP test server");
    }

private:
    enum class State {
        Command,
        AuthPlain,
        AuthLoginUser,
        AuthLoginPassword,
        Data
    };

    void reply(const QByteArray& line) { m_socket->write(line + "\r\n"); }

    // A single readyRead can carry several lines, which the loop handles one by one, or only part
    // of a line. A partial line stays buffered until a later readyRead completes it. Recording
    // after each line lets a test see progress made before the client stalls.
    void readLines()
    {
        while (m_socket->canReadLine()) {
            QByteArray line = m_socket->readLine();
            // Removes either CRLF or a bare LF; for example "EHLO x\r\n" becomes "EHLO x".
            // canReadLine guarantees that a newline is present.
            line.chop(line.endsWith("\r\n") ? 2 : 1);
            handle(line);
            m_server.record(m_index, m_session);
        }
    }

    void handle(const QByteArray& line)
    {
        // Every state other than Command treats the whole line as data rather than as a verb.
        switch (m_state) {
        case State::Data:
            return dataLine(line);
        case State::AuthPlain:
            return plainLogin(QByteArray::fromBase64(line));
        case State::AuthLoginUser:
            m_session.user = QByteArray::fromBase64(line);
            m_state = State::AuthLoginPassword;
            return reply("334 UGFzc3dvcmQ6");
        case State::AuthLoginPassword:
            m_session.password = QByteArray::fromBase64(line);
            return checkLogin();
        case State::Command:
            return command(line);
        }
    }

    void command(const QByteArray& line)
    {
        // The verb is the first space-separated word, uppercased, and the argument is the rest,
        // trimmed. For example, "MAIL FROM:<a@b>" gives verb "MAIL" and argument "FROM:<a@b>". An
        // empty line gives an empty verb, which falls through to 502.
        const QByteArray verb = line.split(' ').front().toUpper();
        const QByteArray argument = line.mid(verb.size()).trimmed();
        // The EHLO reply uses "250-" on every continuation line and "250 " on the last one.
        // STARTTLS is advertised only while the socket is not yet encrypted.
        if (verb == "EHLO" || verb == "HELO") {
            reply("250-127.0.0.1");
            if (m_server.m_options.offerStartTls && !m_socket->isEncrypted())
                reply("250-STARTTLS");
            if (!m_server.m_options.authMechanisms.isEmpty())
                reply("250-AUTH " + m_server.m_options.authMechanisms);
            reply("250 8BITMIME");
        } else if (verb == "STARTTLS") {
            m_session.startTlsAsked = true;
            startTls();
        } else if (verb == "AUTH") {
            // Once set, authInClear stays true, even if a later AUTH arrives over TLS.
            m_session.authInClear = m_session.authInClear || !m_socket->isEncrypted();
            authenticate(argument);
        } else if (verb == "MAIL") {
            // Keeps the text after the first colon; for example "FROM:<a@b>" gives "<a@b>".
            // Without a colon, indexOf returns -1, so the whole argument is kept.
            m_session.mailFrom = argument.mid(argument.indexOf(':') + 1);
            reply("250 OK");
        } else if (verb == "RCPT") {
            const QByteArray to = argument.mid(argument.indexOf(':') + 1);
            // An empty recipient is refused and is not added to rcptTo.
            if (to == "<>")
                return reply("501 5.1.3 Bad recipient address");
            m_session.rcptTo.append(to);
            reply("250 OK");
        } else if (verb == "DATA") {
            m_state = State::Data;
            reply("354 End data with <CR><LF>.<CR><LF>");
        } else if (verb == "QUIT") {
            reply("221 Bye");
            // The disconnect triggers deleteLater on the socket, which also destroys this
            // connection.
            m_socket->disconnectFromHost();
        } else if (verb == "RSET" || verb == "NOOP") {
            reply("250 OK");
        } else {
            reply("502 5.5.2 Command not recognised");
        }
    }

    // The reply goes out in the clear, then the client starts the handshake.
    void startTls()
    {
        const SmtpTestServer::Options& options = m_server.m_options;
        // STARTTLS is refused when no certificate is configured or when the socket is already
        // encrypted.
        if (options.certificateFile.isEmpty() || m_socket->isEncrypted())
            return reply("454 4.7.0 TLS not available");
        QFile keyFile(options.keyFile);
        const QSslCertificate certificate = QSslCertificate::fromPath(options.certificateFile).value(0);
        // A missing or unreadable key file yields a null key, and a null key leads to the 454
        // reply below.
        const QSslKey key = keyFile.open(QIODevice::ReadOnly) ? QSslKey(&keyFile, QSsl::Rsa) : QSslKey();
        if (certificate.isNull() || key.isNull())
            return reply("454 4.7.0 TLS not available");
        reply("220 2.0.0 Ready to start TLS");
        // The certificate and key must be set before startServerEncryption begins the handshake.
        m_socket->setLocalCertificate(certificate);
        m_socket->setPrivateKey(key);
        m_socket->startServerEncryption();
    }

    void authenticate(const QByteArray& argument)
    {
        // The mechanism is recorded even when it ends up refused with 504, and a refusal leaves
        // the state at Command.
        m_session.authAsked = true;
        const QList<QByteArray> words = argument.split(' ');
        m_session.authMechanism = words.value(0).toUpper();
        if (m_session.authMechanism == "PLAIN") {
            // An initial response on the AUTH line is handled at once. Without one, the client is
            // prompted with 334 and the next line is read in the AuthPlain state.
            if (words.size() > 1)
                return plainLogin(QByteArray::fromBase64(words[1]));
            m_state = State::AuthPlain;
            return reply("334 ");
        }
        if (m_session.authMechanism == "LOGIN") {
            if (words.size() > 1) {
                m_session.user = QByteArray::fromBase64(words[1]);
                m_state = State::AuthLoginPassword;
                return reply("334 UGFzc3dvcmQ6");
            }
            m_state = State::AuthLoginUser;
            return reply("334 VXNlcm5hbWU6");
        }
        reply("504 5.5.4 Mechanism not supported");
    }

    // authorisation identity, NUL, user, NUL, password
    void plainLogin(const QByteArray& decoded)
    {
        // For example, "\0u\0p" splits into "", "u" and "p". Fields that are missing come back
        // empty from value().
        const QList<QByteArray> fields = decoded.split('\0');
        m_session.user = fields.value(1);
        m_session.password = fields.value(2);
        checkLogin();
    }

    void checkLogin()
    {
        // The state returns to Command whether the login succeeds or fails. User and password are
        // compared byte for byte.
        m_state = State::Command;
        m_session.loggedIn = m_session.user == m_server.m_options.user
            && m_session.password == m_server.m_options.password;
        reply(m_session.loggedIn ? "235 2.7.0 Authentication successful"
                                 : "535 5.7.8 Authentication credentials invalid");
    }

    void dataLine(const QByteArray& line)
    {
        if (line == ".") {
            m_state = State::Command;
            m_session.messageComplete = true;
            return reply("250 OK queued");
        }
        // Dot-unstuffing drops one leading dot, so "..x" is stored as ".x". Every line gets CRLF
        // appended, so a complete message ends with CRLF.
        m_session.message += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
    }

    // This reference stays valid because the destructor deletes the listening server, along with
    // its sockets and their connections, before the server object goes.
    SmtpTestServer& m_server;
    QSslSocket* m_socket;
    int m_index;
    State m_state = State::Command;
    // The connection's working copy of its session; record() publishes it to the server's list.
    SmtpTestServer::Session m_session;
};

// m_context lives on m_thread, so invokeMethod runs the lambda there. BlockingQueuedConnection
// makes the constructor wait until listen() has run and m_port is set. Listening on port 0 lets
// the system pick a free port. The newConnection handler drains every pending socket, because one
// signal may stand for several connections.
SmtpTestServer::SmtpTestServer(Options options)
    : m_options(std::move(options))
{
    m_context.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_server = new StartTlsServer;
            m_server->listen(QHostAddress::LocalHost);
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection())
                    new SmtpConnection(*this, static_cast<QSslSocket*>(socket));
            });
        },
        Qt::BlockingQueuedConnection);
}

// The server has affinity with m_thread and is deleted there, while the thread is still running to
// serve the blocking call. Only then is the thread stopped.
SmtpTestServer::~SmtpTestServer()
{
    QMetaObject::invokeMethod(
        &m_context, [this] { delete m_server; },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QList<SmtpTestServer::Session> SmtpTestServer::sessions() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy made under the lock, a snapshot that later records do not change.
    return m_sessions;
}

int SmtpTestServer::newSession()
{
    QMutexLocker lock(&m_mutex);
    m_sessions.append(Session{});
    // Sessions are never removed, so the index returned here stays valid for the life of the
    // server.
    return int(m_sessions.size()) - 1;
}

void SmtpTestServer::record(int index, const Session& session)
{
    QMutexLocker lock(&m_mutex);
    // Replaces the whole entry with the connection's current copy.
    m_sessions[index] = session;
}
