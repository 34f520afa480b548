#include "collector/Spool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

const QDateTime kCaptured = QDateTime::fromMSecsSinceEpoch(1710241234567);

// Data a PBX or a link may deliver: every kind of separator and line end.
QList<CapturedRecord> awkwardRows()
{
    return {
        {"001", "01/15 rec1\r\n", kCaptured},
        {"012", QString::fromLatin1("a\0b\rc\nd", 7), kCaptured.addMSecs(1)},
        {"003", "quote \" comma , blank  percent % plus + slash /", kCaptured.addSecs(60)},
        {"", QStringLiteral("\u00A3\u20AC \u4E2D"), kCaptured.addDays(1)},
        {"002", "", kCaptured.addDays(2)},
        // Records of stores whose outcome is unknown: of one store, of two
        // (sent again), and as an earlier version marked them.
        {"004", "after a stall\r\n", kCaptured.addDays(3),
         UnknownOutcome{{"0f8fad5b-d9cb-469f-a165-70867728950e"}, "93:2026-12-14 09:30:05.12+00"}},
        {"004", "sent again", kCaptured.addDays(3),
         UnknownOutcome{{"0f8fad5b-d9cb-469f-a165-70867728950e", "7c9e6679-7425-40de-944b-e07fc1f90ae7"}, "94:x", 4711}},
        {"004", "of an earlier version", kCaptured.addDays(3), UnknownOutcome{{}, "93:2026-12-14", 4711}},
    };
}

class SpoolTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString folder() const { return m_dir.path(); }
    void appendRaw(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(bytes);
    }
    QTemporaryDir m_dir;
};

TEST_F(SpoolTest, RowsRoundTripAndSurviveRestart)
{
    {
        Spool spool(folder());
        EXPECT_TRUE(spool.isEmpty());
        EXPECT_EQ(spool.readAll(), QList<CapturedRecord>{});
        EXPECT_EQ(spool.oldest(), QList<CapturedRecord>{});
        EXPECT_TRUE(spool.segmentFiles().isEmpty());
        for (const CapturedRecord& row : awkwardRows())
            ASSERT_TRUE(spool.append(row)) << spool.errorString().toStdString();
        EXPECT_EQ(spool.readAll().value(), awkwardRows());
        // Captured calls are for the collector's eyes only.
        const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        ASSERT_EQ(spool.segmentFiles().size(), 1);
        EXPECT_FALSE(QFile::permissions(spool.segmentFiles()[0]) & others);
    }
    Spool restarted(folder());
    EXPECT_FALSE(restarted.isEmpty());
    EXPECT_EQ(restarted.readAll().value(), awkwardRows());
    // A restarted spool never appends to a segment an earlier process wrote.
    ASSERT_TRUE(restarted.append(awkwardRows()[0]));
    EXPECT_EQ(restarted.segmentFiles().size(), 2);
    EXPECT_EQ(restarted.readAll().value(), awkwardRows() + awkwardRows().mid(0, 1));
}

// Stored rows leave a segment at a time, oldest first; appends made while a
// segment is out for storing go to a new one and are not lost with it.
TEST_F(SpoolTest, SegmentsLeaveWholeAndInOrder)
{
    const QList<CapturedRecord> rows = awkwardRows();
    struct Case {
        int rowsPerSegment;
        qsizetype appended;
        QList<qsizetype> segmentSizes;
    };
    const Case cases[] = {
        {2, 0, {}},
        {2, 1, {1}},
        {2, 4, {2, 2}},
        {2, 5, {2, 2, 1}},
        {5, 5, {5}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Spool spool(dir.path(), c.rowsPerSegment);
        for (qsizetype i = 0; i < c.appended; ++i)
            ASSERT_TRUE(spool.append(rows[i]));
        EXPECT_EQ(spool.segmentFiles().size(), c.segmentSizes.size()) << c.appended;
        qsizetype taken = 0;
        for (const qsizetype size : c.segmentSizes) {
            EXPECT_EQ(spool.oldest().value(), rows.mid(taken, size)) << c.appended;
            taken += size;
            if (taken == c.appended) {
                // The last segment is out: a new row starts a segment of its own.
                ASSERT_TRUE(spool.append(rows[0]));
                EXPECT_EQ(spool.segmentFiles().size(), 2) << c.appended;
            }
            ASSERT_TRUE(spool.removeOldest());
        }
        EXPECT_EQ(spool.readAll().value(), c.appended == 0 ? QList<CapturedRecord>{} : rows.mid(0, 1)) << c.appended;
        ASSERT_TRUE(spool.removeOldest());
        EXPECT_TRUE(spool.isEmpty()) << c.appended;
    }
}

TEST_F(SpoolTest, ReplaceOldestKeepsTheRowsNotStored)
{
    const QList<CapturedRecord> rows = awkwardRows();
    Spool spool(folder(), 3);
    for (const CapturedRecord& row : rows)
        ASSERT_TRUE(spool.append(row));
    ASSERT_TRUE(spool.replaceOldest(rows.mid(2, 1))) << spool.errorString().toStdString();
    EXPECT_EQ(Spool(folder()).readAll().value(), rows.mid(2));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).filter(".tmp"), QStringList{});
}

