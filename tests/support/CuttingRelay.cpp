#include "support/CuttingRelay.h"

#include "shared/SqlDialect.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// PostgreSQL's requests that the server answers with a single byte.
constexpr quint32 SslRequest = 80877103;
constexpr quint32 GssEncRequest = 80877104;

// MariaDB's commands.
constexpr char ComQuit = 0x01;
constexpr char ComQuery = 0x03;
constexpr char ComStmtPrepare = 0x16;
constexpr char ComStmtExecute = 0x17;
constexpr char ComStmtSendLongData = 0x18;
constexpr char ComStmtClose = 0x19;

quint32 bigEndian(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16
        | quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

// A MariaDB packet: its payload's length in three bytes, its sequence number, the payload.
qsizetype mariaDbPacket(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return 0;
    const qsizetype length = quint8(bytes[0]) | quint8(bytes[1]) << 8 | quint8(bytes[2]) << 16;
    return bytes.size() >= 4 + length ? 4 + length : 0;
}

// A PostgreSQL message: its type byte, its length in four bytes (counting
// themselves), the rest.
qsizetype typedMessage(const QByteArray& bytes)
{
    if (bytes.size() < 5)
        return 0;
    const qsizetype length = 1 + qsizetype(bigEndian(bytes, 1));
    return bytes.size() >= length ? length : 0;
}

// A MariaDB command packet (the first of its exchange) and its command.
bool isCommand(const QByteArray& packet, char command)
{
    return packet.size() > 4 && packet[3] == 0 && packet[4] == command;
}

// MariaDB's greeting offers compression (which the product's connection
// asks for) and encryption; the relay takes encryption out of the offer, and
// compression unless it keeps it, so that it can read the packets that pass.
QByteArray plainGreeting(QByteArray packet, bool keepCompression)
{
    constexpr char Compress = 0x20;
    constexpr char Ssl = 0x08; // of the capabilities' second byte
    const qsizetype version = packet.indexOf('\0', 5);
    // Then the connection id, eight bytes of the scramble, a filler byte, the capabilities.
    const qsizetype capabilities = version + 1 + 4 + 8 + 1;
    if (version < 0 || packet.size() < capabilities + 2)
        return packet;
    if (!keepCompression)
        packet[capabilities] = char(packet[capabilities] & ~Compress);
    packet[capabilities + 1] = char(packet[capabilities + 1] & ~Ssl);
    return packet;
}

// The capabilities a MariaDB program's answer to the greeting asks for.
constexpr quint32 ClientCompress = 0x20;
constexpr quint32 DeprecateEof = 0x01000000;

quint32 littleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// A frame of MariaDB's compressed protocol: the length of its payload in
// three bytes, a sequence number, the payload's length before compression in
// three bytes (0: the payload is not compressed), the payload. Frames carry
// the packets as a stream: a packet may end in a later frame.
constexpr qsizetype FrameHeader = 7;

qsizetype compressedFrame(const QByteArray& bytes)
{
    if (bytes.size() < FrameHeader)
        return 0;
    const qsizetype length = FrameHeader + qsizetype(littleEndian(bytes, 0, 3));
    return bytes.size() >= length ? length : 0;
}

// The packets' bytes a frame carries.
QByteArray framePayload(const QByteArray& frame)
{
    const QByteArray payload = frame.mid(FrameHeader);
    const quint32 plainLength = littleEndian(frame, 4, 3);
    if (plainLength == 0)
        return payload;
    // qUncompress takes zlib's stream after the length it makes, in four bytes, big-endian.
    QByteArray stream(4, '\0');
    qToBigEndian(plainLength, stream.data());
    return qUncompress(stream + payload);
}

} // namespace

CuttingRelay::CuttingRelay(Protocol protocol, quint16 serverPort, const char* listenAddress, quint16 listenPort)
    : LoopbackRelay(serverPort, listenAddress, listenPort), m_protocol(protocol)
{
    start();
}

