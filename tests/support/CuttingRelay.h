#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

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
class CuttingRelay {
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
    ~CuttingRelay();
    CuttingRelay(const CuttingRelay&) = delete;
    CuttingRelay& operator=(const CuttingRelay&) = delete;

    quint16 port() const { return m_port; }
    void arm(Cut cut, const QByteArray& statement, int times);
    // Connections cut since the last arm().
    int cuts() const { return m_cuts; }

private:
    struct Pair {
        int client = -1;
        int server = -1;
        QByteArray fromClient; // bytes of a message not yet whole
        QByteArray fromServer;
        bool started = false;       // PostgreSQL: the startup message has passed
        bool sslAsked = false;      // PostgreSQL: the server's next byte answers an SSL request
        bool statementSent = false; // the armed statement went to the server
        bool prepared = false;      // MariaDB: the statement was prepared; its execution is next
        bool answerStarts = false;  // MariaDB: the server's next packet answers the statement
        bool completed = false;     // PostgreSQL: the statement's CommandComplete came
    };

    void run();
    void accept();
    void fromClient(Pair& pair);
    void fromServer(Pair& pair);
    // The length of the whole message at the start of bytes; 0 while it is not whole.
    qsizetype clientMessage(const Pair& pair, const QByteArray& bytes) const;
    qsizetype serverMessage(const Pair& pair, const QByteArray& bytes) const;
    bool holdsText(const QByteArray& message, const QByteArray& text) const;
    bool armedFor(const Pair& pair);
    void cut(Pair& pair);

    Protocol m_protocol;
    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listen = -1;
    std::vector<Pair> m_pairs; // the relay thread's own
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_cuts = 0;
    std::mutex m_mutex;
    Cut m_cut = Cut::AfterAnswer;
    QByteArray m_statement;
    int m_left = 0;
};
