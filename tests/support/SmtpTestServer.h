#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>

class QTcpServer;

// A scripted SMTP server on 127.0.0.1 that records what each client sent.
// It runs on a thread of its own, so a client that blocks the test's thread
// (libcurl does) still gets its answers.
//
//   SmtpTestServer server({.authMechanisms = "PLAIN LOGIN", .user = "u", .password = "p"});
//   SmtpTestServer tls({.offerStartTls = true, .certificateFile = "cert.pem", .keyFile = "key.pem"});
//   SendMail(..., "127.0.0.1", server.port(), ...);
//   server.sessions().front().message;   // the DATA as received, dots unstuffed
class SmtpTestServer {
public:
    struct Options {
        QByteArray authMechanisms = "PLAIN LOGIN"; // empty: no AUTH offered
        bool offerStartTls = false;                // offered; refused without a certificate
        QString certificateFile{};                 // PEM certificate and key: STARTTLS
        QString keyFile{};                         // switches the dialogue to TLS
        QByteArray user;                           // the login it accepts
        QByteArray password;
    };

    struct Session {
        bool startTlsAsked = false;
        bool tls = false;         // the TLS handshake went through
        bool authInClear = false; // an AUTH line arrived outside TLS
        bool authAsked = false;
        QByteArray authMechanism;
        QByteArray user;
        QByteArray password;
        bool loggedIn = false;
        QByteArray mailFrom;
        QList<QByteArray> rcptTo;
        QByteArray message;
        bool messageComplete = false;
    };

    explicit SmtpTestServer(Options options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    quint16 port() const { return m_port; }
    QList<Session> sessions() const;

private:
    friend class SmtpConnection;
    void record(int index, const Session& session);
    int newSession();

    Options m_options;
    QThread m_thread;
    QObject m_context;              // lives on m_thread
    QTcpServer* m_server = nullptr; // lives on m_thread
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Session> m_sessions;
};