namespace {

CuttingRelay::Protocol protocolOf(const QString& dbType)
{
    return SqlDialect::forType(dbType)->server() == SqlDialect::Server::PostgreSql ? CuttingRelay::Protocol::PostgreSql
                                                                                   : CuttingRelay::Protocol::MariaDb;
}

} // namespace

CuttingRelay::CuttingRelay(const QString& dbType)
    : CuttingRelay(protocolOf(dbType), quint16(TestDatabase::port(dbType)))
{
}

CuttingRelay::CuttingRelay(const QString& dbType, const char* listenAddress)
    : CuttingRelay(protocolOf(dbType), quint16(TestDatabase::port(dbType)), listenAddress,
                   quint16(TestDatabase::port(dbType)))
{
}

CuttingRelay::~CuttingRelay()
{
    stop();
}

void CuttingRelay::arm(Cut cut, const QByteArray& statement, int times, int packets, int bytes)
{
    arm({{cut, statement, packets, bytes}}, times);
}

void CuttingRelay::arm(const QList<Step>& steps, int rounds)
{
    const std::lock_guard lock(m_mutex);
    m_steps = steps;
    m_step = 0;
    m_cut = steps.first().cut;
    m_statement = steps.first().statement.toUpper();
    m_packets = steps.first().packets;
    m_bytes = steps.first().bytes;
    m_left = int(steps.size()) * rounds;
    m_cuts = 0;
    m_together = 0;
    m_compressedCuts = 0;
}

qsizetype CuttingRelay::clientMessage(const Pair& pair, const QByteArray& bytes) const
{
    if (m_protocol == Protocol::MariaDb)
        return mariaDbPacket(bytes);
    if (pair.started)
        return typedMessage(bytes);
    // The startup message and the requests before it have no type byte.
    if (bytes.size() < 4)
        return 0;
    const qsizetype length = qsizetype(bigEndian(bytes, 0));
    return bytes.size() >= length ? length : 0;
}

qsizetype CuttingRelay::serverMessage(const Pair& pair, const QByteArray& bytes) const
{
    if (m_protocol == Protocol::MariaDb)
        return mariaDbPacket(bytes);
    if (pair.sslAsked)
        return bytes.isEmpty() ? 0 : 1;
    return typedMessage(bytes);
}

// Whether a statement's message holds text as whole words: PostgreSQL's
// Query or Parse, MariaDB's query or prepare.
bool CuttingRelay::holdsText(const QByteArray& message, const QByteArray& text) const
{
    if (!isStatement(message) || text.isEmpty())
        return false;
    const auto word = [](char c) { return std::isalnum(quint8(c)) || c == '_'; };
    const QByteArray upper = message.toUpper();
    for (qsizetype at = upper.indexOf(text); at >= 0; at = upper.indexOf(text, at + 1)) {
        const qsizetype end = at + text.size();
        if ((at == 0 || !word(upper[at - 1])) && (end == upper.size() || !word(upper[end])))
            return true;
    }
    return false;
}

bool CuttingRelay::isStatement(const QByteArray& message) const
{
    return m_protocol == Protocol::MariaDb ? isCommand(message, ComQuery) || isCommand(message, ComStmtPrepare)
                                           : message.startsWith('P') || message.startsWith('Q');
}

// A statement prepared in an exchange of its own runs at its execution:
// MariaDB's prepare, PostgreSQL's Parse (psqlODBC asks for its parameters'
// types before it binds and executes them).
bool CuttingRelay::isPrepare(const QByteArray& message) const
{
    return m_protocol == Protocol::MariaDb ? isCommand(message, ComStmtPrepare) : message.startsWith('P');
}

bool CuttingRelay::isExecute(const QByteArray& message) const
{
    return m_protocol == Protocol::MariaDb ? isCommand(message, ComStmtExecute) : message.startsWith('E');
}

std::unique_ptr<LoopbackRelay::Link> CuttingRelay::newLink()
{
    auto pair = std::make_unique<Pair>();
    const std::lock_guard lock(m_mutex);
    pair->number = ++m_connections;
    return pair;
}

