#pragma once

#include "support/LoopbackRelay.h"

#include <QByteArray>
#include <QList>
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
//   answer is not;
// - AnswerLost: the statement is passed on and the server runs it to its end
//   (PostgreSQL: up to its ReadyForQuery; MariaDB: its first answer packet,
//   an OK packet for a change), but none of the answer is passed back;
// - AnswerHeld: as AnswerLost, but the connection is kept open with the
//   answer held back, until the program closes its side (ended by the test).
// A text matches whole words of the statement: "COMMIT" is not found in
// "SET autocommit=0".
// A chain of steps cuts a statement of each step in turn, each at its own
// point: the next step is armed once the cut before it is counted, so a cut
// can follow another one (the settling of a store cut before).
class CuttingRelay : public LoopbackRelay {
public:
    enum class Protocol {
        MariaDb,
        PostgreSql
    };
    enum class Cut {
        BeforeStatement,
        AfterAnswer,
        AfterCommitSent,
        AnswerLost,
        AnswerHeld
    };

    CuttingRelay(Protocol protocol, quint16 serverPort, const char* listenAddress = "127.0.0.1",
                 quint16 listenPort = 0);
    // To the test server of a DBType ("1" MariaDB, "3" PostgreSQL).
    explicit CuttingRelay(const QString& dbType);
    // The same, listening at the server's port on another loopback address
    // (such as "127.0.0.2"): a program whose settings name only the
    // server's host reaches the server through the relay there.
    CuttingRelay(const QString& dbType, const char* listenAddress);
    ~CuttingRelay() override;

    struct Step {
        Cut cut;
        QByteArray statement;
    };

    void arm(Cut cut, const QByteArray& statement, int times);
    // The steps in turn, the whole chain `rounds` times.
    void arm(const QList<Step>& steps, int rounds);
    // Connections cut since the last arm(); with AnswerHeld, answers held.
    int cuts() const { return m_cuts; }

private:
    struct Pair : Link {
        QByteArray fromClient; // bytes of a message not yet whole
        QByteArray fromServer;
        bool started = false;       // PostgreSQL: the startup message has passed
        bool sslAsked = false;      // PostgreSQL: the server's next byte answers an SSL request
        bool statementSent = false; // the armed statement went to the server
        bool prepared = false;      // the statement was prepared; its execution is next
        bool answerStarts = false;  // MariaDB: the server's next packet answers the statement
        bool completed = false;     // PostgreSQL: the statement's CommandComplete came
        bool holding = false;       // the server's answers are no longer passed back
        bool held = false;          // AnswerHeld: the statement's answer is complete and held
    };

    std::unique_ptr<Link> newLink() override { return std::make_unique<Pair>(); }
    void fromClient(Link& link) override;
    void fromServer(Link& link) override;
    // The length of the whole message at the start of bytes; 0 while it is not whole.
    qsizetype clientMessage(const Pair& pair, const QByteArray& bytes) const;
    qsizetype serverMessage(const Pair& pair, const QByteArray& bytes) const;
    bool holdsText(const QByteArray& message, const QByteArray& text) const;
    bool isPrepare(const QByteArray& message) const;
    bool isExecute(const QByteArray& message) const;
    bool armedFor(const Pair& pair);
    // Counts a cut and arms the next step; under m_mutex.
    void countCut();
    void cut(Pair& pair);
    // Counts a cut without closing: the connection's answers stay held.
    void hold(Pair& pair);
    Cut point();
    void holdAnswer(Pair& pair);

    Protocol m_protocol;
    std::atomic<int> m_cuts = 0;
    std::mutex m_mutex;
    Cut m_cut = Cut::AfterAnswer;
    QByteArray m_statement;
    int m_left = 0;
    QList<Step> m_steps;
    qsizetype m_step = 0; // of m_steps, armed now
};
