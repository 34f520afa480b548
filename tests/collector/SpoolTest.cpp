#include "collector/Spool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    };
}

class SpoolTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString folder() const { return m_dir.path(); }
    void appendRaw(const QByteArray& bytes)
    {
        QFile file(QDir(folder()).filePath(Spool::kFile));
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
        EXPECT_FALSE(QFile::exists(spool.filePath()));
        for (const CapturedRecord& row : awkwardRows())
            ASSERT_TRUE(spool.append(row)) << spool.errorString().toStdString();
        EXPECT_EQ(spool.readAll().value(), awkwardRows());
        // Captured calls are for the collector's eyes only.
        const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_FALSE(QFile::permissions(spool.filePath()) & others);
    }
    Spool restarted(folder());
    EXPECT_FALSE(restarted.isEmpty());
    EXPECT_EQ(restarted.readAll().value(), awkwardRows());
}

TEST_F(SpoolTest, RemoveFirstKeepsTheRestInOrder)
{
    const QList<CapturedRecord> rows = awkwardRows();
    struct Row { qsizetype remove; qsizetype left; };
    const Row cases[] = {{0, 5}, {2, 3}, {5, 0}, {9, 0}};
    for (const Row& c : cases) {
        QFile::remove(QDir(folder()).filePath(Spool::kFile));
        Spool spool(folder());
        for (const CapturedRecord& row : rows)
            ASSERT_TRUE(spool.append(row));
        ASSERT_TRUE(spool.removeFirst(c.remove)) << spool.errorString().toStdString();
        EXPECT_EQ(Spool(folder()).readAll().value(), rows.mid(rows.size() - c.left)) << c.remove;
        EXPECT_EQ(spool.isEmpty(), c.left == 0);
        EXPECT_FALSE(QFile::exists(spool.filePath() + ".tmp"));
        // Rows appended after a removal follow the ones left.
        ASSERT_TRUE(spool.append(rows[0]));
        EXPECT_EQ(spool.readAll().value().last(), rows[0]);
        EXPECT_EQ(spool.readAll().value().size(), c.left + 1);
    }
}

TEST_F(SpoolTest, TornAndDamagedLinesAreKeptAside)
{
    const QList<CapturedRecord> rows = awkwardRows();
    {
        Spool spool(folder());
        ASSERT_TRUE(spool.append(rows[0]));
    }
    appendRaw("not a row\n");
    {
        Spool spool(folder());
        ASSERT_TRUE(spool.append(rows[1]));
    }
    appendRaw("1710241234567 MDAx AAEC");   // a crash cut this append short

    Spool spool(folder());
    EXPECT_EQ(spool.readAll().value(), rows.mid(0, 2));
    ASSERT_TRUE(spool.append(rows[2]));
    EXPECT_EQ(Spool(folder()).readAll().value(), rows.mid(0, 3));

    QFile torn(spool.tornFilePath());
    ASSERT_TRUE(torn.open(QIODevice::ReadOnly));
    EXPECT_EQ(torn.readAll(), QByteArray("not a row\n1710241234567 MDAx AAEC\n"));
}

TEST_F(SpoolTest, FailureIsReported)
{
    Spool spool(QDir(folder()).filePath("missing"));
    EXPECT_FALSE(spool.append(awkwardRows()[0]));
    EXPECT_FALSE(spool.errorString().isEmpty());

    // A spool that cannot be read is not taken for an empty one.
    Spool unreadable(folder());
    ASSERT_TRUE(QDir(folder()).mkdir(Spool::kFile));
    EXPECT_FALSE(unreadable.readAll());
    EXPECT_FALSE(unreadable.isEmpty());
    EXPECT_FALSE(unreadable.append(awkwardRows()[0]));
}

} // namespace