QList<QByteArray> CuttingRelay::statementsOf(int connection)
{
    const std::lock_guard lock(m_mutex);
    return m_statements.value(connection);
}

int CuttingRelay::connections()
{
    const std::lock_guard lock(m_mutex);
    return m_connections;
}

void CuttingRelay::holdStatement(int statement, int connection)
{
    const std::lock_guard lock(m_mutex);
    m_holdConnection = m_connections + connection;
    m_holdStatement = statement;
    m_cuts = 0;
}

std::optional<QByteArray> CuttingRelay::statementText(const Pair& pair, const QByteArray& message) const
{
    if (m_protocol == Protocol::MariaDb) {
        // A command is the first packet of its exchange; the login's packets come later in theirs.
        if (message.size() < 5 || message[3] != 0)
            return std::nullopt;
        for (const char silent : {ComQuit, ComStmtExecute, ComStmtSendLongData, ComStmtClose}) {
            if (message[4] == silent)
                return std::nullopt;
        }
        return message.mid(5);
    }
    if (!pair.started || message.isEmpty())
        return std::nullopt;
    if (message.startsWith('Q'))
        return message.mid(5, message.indexOf('\0', 5) - 5);
    if (message.startsWith('P')) {
        // The statement's name, then its text.
        const qsizetype text = message.indexOf('\0', 5) + 1;
        return message.mid(text, message.indexOf('\0', text) - text);
    }
    return std::nullopt;
}

bool CuttingRelay::noteStatement(Pair& pair, const QByteArray& text)
{
    const std::lock_guard lock(m_mutex);
    m_statements[pair.number].append(text);
    ++pair.statements;
    if (pair.number != m_holdConnection || pair.statements != m_holdStatement)
        return false;
    ++m_cuts;
    return true;
}

bool CuttingRelay::armedFor(const Pair&)
{
    const std::lock_guard lock(m_mutex);
    return m_left > 0;
}

// Counted before the sides learn of it, so that a program that saw the cut
// finds it counted.
void CuttingRelay::countCut()
{
    ++m_cuts;
    nextStep();
}

void CuttingRelay::nextStep()
{
    --m_left;
    m_step = (m_step + 1) % m_steps.size();
    m_cut = m_steps[m_step].cut;
    m_statement = m_steps[m_step].statement.toUpper();
    m_packets = m_steps[m_step].packets;
    m_bytes = m_steps[m_step].bytes;
}

void CuttingRelay::countPass()
{
    const std::lock_guard lock(m_mutex);
    nextStep();
}

void CuttingRelay::cut(Pair& pair)
{
    {
        const std::lock_guard lock(m_mutex);
        countCut();
        if (pair.compressed)
            ++m_compressedCuts;
    }
    closeBoth(pair);
}

void CuttingRelay::hold(Pair& pair)
{
    const std::lock_guard lock(m_mutex);
    countCut();
    pair.held = true;
}

CuttingRelay::Cut CuttingRelay::point()
{
    const std::lock_guard lock(m_mutex);
    return m_cut;
}

void CuttingRelay::recordStatements(const QString& path)
{
    const std::lock_guard lock(m_mutex);
    m_statementLog = QFile::encodeName(path);
}

