#pragma once

#include "support/LoopbackRelay.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>

// A TCP relay on 127.0.0.1 between a program and its database server
// (MariaDB or PostgreSQL) that passes the protocol's messages through whole
// and can cut a connection at a chosen point of a statement, as a network or
// server that fails there: both sides are closed, and the server rolls back
// what the connection had not committed. Armed, it cuts the next `times`
// connections that send the statement (a text the statement's message
// holds, such as "INSERT INTO tblrawdata"), each at the same point:
// - BeforeStatement: the statement's message is not passed on;
// - AfterAnswer: the server's whole answer to the statement is passed back
//   (PostgreSQL: up to the ReadyForQuery after its CommandComplete; MariaDB:
//   its OK packet), nothing after it;
// - AfterCommitSent: the first COMMIT after the statement is passed on, its
//   answer is not.
class CuttingRelay : public LoopbackRelay {
public:
    enum class Protocol {
        MariaDb,
        PostgreSql
    };
    enum class Cut {
        BeforeStatement,
        AfterAnswer,
        AfterCommitSent
    };

    CuttingRelay(Protocol protocol, quint16 serverPort);
    // To the test server of a DBType ("1" MariaDB, "3" PostgreSQL).
    explicit CuttingRelay(const QString& dbType);
    ~CuttingRelay() override;

    void arm(Cut cut, const QByteArray& statement, int times);
    // Connections cut since the last arm().
    int cuts() const { return m_cuts; }

private:
    struct Pair : Link {
        QByteArray fromClient; // bytes of a message not yet whole
        QByteArray fromServer;
        bool started = false;       // PostgreSQL: the startup message has passed
        bool sslAsked = false;      // PostgreSQL: the server's next byte answers an SSL request
        bool statementSent = false; // the armed statement went to the server
        bool prepared = false;      // MariaDB: the statement was prepared; its execution is next
        bool answerStarts = false;  // MariaDB: the server's next packet answers the statement
        bool completed = false;     // PostgreSQL: the statement's CommandComplete came
    };

    std::unique_ptr<Link> newLink() override { return std::make_unique<Pair>(); }
    void fromClient(Link& link) override;
    void fromServer(Link& link) override;
    // The length of the whole message at the start of bytes; 0 while it is not whole.
    qsizetype clientMessage(const Pair& pair, const QByteArray& bytes) const;
    qsizetype serverMessage(const Pair& pair, const QByteArray& bytes) const;
    bool holdsText(const QByteArray& message, const QByteArray& text) const;
    bool armedFor(const Pair& pair);
    void cut(Pair& pair);

    Protocol m_protocol;
    std::atomic<int> m_cuts = 0;
    std::mutex m_mutex;
    Cut m_cut = Cut::AfterAnswer;
    QByteArray m_statement;
    int m_left = 0;
};
