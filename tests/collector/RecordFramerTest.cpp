/*
 * Tests RecordFramer, which turns the bytes read from a link into records emitted through
 * recordReady, under the Text, Raw and Framed link kinds. A parameterized suite feeds each case's
 * reads to receive(), then checks what was emitted before flush(), what flush() adds, and that
 * nothing stays pending. Other tests cover chunks(), which hands the caller a read to match
 * prompts against without framing it. They also cover the idle timer, which emits a partial record
 * after idleInterval and, if it fires late, first calls the readPending callback. The rest cover
 * the receive time attached to each record through Clock and the kMaxRecord cap on record length.
 */
#include "collector/RecordFramer.h"

#include "platform/Clock.h"
#include "support/EventWait.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

using Link = RecordFramer::Link;

QByteArray bytes(const char* text, qsizetype size)
{
    // The size argument keeps embedded NUL bytes, which the const char* constructor would stop at;
    // the NUL cases depend on this.
    return QByteArray(text, size);
}

// A framed-link packet: the body's length, four bytes little-endian, then the body.
QByteArray packet(const QByteArray& body)
{
    QByteArray header(4, '\0');
    // For the body "X1\r\n" the header is 04 00 00 00.
    qToLittleEndian<quint32>(quint32(body.size()), header.data());
    return header + body;
}

// Collects what a framer emits.
struct Records {
    explicit Records(RecordFramer& framer)
    {
        // The lambda takes only the record text; the receive time that recordReady also carries is
        // dropped here.
        QObject::connect(&framer, &RecordFramer::recordReady, [this](const QString& r) { got.append(r); });
    }
    QStringList got;
};

struct Case {
    const char* name;
    Link link;
    QList<QByteArray> reads;
    QStringList beforeFlush; // emitted as the reads arrive
    QStringList afterFlush;  // added by flush()
};

// Lets gtest name a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Framing : public testing::TestWithParam<Case> { };

TEST_P(Framing, EmitsWholeRecords)
{
    const Case& c = GetParam();
    RecordFramer framer(c.link);
    Records records(framer);
    for (const QByteArray& read : c.reads)
        framer.receive(read);
    EXPECT_EQ(records.got, c.beforeFlush);
    // flush() emits whatever is still buffered, as it stands and without an added line end; for
    // example, the "d" of BurstOfRecords.
    framer.flush();
    EXPECT_EQ(records.got, c.beforeFlush + c.afterFlush);
    EXPECT_FALSE(framer.hasPending());
}

// The expected text of Windows1252Bytes: the read's bytes are taken as Windows-1252 and its LF
// becomes CR LF.
const QString kPound5 = QStringLiteral("\u00A35 \u20AC\r\n");

