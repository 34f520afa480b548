#pragma once

#include "support/LoopbackRelay.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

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
// - InPrepareAnswer: the first `packets` messages of the answer to the
//   statement's prepare are passed back, nothing after them. MariaDB's
//   answer to COM_STMT_PREPARE: the OK packet (1), a definition of each
//   parameter and an EOF packet when there are parameters, then a
//   definition of each column and an EOF packet when there are columns (an
//   error packet is the whole answer). PostgreSQL's answer to a Parse:
//   ParseComplete, then ParameterDescription and RowDescription (or NoData)
//   where the program asked for them, and ReadyForQuery where the exchange
//   ends there.
// - InExecutionAnswer: the first `packets` messages of the answer to the
//   statement's execution are passed back, nothing after them. MariaDB's
//   answer to COM_STMT_EXECUTE: a result's column count (1), its column
//   definitions, EOF, rows ...; or an OK or error packet. PostgreSQL: from
//   BindComplete (a Query's answer from its first message): BindComplete,
//   RowDescription, DataRow ..., CommandComplete, ReadyForQuery.
//   A prepare and an execution may be sent on their own (the driver's
//   SQLPrepare, then SQLExecute) or together (MariaDB's direct execution of
//   SQLExecDirect: COM_STMT_PREPARE followed at once by COM_STMT_EXECUTE
//   with statement id 0xffffffff; PostgreSQL's Parse, Bind, Describe,
//   Execute, Sync): either way the answer is the prepare's, then the
//   execution's, counted as above; sentTogether() counts the second form.
// - Pass: the statement passes whole, once: a step of a chain that lets a
//   sending by (the opening's query before the same query of a settling).
// A text matches whole words of the statement: "COMMIT" is not found in
// "SET autocommit=0".
// A chain of steps cuts a statement of each step in turn, each at its own
// point: the next step is armed once the cut before it is counted, so a cut
// can follow another one (the settling of a store cut before).
// MariaDB's compression: the relay takes it out of the server's greeting, so
// the packets pass as they are, unless keepCompression() is called. Then a
// connection that asks for it (as the product's do) is compressed once its
// login is answered: the relay passes each frame unchanged and reads a
// decompressed copy to find the statement and its answer. The points hold
// at the frame that carries them (cut after it, or not passed); in
// InPrepareAnswer and InExecutionAnswer, `packets` counts the frames of the
// answer passed back whole and `bytes` those of the next one passed before
// the cut (0: the cut follows the frames, unless the statement's answer ends
// there), as a short answer may come in a single frame.
//
// Apart from the cuts, the relay keeps the statements each connection sends
// (statementsOf), and can hold the answer to the Nth statement of a
// connection (holdStatement): a control run finds the statements a new
// connection sends as it opens, whatever the driver's version, and a run
// holds each of them in turn.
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
        AnswerHeld,
        InPrepareAnswer,
        InExecutionAnswer,
        Pass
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
        int packets = 0; // InPrepareAnswer, InExecutionAnswer: messages (compressed: frames) passed back
        int bytes = 0;   // compressed: bytes of the next frame passed back
    };

    Protocol protocol() const { return m_protocol; }
    // Before the first connection: compression passes (above).
    void keepCompression() { m_keepCompression = true; }
    void arm(Cut cut, const QByteArray& statement, int times, int packets = 0, int bytes = 0);
    // The steps in turn, the whole chain `rounds` times.
    void arm(const QList<Step>& steps, int rounds);
    // Connections cut since the last arm(); with AnswerHeld, answers held.
    int cuts() const { return m_cuts; }
    // Armed statements sent as a prepare and an execution together (MariaDB's
    // direct execution) since the last arm().
    int sentTogether() const { return m_together; }
    // Connections cut since the last arm() that were compressed.
    int compressedCuts() const { return m_compressedCuts; }

    // Appends the text of each statement the program sends (a Query or Parse,
    // MariaDB's query or prepare) to the file at path as "statement TEXT",
    // its line breaks as blanks, before the server is sent it: the program's
    // own steps after the statement's answer come later in the file. A
    // preloaded FileTrace may write the program's file steps to the same file.
    void recordStatements(const QString& path);

    // The statements the connection-th connection made to the relay sent
    // (the first is 1), in order, as their texts: each message that opens an
    // exchange the server answers (PostgreSQL's Query and Parse; MariaDB's
    // commands but the execution of a prepared statement, which continues
    // its prepare, and those the server does not answer).
    QList<QByteArray> statementsOf(int connection);
    // How many connections were made to the relay.
    int connections();
    // Holds the answer to the statement-th statement (counted from 1) that
    // the connection-th connection made from now sends: the statement is
    // passed on, and nothing the server sends from then on is passed back;
    // the connection stays open until the program closes its side. Counted
    // in cuts() once the statement has been passed on.
    void holdStatement(int statement, int connection = 1);