TEST_F(SpoolTest, TornAndDamagedLinesAreKeptAside)
{
    const QList<CapturedRecord> rows = awkwardRows();
    QString first;
    {
        Spool spool(folder());
        ASSERT_TRUE(spool.append(rows[0]));
        first = spool.segmentFiles().last();
    }
    appendRaw(first, "not a row\n1710241234567 MDAx QQ== x MQ==\n");
    QString second;
    {
        Spool spool(folder());
        ASSERT_TRUE(spool.append(rows[1]));
        second = spool.segmentFiles().last();
    }
    appendRaw(second, "1710241234567 MDAx AAEC"); // a crash cut this append short

    Spool spool(folder());
    EXPECT_EQ(spool.readAll().value(), rows.mid(0, 2));
    ASSERT_TRUE(spool.append(rows[2]));
    EXPECT_EQ(Spool(folder()).readAll().value(), rows.mid(0, 3));

    // Set aside once, however often the segments are read, and told once.
    QFile torn(spool.tornFilePath());
    ASSERT_TRUE(torn.open(QIODevice::ReadOnly));
    EXPECT_EQ(torn.readAll(), QByteArray("not a row\n1710241234567 MDAx QQ== x MQ==\n1710241234567 MDAx AAEC\n"));
    EXPECT_EQ(spool.takeSetAside().size(), 2);
    EXPECT_EQ(spool.readAll().value(), rows.mid(0, 3));
    EXPECT_EQ(spool.takeSetAside(), QStringList{});
}

// What is set aside is told once for each segment: how many lines and where
// they are kept, or why they could not be.
TEST_F(SpoolTest, LinesSetAsideAreTold)
{
    const QList<CapturedRecord> rows = awkwardRows();
    const auto segmentWith = [&](const QByteArray& extra) {
        Spool spool(folder());
        EXPECT_TRUE(spool.append(rows[0]));
        appendRaw(spool.segmentFiles().last(), extra);
        return spool.segmentFiles().last();
    };
    const QString two = segmentWith("not a row\n1710241234567 MDAx");
    const QString one = segmentWith("1710241234567 MDAx QQ==");
    Spool spool(folder());
    EXPECT_EQ(spool.readAll().value(), rows.mid(0, 1) + rows.mid(0, 1));
    EXPECT_EQ(spool.takeSetAside(),
              QStringList({QString("2 lines of %1 do not read as whole records and are not stored; set aside in %2.")
                               .arg(two, spool.tornFilePath()),
                           QString("1 line of %1 does not read as a whole record and is not stored; set aside in %2.")
                               .arg(one, spool.tornFilePath())}));

    // The file cannot be written: the lines stay in the segment, told once.
    ASSERT_TRUE(QFile::remove(spool.tornFilePath()));
    ASSERT_TRUE(QDir(folder()).mkdir(Spool::kTornFile));
    const QString third = segmentWith("1710241234567 MDAx QQ==");
    EXPECT_EQ(spool.oldest().value(), rows.mid(0, 1));
    ASSERT_TRUE(spool.removeOldest());
    ASSERT_TRUE(spool.removeOldest());
    EXPECT_EQ(spool.oldest().value(), rows.mid(0, 1));
    const QStringList told = spool.takeSetAside();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(
        QString("1 line of %1 does not read as a whole record and is not stored; %2 could not be written: ")
            .arg(third, spool.tornFilePath())))
        << told[0].toStdString();
    EXPECT_EQ(spool.oldest().value(), rows.mid(0, 1));
    EXPECT_EQ(spool.takeSetAside(), QStringList{});
}