// On a Text link an LF ends a record and becomes CR LF, so a CR LF pair becomes CR CR LF. A lone
// CR or NUL ends the record and stays in it, while a CR is held until the next byte shows whether
// an LF follows. Bare line ends make no record, and an unended tail waits for flush().
INSTANTIATE_TEST_SUITE_P(Text, Framing, testing::Values(Case{"OneRecord", Link::Text, {"rec1\n"}, {"rec1\r\n"}, {}}, Case{"RecordInPieces", Link::Text, {"01/15 re", "c1", "\n"}, {"01/15 rec1\r\n"}, {}}, Case{"BurstOfRecords", Link::Text, {"a\nb\nc\nd"}, {"a\r\n", "b\r\n", "c\r\n"}, {"d"}}, Case{"CrLfBecomesCrCrLf", Link::Text, {"a\r\nb\r\n"}, {"a\r\r\n", "b\r\r\n"}, {}}, Case{"CrLfSplitAcrossReads", Link::Text, {"a\r", "\nb\r", "\n"}, {"a\r\r\n", "b\r\r\n"}, {}}, Case{"LoneCrEndsRecord", Link::Text, {"a\rb\r"}, {"a\r"}, {"b\r"}}, Case{"LoneCrSeenInNextRead", Link::Text, {"a\r", "b\n"}, {"a\r", "b\r\n"}, {}}, Case{"NulEndsRecord", Link::Text, {bytes("a\0b\0c", 5)}, {bytes("a\0", 2), bytes("b\0", 2)}, {"c"}}, Case{"PartialWaitsForFlush", Link::Text, {"abc", "def"}, {}, {"abcdef"}}, Case{"BareLineEndsAreNoRecords", Link::Text, {"\n\r\n\n", "a\n", bytes("\0\0\r", 3)}, {"a\r\n"}, {}}, Case{"LfCrPairs", Link::Text, {"a\n\rb\n\r"}, {"a\r\n", "b\r\n"}, {}}, Case{"CommasSlashesAndQuotesKept", Link::Text, {"01/15 \"x\",y\n"}, {"01/15 \"x\",y\r\n"}, {}}, Case{"Windows1252Bytes", Link::Text, {"\xa3"
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                          "5 \x80\n"},
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                         {kPound5},
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                         {}},
                                                        Case{"EmptyReadChangesNothing", Link::Text, {"ab", "", "c\n"}, {"abc\r\n"}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a Raw link bytes pass unchanged and a record ends at LF, so "a\r\nb\n" gives "a\r\n" and
// "b\n"; "c" has no LF and waits for flush().
INSTANTIATE_TEST_SUITE_P(Raw, Framing, testing::Values(Case{"NoConversion", Link::Raw, {"a\r\nb\n"}, {"a\r\n", "b\n"}, {}}, Case{"OneCharacterPerRead", Link::Raw, {"a", "b", "\r", "\n", "c"}, {"ab\r\n"}, {"c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a Framed link the packet bodies are joined and split at line ends without LF conversion. In
// PartialBodyFlushed, left(7) is the 4-byte header plus "abc", so flush() yields "abc".
// HeaderOnlyIsNothing sends only three of the four header bytes.
INSTANTIATE_TEST_SUITE_P(Framed, Framing, testing::Values(Case{"PacketPerRecord", Link::Framed, {packet("X1\r\n") + packet("X2\r\n")}, {"X1\r\n", "X2\r\n"}, {}}, Case{"NoLfConversion", Link::Framed, {packet("a\nb\n")}, {"a\n", "b\n"}, {}}, Case{"HeaderSplitAcrossReads", Link::Framed, {packet("rec1\r\n").left(2), packet("rec1\r\n").mid(2, 3), packet("rec1\r\n").mid(5)}, {"rec1\r\n"}, {}}, Case{"RecordAcrossPackets", Link::Framed, {packet("ab"), packet("c\r\n")}, {"abc\r\n"}, {}}, Case{"EmptyPacketsAreNothing", Link::Framed, {packet("") + packet("a\r\n") + packet("")}, {"a\r\n"}, {}}, Case{"HeaderOnlyIsNothing", Link::Framed, {bytes("\x03\0\0", 3)}, {}, {}}, Case{"PartialBodyFlushed", Link::Framed, {packet("abcde").left(7)}, {}, {"abc"}},
                                                          // Four bytes that are no plausible length: dropped, the rest of the read kept.
                                                          Case{"ImplausibleLength", Link::Framed, {bytes("\x01\x02\x03\x04XY", 6)}, {}, {"XY"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordFramer, ChunksAreWhatPromptsAreMatchedAgainst)
{
    RecordFramer text(Link::Text);
    // A Text chunk gets the same LF conversion as a record but is not split at line ends, so
    // "a\nb" stays one chunk.
    EXPECT_EQ(text.chunks("START?"), QList<QByteArray>{"START?"});
    EXPECT_EQ(text.chunks("a\nb"), QList<QByteArray>{"a\r\nb"});
    EXPECT_TRUE(text.chunks("").isEmpty());

    RecordFramer framed(Link::Framed);
    const QByteArray second = packet("rec\r\n");
    // second.left(6) is the header plus "re", so only the complete packet "P?" comes back; the
    // rest waits and the next call completes "rec\r\n".
    EXPECT_EQ(framed.chunks(packet("P?") + second.left(6)), QList<QByteArray>{"P?"});
    EXPECT_EQ(framed.chunks(second.mid(6)), QList<QByteArray>{"rec\r\n"});
}

TEST(RecordFramer, AnsweredChunkNeverJoinsARecord)
{
    RecordFramer framer(Link::Text);
    Records records(framer);
    framer.receive("01/15 ");
    // The chunk's bytes leave the stream, so "LOGIN?" never lands between "01/15 " and "rec1".
    framer.chunks("LOGIN?"); // answered by the caller, so never framed
    framer.receive("rec1\n");
    EXPECT_EQ(records.got, QStringList{"01/15 rec1\r\n"});
}

TEST(RecordFramer, IdleRecordIsEmittedAsItStands)
{
    struct Row {
        Link link;
        QByteArray read;
        QString expected;
    };
    const Row rows[] = {
        {Link::Text, "abc", "abc"},
        {Link::Text, "ab\r", "ab\r"}, // a held CR is not kept forever
        {Link::Framed, packet("abcdef").left(6), "ab"},
    };
    for (const Row& row : rows) {
        RecordFramer framer(row.link);
        EXPECT_EQ(framer.idleInterval(), 2000);
        // The 2000 ms default would make each row wait two seconds for the idle cut.
        framer.setIdleInterval(20);
        Records records(framer);
        framer.receive(row.read);
        EXPECT_TRUE(records.got.isEmpty());
        // The Framed row's read is the header plus "ab", so the idle cut emits just "ab" although
        // the packet announced six bytes.
        ASSERT_TRUE(waitUntil([&] { return !records.got.isEmpty(); })) << row.expected.toStdString();
        EXPECT_EQ(records.got, QStringList{row.expected});
        EXPECT_FALSE(framer.hasPending());
    }
}

TEST(RecordFramer, LateIdleTimerHasTheLinkReadWhatWaitsFirst)
{
    struct Row {
        const char* name;
        QByteArray waiting; // arrived while the loop was held, unread
        QStringList emitted;
        bool quietAgain; // cut only once the line has been quiet for the interval since
    };
    constexpr int interval = 100;
    const Row rows[] = {
        {"RestOfTheRecord", "de\n", {"abcde\r\n"}, false},
        {"MoreOfTheRecord", "de", {"abcde"}, true},
        {"Nothing", "", {"abc"}, false},
    };
    for (const Row& row : rows) {
        RecordFramer framer(Link::Text);
        framer.setIdleInterval(interval);
        Records records(framer);
        QElapsedTimer sinceWaitingRead;
        qint64 cutAfter = -1;
        QObject::connect(&framer, &RecordFramer::recordReady, [&] { cutAfter = sinceWaitingRead.elapsed(); });
        int reads = 0;
        framer.setReadPending([&] {
            // Only the first call delivers the waiting bytes, and the clock starts as they arrive;
            // later calls find nothing.
            if (reads++ == 0) {
                sinceWaitingRead.start();
                framer.receive(row.waiting);
            }
        });
        framer.receive("abc");
        // Sleeping blocks the event loop, so the idle timer is overdue when the loop runs again.
        QThread::msleep(2 * interval); // the loop is held past the interval
        ASSERT_TRUE(waitUntil([&] { return !records.got.isEmpty(); })) << row.name;
        EXPECT_EQ(records.got, row.emitted) << row.name;
        EXPECT_FALSE(framer.hasPending()) << row.name;
        // With "de" and no line end the record is still open, so the framer waits a full quiet
        // interval from that read before cutting "abcde".
        if (row.quietAgain) {
            EXPECT_GE(cutAfter, interval) << row.name;
        }
    }
}

TEST(RecordFramer, RecordCarriesTimeOfItsLastRead)
{
    const QDateTime first(QDate(2017, 3, 12), QTime(23, 59, 58));
    RecordFramer framer(Link::Text);
    QList<QDateTime> times;
    QObject::connect(&framer, &RecordFramer::recordReady,
                     [&times](const QString&, const QDateTime& received) { times.append(received); });
    Clock::setFixed(first);
    framer.receive("01/15 ");
    Clock::setFixed(first.addSecs(1));
    framer.receive("rec1\nrec2");
    Clock::setFixed(first.addSecs(5));
    // rec1 is stamped with the second read's time even though its first bytes came at first. rec2
    // is stamped with that time too, not with the later flush time.
    framer.flush(); // the link closed later; rec2 came with the second read
    Clock::reset();
    EXPECT_EQ(times, (QList<QDateTime>{first.addSecs(1), first.addSecs(1)}));
}

TEST(RecordFramer, OverlongRecordIsEmittedWithoutWaiting)
{
    RecordFramer framer(Link::Text);
    Records records(framer);
    framer.receive(QByteArray(RecordFramer::kMaxRecord - 1, 'x'));
    EXPECT_TRUE(records.got.isEmpty());
    // The pending run plus "y" reaches kMaxRecord characters and is emitted at once. The rest of
    // the read, "z\n" and "next\n", then frames as usual.
    framer.receive("yz\nnext\n");
    ASSERT_EQ(records.got.size(), 3);
    EXPECT_EQ(records.got[0], QString(RecordFramer::kMaxRecord - 1, u'x') + "y");
    EXPECT_EQ(records.got[1], "z\r\n");
    EXPECT_EQ(records.got[2], "next\r\n");

    // Nor does an endless run of CRs pile up.
    framer.receive(QByteArray(RecordFramer::kMaxRecord * 2, '\r'));
    framer.receive("last\n");
    EXPECT_EQ(records.got.last(), "last\r\n");
}

TEST(RecordFramer, NoRecordIsLongerThanTheCutWhateverTheReads)
{
    constexpr qsizetype cut = RecordFramer::kMaxRecord;
    // The MebibyteInOneRead row expects 16 records of cut each, which requires 16 × cut to equal
    // this 1 MiB.
    const QByteArray mib(1 << 20, 'x');
    struct Row {
        const char* name;
        Link link;
        QList<QByteArray> reads;
        QList<qsizetype> sizes; // of the records emitted, flush included
    };
    const Row rows[] = {
        {"MebibyteInOneRead", Link::Text, {mib}, QList<qsizetype>(16, cut)},
        {"MebibyteThenLineEnd", Link::Text, {mib + "\n"}, QList<qsizetype>(16, cut)},
        {"TwoCutsAndATail", Link::Text, {QByteArray(2 * cut + 5, 'x') + "\n"}, {cut, cut, 7}},
        {"CutAcrossReads", Link::Text, {QByteArray(40000, 'x'), QByteArray(40000, 'x')}, {cut, 80000 - cut}},
        {"RawLink", Link::Raw, {QByteArray(cut + 1, 'x')}, {cut, 1}},
        {"FramedPacket", Link::Framed, {packet(QByteArray(cut * 3 / 2, 'x'))}, {cut, cut / 2}},
    };
    for (const Row& row : rows) {
        RecordFramer framer(row.link);
        QList<qsizetype> sizes;
        QObject::connect(&framer, &RecordFramer::recordReady,
                         [&sizes](const QString& record) { sizes.append(record.size()); });
        for (const QByteArray& read : row.reads)
            framer.receive(read);
        framer.flush();
        EXPECT_EQ(sizes, row.sizes) << row.name;
    }
}

} // namespace