private:
    struct Pair : Link {
        QByteArray fromClient; // bytes of a message not yet whole
        QByteArray fromServer;
        bool started = false;   // PostgreSQL: the startup message has passed; MariaDB: the greeting
        bool responded = false; // MariaDB: the program's answer to the greeting has passed
        bool asksCompression = false;
        bool loggedIn = false;      // MariaDB: the server has answered the login
        bool deprecatesEof = false; // MariaDB: results end with an OK packet, definitions without EOF
        bool compressed = false;    // MariaDB: both sides send frames from now on
        QByteArray clientPlain;     // compressed: decompressed bytes of a packet not yet whole
        QByteArray serverPlain;
        bool sslAsked = false;      // PostgreSQL: the server's next byte answers an SSL request
        bool statementSent = false; // the armed statement went to the server
        bool prepared = false;      // the statement was prepared; its execution is next
        bool answerStarts = false;  // MariaDB: the server's next packet answers the statement
        bool completed = false;     // PostgreSQL: the statement's CommandComplete came
        bool holding = false;       // the server's answers are no longer passed back
        bool held = false;          // AnswerHeld: the statement's answer is complete and held
        // InPrepareAnswer, InExecutionAnswer: which answer the server's next
        // message belongs to, and the messages of each counted so far.
        enum class Part {
            None,
            Prepare,
            Execution
        } part = Part::None;
        int prepareMessages = 0;
        int prepareLeft = -1; // MariaDB: packets of the prepare's answer still to come; -1 before its first
        int executionMessages = 0;
        int executionLeft = -1; // MariaDB: definitions of the execution's result still to come; -1 before them
        int answerFrames = 0;   // compressed: frames of the answer cut in, passed back
        int number = 0;         // of the connections made to the relay, from 1
        int statements = 0;     // sent so far
    };

    // What a message of the program's does: passed on, or the connection
    // cut before or after it.
    enum class Verdict {
        Pass,
        CutBefore,
        CutAfter
    };

    std::unique_ptr<Link> newLink() override;
    void fromClient(Link& link) override;
    void fromServer(Link& link) override;
    // The length of the whole message at the start of bytes; 0 while it is not whole.
    qsizetype clientMessage(const Pair& pair, const QByteArray& bytes) const;
    qsizetype serverMessage(const Pair& pair, const QByteArray& bytes) const;
    // The next unit passed on whole, taken off the side's bytes: a message,
    // or on a compressed connection a frame with the messages it completes.
    bool takeUnit(Pair& pair, bool fromServer, QByteArray* unit, QList<QByteArray>* messages) const;
    Verdict clientMessageSeen(Pair& pair, const QByteArray& message, Cut point, const QByteArray& statement);
    // The server's message outside the answer cut in; true when the
    // connection is cut after it.
    bool serverMessageSeen(Pair& pair, const QByteArray& message, bool cutting, const QByteArray& verb);
    bool holdsText(const QByteArray& message, const QByteArray& text) const;
    // PostgreSQL's Query or Parse, MariaDB's query or prepare.
    bool isStatement(const QByteArray& message) const;
    bool isPrepare(const QByteArray& message) const;
    bool isExecute(const QByteArray& message) const;
    bool armedFor(const Pair& pair);
    // Counts a cut and arms the next step; under m_mutex.
    void countCut();
    void nextStep();
    void cut(Pair& pair);
    // Counts a cut without closing: the connection's answers stay held.
    void hold(Pair& pair);
    Cut point();
    void holdAnswer(Pair& pair);
    // Counts a message of the armed statement's answer; true when the
    // connection is cut after it. *inCut: the message is of the answer cut in.
    bool cutsAfterMessage(Pair& pair, const QByteArray& message, bool* inCut);
    // Whether a message ends MariaDB's answer to an execution.
    bool endsExecution(Pair& pair, const QByteArray& message, int at) const;
    void countPass();
    // Appends the text to the statement log, if one is kept.
    void recordStatement(QByteArray text);
    // The statement's text when message opens an exchange the server answers.
    std::optional<QByteArray> statementText(const Pair& pair, const QByteArray& message) const;
    // Notes a statement the connection sends; true when its answer is to be held.
    bool noteStatement(Pair& pair, const QByteArray& text);

    Protocol m_protocol;
    std::atomic<int> m_cuts = 0;
    std::mutex m_mutex;
    Cut m_cut = Cut::AfterAnswer;
    QByteArray m_statement;
    int m_packets = 0;
    int m_bytes = 0;
    std::atomic<bool> m_keepCompression = false;
    std::atomic<int> m_compressedCuts = 0;
    int m_left = 0;
    std::atomic<int> m_together = 0;
    QList<Step> m_steps;
    QByteArray m_statementLog; // the file statements are recorded in; empty for none
    qsizetype m_step = 0;      // of m_steps, armed now
    int m_connections = 0;
    QMap<int, QList<QByteArray>> m_statements; // of each connection, by its number
    int m_holdConnection = 0;                  // the number of the connection whose answer is held
    int m_holdStatement = 0;
};