// Rows appended together are written whole or not at all, across as many
// segments as they fill; as a segment of their own, they start one.
TEST_F(SpoolTest, RowsAppendedTogetherAreWrittenWholeOrNotAtAll)
{
    const QList<CapturedRecord> rows = awkwardRows();
    Spool spool(folder(), 2);
    ASSERT_TRUE(spool.append(rows[0]));
    ASSERT_TRUE(spool.append(rows.mid(1, 4))) << spool.errorString().toStdString();
    EXPECT_EQ(spool.segmentFiles().size(), 3);
    EXPECT_EQ(Spool(folder()).readAll().value(), rows.mid(0, 5));

    const QStringList before = spool.segmentFiles();
    const qint64 bytes = QFileInfo(before.last()).size();
    spool.setCapacity(QFileInfo(before[0]).size() + QFileInfo(before[1]).size() + bytes + 10);
    EXPECT_FALSE(spool.append(rows.mid(5)));
    EXPECT_TRUE(spool.diskFull());
    EXPECT_EQ(spool.segmentFiles(), before);
    EXPECT_EQ(QFileInfo(before.last()).size(), bytes);
    spool.setCapacity(-1);

    ASSERT_TRUE(spool.appendSegment(rows.mid(5)));
    ASSERT_TRUE(spool.append(rows[0]));
    // 2 + 2 + 1, then 2 + 1 of their own, then one more.
    EXPECT_EQ(spool.segmentFiles().size(), 6);
    EXPECT_EQ(Spool(folder()).readAll().value(), rows + rows.mid(0, 1));
}

// A disk that fills up in the middle of a record: the part written is cut
// off at once, so the segment holds whole records only and takes more
// once there is room again.
TEST_F(SpoolTest, FullDiskCutsThePartialRecordAtOnce)
{
    const QList<CapturedRecord> rows = awkwardRows();
    Spool spool(folder());
    ASSERT_TRUE(spool.append(rows[0]));
    const QString segment = spool.segmentFiles().last();
    const qint64 size = QFileInfo(segment).size();
    spool.setCapacity(size + 10);
    EXPECT_FALSE(spool.append(rows[2]));
    EXPECT_TRUE(spool.diskFull());
    EXPECT_FALSE(spool.errorString().isEmpty());
    EXPECT_EQ(QFileInfo(segment).size(), size);
    spool.setCapacity(-1);
    ASSERT_TRUE(spool.append(rows[1]));
    EXPECT_FALSE(spool.diskFull());
    EXPECT_EQ(Spool(folder()).readAll().value(), rows.mid(0, 2));
    EXPECT_FALSE(QFile::exists(spool.tornFilePath()));
}

// Rows kept while they are stored are a segment of their own, between the
// appends before and after them, so they leave the spool alone; rows the
// disk cannot take leave no segment behind, not even an empty one.
TEST_F(SpoolTest, ASegmentOfItsOwnLeavesAlone)
{
    const QList<CapturedRecord> rows = awkwardRows();
    Spool spool(folder());
    ASSERT_TRUE(spool.append(rows[0]));
    ASSERT_TRUE(spool.appendSegment(rows.mid(1, 3))) << spool.errorString().toStdString();
    ASSERT_TRUE(spool.append(rows[4]));
    ASSERT_EQ(spool.segmentFiles().size(), 3);
    EXPECT_EQ(Spool(folder()).readAll().value(), rows.mid(0, 5));
    ASSERT_TRUE(spool.removeOldest());
    EXPECT_EQ(spool.oldest().value(), rows.mid(1, 3));

    const QStringList before = spool.segmentFiles();
    spool.setCapacity(0);
    EXPECT_FALSE(spool.appendSegment(rows.mid(5)));
    EXPECT_TRUE(spool.diskFull());
    EXPECT_EQ(spool.segmentFiles(), before);
    spool.setCapacity(-1);
    ASSERT_TRUE(spool.appendSegment(rows.mid(5)));
    EXPECT_EQ(Spool(folder()).readAll().value(), rows.mid(1));
}

TEST_F(SpoolTest, FailureIsReported)
{
    Spool spool(QDir(folder()).filePath("missing"));
    EXPECT_FALSE(spool.append(awkwardRows()[0]));
    EXPECT_FALSE(spool.errorString().isEmpty());
    EXPECT_FALSE(spool.diskFull());

    // A spool that cannot be read is not taken for an empty one.
    ASSERT_TRUE(QDir(folder()).mkdir("CollectorSpool-0000000000.dat"));
    Spool unreadable(folder());
    EXPECT_FALSE(unreadable.readAll());
    EXPECT_FALSE(unreadable.oldest());
    EXPECT_FALSE(unreadable.isEmpty());
}

// The single spool file of earlier versions is the oldest segment.
TEST_F(SpoolTest, EarlierSpoolFileIsTakenFirst)
{
    appendRaw(QDir(folder()).filePath("CollectorSpool.dat"), "1710241234567 MDAx QQ==\n");
    Spool spool(folder());
    ASSERT_TRUE(spool.append(awkwardRows()[0]));
    const QList<CapturedRecord> all = spool.readAll().value();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].data, "A");
    EXPECT_EQ(all[1], awkwardRows()[0]);
}

} // namespace