void CuttingRelay::recordStatement(QByteArray text)
{
    QByteArray log;
    {
        const std::lock_guard lock(m_mutex);
        log = m_statementLog;
    }
    if (log.isEmpty())
        return;
    const QByteArray line = "statement " + text.replace('\r', ' ').replace('\n', ' ') + '\n';
    const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write: the line never mixes with the program's.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

bool CuttingRelay::takeUnit(Pair& pair, bool fromServer, QByteArray* unit, QList<QByteArray>* messages) const
{
    QByteArray& bytes = fromServer ? pair.fromServer : pair.fromClient;
    messages->clear();
    if (!pair.compressed) {
        const qsizetype length = fromServer ? serverMessage(pair, bytes) : clientMessage(pair, bytes);
        if (length == 0)
            return false;
        *unit = bytes.left(length);
        bytes.remove(0, length);
        messages->append(*unit);
        return true;
    }
    const qsizetype length = compressedFrame(bytes);
    if (length == 0)
        return false;
    *unit = bytes.left(length);
    bytes.remove(0, length);
    QByteArray& plain = fromServer ? pair.serverPlain : pair.clientPlain;
    plain.append(framePayload(*unit));
    while (const qsizetype packet = mariaDbPacket(plain)) {
        messages->append(plain.left(packet));
        plain.remove(0, packet);
    }
    return true;
}

void CuttingRelay::fromClient(Link& link)
{
    Pair& pair = static_cast<Pair&>(link);
    const QByteArray bytes = read(pair.client);
    if (bytes.isEmpty()) {
        closeBoth(pair);
        return;
    }
    pair.fromClient.append(bytes);
    const Cut point = this->point();
    QByteArray statement;
    {
        const std::lock_guard lock(m_mutex);
        statement = m_statement;
    }
    QByteArray unit;
    QList<QByteArray> messages;
    while (takeUnit(pair, false, &unit, &messages)) {
        Verdict verdict = Verdict::Pass;
        for (const QByteArray& message : messages) {
            if (const std::optional<QByteArray> text = statementText(pair, message);
                text && noteStatement(pair, *text))
                pair.holding = pair.held = true;
            verdict = clientMessageSeen(pair, message, point, statement);
            if (verdict != Verdict::Pass)
                break;
        }
        if (verdict == Verdict::CutBefore) {
            cut(pair);
            return;
        }
        for (const QByteArray& message : messages) {
            if (const std::optional<QByteArray> text = statementText(pair, message))
                recordStatement(*text);
        }
        send(pair.server, unit);
        if (verdict == Verdict::CutAfter) {
            cut(pair);
            return;
        }
    }
}

CuttingRelay::Verdict CuttingRelay::clientMessageSeen(Pair& pair, const QByteArray& message, Cut point,
                                                      const QByteArray& statement)
{
    if (m_protocol == Protocol::PostgreSql && !pair.started) {
        const quint32 code = message.size() >= 8 ? bigEndian(message, 4) : 0;
        pair.sslAsked = code == SslRequest || code == GssEncRequest;
        pair.started = !pair.sslAsked;
    } else if (m_protocol == Protocol::MariaDb && pair.started && !pair.responded && message.size() >= 8) {
        pair.responded = true;
        const quint32 capabilities = littleEndian(message, 4, 4);
        pair.asksCompression = m_keepCompression && (capabilities & ClientCompress);
        pair.deprecatesEof = capabilities & DeprecateEof;
    }
    if (!armedFor(pair))
        return Verdict::Pass;
    const bool losesAnswer = point == Cut::AnswerLost || point == Cut::AnswerHeld;
    if (!pair.statementSent && !pair.prepared && holdsText(message, statement)) {
        if (point == Cut::BeforeStatement)
            return Verdict::CutBefore;
        if (point == Cut::Pass) {
            countPass();
        } else if (isPrepare(message)) {
            pair.prepared = true;
        } else {
            pair.statementSent = pair.answerStarts = true;
            pair.holding = losesAnswer;
        }
        if (point == Cut::InPrepareAnswer || point == Cut::InExecutionAnswer) {
            pair.part = isPrepare(message) ? Pair::Part::Prepare : Pair::Part::Execution;
            pair.prepareMessages = pair.executionMessages = pair.answerFrames = 0;
            pair.prepareLeft = pair.executionLeft = -1;
        }
    } else if (pair.prepared && isExecute(message)) {
        if (m_protocol == Protocol::MariaDb && message.mid(5, 4) == QByteArray(4, char(0xff)))
            ++m_together;
        pair.prepared = false;
        pair.statementSent = pair.answerStarts = true;
        pair.holding = losesAnswer;
    } else if (pair.statementSent && point == Cut::AfterCommitSent && holdsText(message, "COMMIT")) {
        return Verdict::CutAfter;
    }
    return Verdict::Pass;
}

void CuttingRelay::fromServer(Link& link)
{
    Pair& pair = static_cast<Pair&>(link);
    const QByteArray bytes = read(pair.server);
    if (bytes.isEmpty()) {
        // What the server sent is passed on before its end is.
        if (!pair.holding)
            send(pair.client, pair.fromServer);
        closeBoth(pair);
        return;
    }
    pair.fromServer.append(bytes);
    if (pair.holding) {
        holdAnswer(pair);
        return;
    }
    const bool cutting = armedFor(pair) && pair.statementSent && [this] {
        const std::lock_guard lock(m_mutex);
        return m_cut == Cut::AfterAnswer;
    }();
    const QByteArray verb = [this] {
        const std::lock_guard lock(m_mutex);
        return m_statement.left(m_statement.indexOf(' '));
    }();
    QByteArray unit;
    QList<QByteArray> messages;
    while (takeUnit(pair, true, &unit, &messages)) {
        if (m_protocol == Protocol::MariaDb && !pair.started) {
            pair.started = true;
            send(pair.client, plainGreeting(unit, m_keepCompression));
            continue;
        }
        const bool framed = pair.compressed;
        bool cutAfter = false;
        bool inCut = false; // a message of the unit is of the answer cut in
        for (const QByteArray& message : messages) {
            cutAfter = serverMessageSeen(pair, message, cutting, verb) || cutAfter;
            if (pair.part != Pair::Part::None && armedFor(pair)) {
                bool ofCut = false;
                cutAfter = (cutsAfterMessage(pair, message, &ofCut) && !framed) || cutAfter;
                inCut = inCut || ofCut;
            }
        }
        if (framed && inCut) {
            int frames = 0;
            int part = 0;
            {
                const std::lock_guard lock(m_mutex);
                frames = m_packets;
                part = m_bytes;
            }
            const int frame = ++pair.answerFrames;
            if (part > 0 && frame == frames + 1) {
                send(pair.client, unit.left(std::min<qsizetype>(part, unit.size() - 1)));
                cut(pair);
                return;
            }
            // After a frame only while the statement's answer goes on (an
            // execution's answer may still follow its prepare's).
            cutAfter = cutAfter || (part == 0 && frame == frames && pair.part != Pair::Part::None);
        }
        send(pair.client, unit);
        if (cutAfter) {
            cut(pair);
            return;
        }
    }
}

bool CuttingRelay::serverMessageSeen(Pair& pair, const QByteArray& message, bool cutting, const QByteArray& verb)
{
    if (m_protocol == Protocol::MariaDb) {
        // The login ends at the server's OK or error packet; a compressed
        // connection sends frames after it.
        const char kind = message.size() > 4 ? message[4] : '\0';
        if (!pair.loggedIn && pair.responded && (kind == 0x00 || kind == char(0xff))) {
            pair.loggedIn = true;
            pair.compressed = kind == 0x00 && pair.asksCompression;
        }
        const bool cutAfter = cutting && pair.answerStarts;
        pair.answerStarts = false;
        return cutAfter;
    }
    if (pair.sslAsked) {
        pair.sslAsked = false;
        return false;
    }
    if (cutting && message.startsWith('C') && message.mid(5).startsWith(verb)) {
        pair.completed = true;
        return false;
    }
    return cutting && pair.completed && message.startsWith('Z');
}

namespace {

// The packets of MariaDB's answer to a prepare that follow its OK packet: a
// definition of each parameter and of each column, each list closed by an
// EOF packet unless the connection deprecates EOF.
int preparedDefinitions(const QByteArray& ok, bool deprecatesEof)
{
    constexpr qsizetype Columns = 4 + 5; // after the header, the status byte and the statement id
    if (ok.size() < Columns + 4)
        return 0;
    const int columns = quint8(ok[Columns]) | quint8(ok[Columns + 1]) << 8;
    const int parameters = quint8(ok[Columns + 2]) | quint8(ok[Columns + 3]) << 8;
    const int eof = deprecatesEof ? 0 : 1;
    return (parameters > 0 ? parameters + eof : 0) + (columns > 0 ? columns + eof : 0);
}

} // namespace

bool CuttingRelay::cutsAfterMessage(Pair& pair, const QByteArray& message, bool* inCut)
{
    Cut point = Cut::AfterAnswer;
    int packets = 0;
    {
        const std::lock_guard lock(m_mutex);
        point = m_cut;
        packets = m_packets;
    }
    const bool mariaDb = m_protocol == Protocol::MariaDb;
    const char kind = mariaDb ? (message.size() > 4 ? message[4] : '\0') : message[0];
    constexpr char Ok = 0x00;
    constexpr char Error = char(0xff);
    // PostgreSQL's BindComplete starts the execution's answer, sent on its own or not.
    if (!mariaDb && kind == '2')
        pair.part = Pair::Part::Execution;
    if (pair.part == Pair::Part::Prepare) {
        const int at = ++pair.prepareMessages;
        bool ends = kind == 'Z';
        if (mariaDb) {
            pair.prepareLeft = pair.prepareLeft < 0
                ? (kind == Ok ? preparedDefinitions(message, pair.deprecatesEof) : 0)
                : pair.prepareLeft - 1;
            ends = pair.prepareLeft == 0;
        }
        if (ends)
            pair.part = mariaDb && at == 1 && kind == Error ? Pair::Part::None : Pair::Part::Execution;
        *inCut = point == Cut::InPrepareAnswer;
        return point == Cut::InPrepareAnswer && at == packets;
    }
    const int at = ++pair.executionMessages;
    if (mariaDb ? endsExecution(pair, message, at) : kind == 'Z')
        pair.part = Pair::Part::None;
    *inCut = point == Cut::InExecutionAnswer;
    return point == Cut::InExecutionAnswer && at == packets;
}

// MariaDB's answer to an execution is an OK or error packet alone, or a
// result: its column count, a definition of each column and an EOF packet
// (none where the connection deprecates EOF), then its rows up to an EOF
// packet (an OK packet marked 0xfe where EOF is deprecated) or an error
// packet. Where the program has the definitions from the prepare, the server
// leaves them out and says so by a zero byte after the count. A result read
// through a cursor ends at its definitions.
bool CuttingRelay::endsExecution(Pair& pair, const QByteArray& message, int at) const
{
    const char kind = message.size() > 4 ? message[4] : '\0';
    if (at == 1) {
        if (kind == 0x00 || kind == char(0xff))
            return true;
        const bool definitions = message.size() < 6 || message[5] != 0;
        pair.executionLeft = (definitions ? quint8(kind) : 0) + (pair.deprecatesEof ? 0 : 1);
        return false;
    }
    if (pair.executionLeft > 0) {
        if (--pair.executionLeft > 0 || pair.deprecatesEof)
            return false;
        constexpr quint32 CursorExists = 0x0040; // of the EOF packet's status
        return message.size() >= 9 && (littleEndian(message, 7, 2) & CursorExists);
    }
    return kind == char(0xff) || (kind == char(0xfe) && message.size() - 4 < 9);
}

// The answer to the armed statement is read and dropped; once the server has
// run the statement to its end, the connection is cut or its answer held.
void CuttingRelay::holdAnswer(Pair& pair)
{
    QByteArray unit;
    QList<QByteArray> messages;
    while (takeUnit(pair, true, &unit, &messages)) {
        for (const QByteArray& message : messages) {
            if (pair.held)
                continue;
            bool ended = m_protocol == Protocol::MariaDb;
            if (m_protocol == Protocol::PostgreSql) {
                if (message.startsWith('C') || message.startsWith('E'))
                    pair.completed = true;
                ended = pair.completed && message.startsWith('Z');
            }
            if (!ended)
                continue;
            if (point() == Cut::AnswerHeld) {
                hold(pair);
                continue;
            }
            cut(pair);
            return;
        }
    }
}
