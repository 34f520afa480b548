#include "shared/RowReader.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/Transaction.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>

#include <QHash>

#include <algorithm>
#include <memory>
#include <utility>
#include <gtest/gtest.h>

namespace {

const QString Site = QStringLiteral("RR1");

// Each case runs against both real servers on the shared connection; pages
// of a few rows so that a handful of rows spans several of them.
class RowReaderDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clean();
    }

    void TearDown() override
    {
        clean();
        CloseDatabase();
    }

    void clean()
    {
        if (DbConnection.isEmpty())
            return;
        PreparedStatement(DbConnection).run("DELETE FROM tblphonedata WHERE Site = ?", {Site});
        PreparedStatement(DbConnection).run("DELETE FROM tblrawdata WHERE SiteID = ?", {Site.left(3)});
    }

    // Every value the reader gives matches the recordset's reading of the
    // same rows in the same order.
    void expectSameAsRecordset(RowReader& reader, const QString& sql, const QVariantList& binds)
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open(sql, binds)) << rs.lastError().toStdString();
        int rows = 0;
        while (reader.next()) {
            ASSERT_FALSE(rs.eof()) << "the reader gave more rows than there are, at row " << rows;
            for (int c = 0; c < reader.columnCount(); ++c) {
                EXPECT_EQ(reader.isNull(c), rs.isNull(rs.fieldNames().at(c))) << "row " << rows << " column " << c;
                EXPECT_EQ(reader.string(c), rs.field(c)) << "row " << rows << " column " << c;
                // The bytes alone tell a NULL (a null view) from an empty text.
                if (const std::optional<QByteArrayView> bytes = reader.utf8(c)) {
                    EXPECT_EQ(bytes->isNull(), reader.isNull(c)) << "row " << rows << " column " << c;
                    EXPECT_EQ(QString::fromUtf8(*bytes), rs.field(c)) << "row " << rows << " column " << c;
                }
            }
            // Another statement on the same connection between rows.
            PreparedStatement other(DbConnection);
            EXPECT_TRUE(other.run("SELECT COUNT(*) FROM tblsite")) << other.lastError().toStdString();
            rs.moveNext();
            ++rows;
        }
        EXPECT_FALSE(reader.failed()) << reader.lastError().toStdString();
        EXPECT_TRUE(rs.eof()) << "the reader stopped after " << rows << " rows";
        EXPECT_GT(rows, 0);
    }

    TempRegistry m_reg;
};

const QStringList CallColumns = {"ID", "Date", "Extension", "DestNum", "Internal", "Error", "Account", "Site"};

TEST_P(RowReaderDb, ReadsEveryRowAndValueAsTheRecordsetDoes)
{
    const QVariant texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("O'Brien \"Bob\" C:\\Temp\\ ?"),
        QString::fromUtf8("caf\xc3\xa9 \xc2\xa3"
                          "5 \xe2\x82\xac \xc3\xbc\xc3\x9f"),        // Windows-1252 letters
        QString::fromUtf8("\xce\xa9 \xe4\xb8\xad \xf0\x9f\x93\x9e"), // and beyond it
        QStringLiteral(""),
        QVariant(),
        QString(255, QChar(u'x')),
        // What a row's text quotes or ends a value at, where a page comes so.
        QStringLiteral(" (a, b) "),
        QStringLiteral("\""),
        QStringLiteral("\"\"\\"),
        QStringLiteral("end\\"),
        QStringLiteral("NULL"),
        QStringLiteral("()"),
        QStringLiteral("tab\there\r\nnext line"),
        QString(255, QChar(u'"')),
    };
    const QVariant smallints[] = {QVariant(0), QVariant(1), QVariant(-3), QVariant(32767), QVariant()};
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblphonedata (Date, Extension, DestNum, Internal, Error, Account, Site) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // More rows than several pages, and more than one page's worth of each text.
    for (int i = 0; i < 23; ++i) {
        const QVariant text = texts[i % std::size(texts)];
        ASSERT_TRUE(insert.execute({QStringLiteral("%1/07/2025").arg(i % 28 + 1, 2, 10, QChar('0')),
                                    QString::number(200 + i % 4), text, smallints[i % std::size(smallints)],
                                    smallints[(i + 2) % std::size(smallints)], texts[(i + 3) % std::size(texts)],
                                    Site}))
            << insert.lastError().toStdString();
    }

    for (const bool ahead : {false, true}) {
        for (const int perPage : {1, 4, 23, 5000}) {
            SCOPED_TRACE((QString::number(perPage) + (ahead ? " read ahead" : "")).toStdString());
            RowReader reader(DbConnection);
            reader.setMostRowsPerPage(perPage);
            reader.setReadAhead(ahead);
            ASSERT_TRUE(reader.open({CallColumns, "tblphonedata", "Site = ?", {Site}, {"ID"}}))
                << reader.lastError().toStdString();
            expectSameAsRecordset(reader,
                                  "SELECT " + CallColumns.join(", ") + " FROM tblphonedata WHERE Site = ? ORDER BY ID",
                                  {Site});
        }
    }

    // Without keys: one statement read in blocks, in the server's order.
    RowReader whole(DbConnection);
    whole.setMostRowsPerPage(4);
    ASSERT_TRUE(whole.open({CallColumns, "tblphonedata", "Site = ?", {Site}, {}}));
    expectSameAsRecordset(whole, "SELECT " + CallColumns.join(", ") + " FROM tblphonedata WHERE Site = ?", {Site});

    // Ordered by several keys, a group of equal first keys across a page end.
    RowReader byExtension(DbConnection);
    byExtension.setMostRowsPerPage(3);
    ASSERT_TRUE(byExtension.open({CallColumns, "tblphonedata", "Site = ? AND Internal IS NOT NULL", {Site}, {"Extension", "ID"}}));
    expectSameAsRecordset(byExtension,
                          "SELECT " + CallColumns.join(", ")
                              + " FROM tblphonedata WHERE Site = ? AND Internal IS NOT NULL ORDER BY Extension, ID",
                          {Site});

    // A key read in the select list and one read after it.
    const QStringList someColumns = {"Date", "Extension", "DestNum"};
    RowReader partly(DbConnection);
    partly.setMostRowsPerPage(2);
    ASSERT_TRUE(partly.open({someColumns, "tblphonedata", "Site = ?", {Site}, {"Extension", "ID"}}));
    expectSameAsRecordset(partly,
                          "SELECT " + someColumns.join(", ") + " FROM tblphonedata WHERE Site = ? ORDER BY Extension, ID",
                          {Site});
}

// One reader keeps its page memory from read to read: a read after another
// of wider, narrower or more columns, or more rows a page, gives exactly the
// rows of its own select, nothing left over from the one before.
TEST_P(RowReaderDb, OneReaderReadsOneSelectAfterAnother)
{
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblphonedata (Date, Extension, DestNum, Account, Site) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < 12; ++i) {
        // Long and short texts in turn, so that a slot holds a long value
        // on one read and a short one on the next.
        const QString dest = i % 2 == 0 ? QString(200, QChar(u'0' + i % 10)) : QString::number(i);
        const QVariant account = i % 3 == 0 ? QVariant() : QVariant(QString::fromUtf8("\xc3\xa9").repeated(i * 10));
        ASSERT_TRUE(insert.execute({QStringLiteral("%1/08/2025").arg(i + 1, 2, 10, QChar('0')), QString::number(300 + i),
                                    dest, account, Site}))
            << insert.lastError().toStdString();
    }

    struct Read {
        QStringList columns;
        QStringList keys;
        int perPage;
    };
    const Read reads[] = {
        {{"DestNum", "Account", "Extension"}, {"ID"}, 5},
        {{"ID"}, {"ID"}, 5000},
        {{"Account", "DestNum"}, {"Extension", "ID"}, 3},
        {CallColumns, {"ID"}, 2},
        {{"DestNum"}, {}, 4},
    };
    RowReader reader(DbConnection);
    for (const Read& read : reads) {
        const QString order = read.keys.isEmpty() ? QString() : " ORDER BY " + read.keys.join(", ");
        SCOPED_TRACE((read.columns.join(",") + order).toStdString());
        reader.setMostRowsPerPage(read.perPage);
        ASSERT_TRUE(reader.open({read.columns, "tblphonedata", "Site = ?", {Site}, read.keys}))
            << reader.lastError().toStdString();
        expectSameAsRecordset(reader, "SELECT " + read.columns.join(", ") + " FROM tblphonedata WHERE Site = ?" + order,
                              {Site});
    }
}

TEST_P(RowReaderDb, LongTextsComeWhole)
{
    const QString pattern = QString::fromUtf8("line \xc3\xa9\xe2\x82\xac\xce\xa9 ");
    const QStringList data = {QStringLiteral("short"), pattern.repeated(800), QString(), pattern.repeated(20000),
                              QStringLiteral("after")};
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)"));
    for (const QString& text : data)
        ASSERT_TRUE(insert.execute({text, Site})) << insert.lastError().toStdString();

    // Pages of one and two rows: a page's long text comes first or second.
    for (const bool ahead : {false, true}) {
        for (const int perPage : {1, 2}) {
            SCOPED_TRACE((QString::number(perPage) + (ahead ? " read ahead" : "")).toStdString());
            RowReader reader(DbConnection);
            reader.setMostRowsPerPage(perPage);
            reader.setReadAhead(ahead);
            ASSERT_TRUE(reader.open({{"Data", "SiteID", "ID"}, "tblrawdata", "SiteID = ?", {Site}, {"ID"}}));
            QStringList read;
            while (reader.next()) {
                read.append(reader.string(0));
                EXPECT_EQ(reader.string(1), Site);
                EXPECT_GT(reader.integer(2), 0);
            }
            EXPECT_FALSE(reader.failed()) << reader.lastError().toStdString();
            ASSERT_EQ(read.size(), data.size());
            for (int i = 0; i < data.size(); ++i)
                EXPECT_TRUE(read.at(i) == data.at(i))
                    << "row " << i << " has " << read.at(i).size() << " characters, not " << data.at(i).size();
        }
    }
}

// A capture time reads the same on every page, fractions of a second
// included: on PostgreSQL the first page comes a value a column and later
// ones as each row's text.
TEST_P(RowReaderDb, CaptureTimesReadTheSameOnEveryPage)
{
    const QStringList times = {"2026-03-12 10:15:30", "2026-03-12 10:15:30.5", "2026-03-12 10:15:30.123456",
                               "2026-03-12 10:15:30.000001", "1999-12-31 23:59:59.999"};
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblrawdata (Data, SiteID, Captured) VALUES (?, ?, ?)"));
    for (int round = 0; round < 3; ++round) {
        for (const QString& time : times)
            ASSERT_TRUE(insert.execute({time, Site, time})) << insert.lastError().toStdString();
    }
    for (const int perPage : {1, 2, 5000}) {
        SCOPED_TRACE(perPage);
        RowReader reader(DbConnection);
        reader.setMostRowsPerPage(perPage);
        ASSERT_TRUE(reader.open({{"ID", "Data", "Captured"}, "tblrawdata", "SiteID = ?", {Site}, {"ID"}}));
        QHash<QString, QString> read;
        int rows = 0;
        while (reader.next()) {
            const QString data = reader.string(1);
            const QString captured = reader.string(2);
            if (read.contains(data))
                EXPECT_EQ(captured, read.value(data)) << "row " << rows;
            read.insert(data, captured);
            if (GetParam() == "3")
                EXPECT_EQ(captured, data) << "row " << rows;
            ++rows;
        }
        EXPECT_FALSE(reader.failed()) << reader.lastError().toStdString();
        EXPECT_EQ(rows, 15);
    }
}

TEST_P(RowReaderDb, FailuresSayWhy)
{
    RowReader missing(DbConnection);
    EXPECT_FALSE(missing.open({{"x"}, "tblnosuchtable", {}, {}, {"ID"}}));
    EXPECT_TRUE(missing.failed());
    EXPECT_FALSE(missing.lastError().isEmpty());
    EXPECT_FALSE(missing.next());

    RowReader closed(QStringLiteral("no such connection"));
    EXPECT_FALSE(closed.open({{"ID"}, "tblphonedata", {}, {}, {"ID"}}));
    EXPECT_EQ(closed.lastError(), "The database connection is not open.");

    // A later page that cannot be read fails the read where it begins: here
    // a key too long to page by at the end of the third page.
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)"));
    for (const QString& data : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c").repeated(13000)})
        ASSERT_TRUE(insert.execute({data, Site})) << insert.lastError().toStdString();
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
        RowReader byData(DbConnection);
        byData.setMostRowsPerPage(1);
        byData.setReadAhead(ahead);
        ASSERT_TRUE(byData.open({{"SiteID"}, "tblrawdata", "SiteID = ?", {Site}, {"Data", "ID"}}))
            << byData.lastError().toStdString();
        EXPECT_TRUE(byData.next());
        EXPECT_TRUE(byData.next());
        EXPECT_FALSE(byData.next());
        EXPECT_EQ(byData.lastError(), "The key Data is too long to page by.");
        EXPECT_FALSE(byData.next());
    }

    // A key too long for its array inside a page, in a row whose value of
    // it must be read again whole: the key cannot name its row, so the read
    // says so (where the page came as rows' texts, the value came whole).
    ASSERT_TRUE(insert.execute({QStringLiteral("d"), Site})) << insert.lastError().toStdString();
    for (const int perPage : {2, 5000}) {
        SCOPED_TRACE(perPage);
        RowReader longKey(DbConnection);
        longKey.setMostRowsPerPage(perPage);
        QStringList read;
        if (longKey.open({{"Data"}, "tblrawdata", "SiteID = ?", {Site}, {"Data", "ID"}})) {
            while (longKey.next())
                read.append(longKey.string(0));
        }
        if (longKey.failed())
            EXPECT_EQ(longKey.lastError(), "The key Data is too long to page by.");
        else
            EXPECT_TRUE(read == QStringList({"a", "b", QStringLiteral("c").repeated(13000), "d"}));
    }

    RowReader empty(DbConnection);
    ASSERT_TRUE(empty.open({{"ID"}, "tblphonedata", "Site = ?", {Site}, {"ID"}})) << empty.lastError().toStdString();
    EXPECT_FALSE(empty.next());
    EXPECT_FALSE(empty.failed());
}

// Closing a connection frees its statements with it (as when a run's
// database goes away and the connection is closed): the reader's next page
// says so, and the reader goes without touching the freed statement.
TEST_P(RowReaderDb, AConnectionClosedUnderAnOpenReaderEndsTheRead)
{
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)"));
    for (const QString& data : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        ASSERT_TRUE(insert.execute({data, Site})) << insert.lastError().toStdString();

    for (const bool paged : {true, false}) {
        SCOPED_TRACE(paged ? "a read in pages by key" : "a read without keys");
        auto reader = std::make_unique<RowReader>(DbConnection);
        reader->setMostRowsPerPage(1);
        ASSERT_TRUE(reader->open({{"Data"}, "tblrawdata", "SiteID = ?", {Site}, paged ? QStringList{"ID"} : QStringList{}}))
            << reader->lastError().toStdString();
        ASSERT_TRUE(reader->next());
        QSqlDatabase::database(DbConnection, false).close();
        EXPECT_FALSE(reader->next());
        EXPECT_EQ(reader->lastError(), "The database connection is not open.");
        reader.reset();

        ASSERT_TRUE(QSqlDatabase::database(DbConnection, false).open());
        RowReader again(DbConnection);
        ASSERT_TRUE(again.open({{"Data"}, "tblrawdata", "SiteID = ?", {Site}, {"ID"}})) << again.lastError().toStdString();
        QStringList read;
        while (again.next())
            read.append(again.string(0));
        EXPECT_EQ(read, QStringList({"a", "b", "c"}));
    }
}

// A read that reads its pages ahead reads in the caller's transaction on the
// caller's connection: it sees what the transaction wrote and has not
// committed, while the caller runs statements of its own between rows, and
// it leaves the transaction to the caller. Left part way, it leaves the
// connection usable.
TEST_P(RowReaderDb, AReadAheadReadsInTheCallersTransaction)
{
    QSqlDatabase db = QSqlDatabase::database(DbConnection, false);
    ASSERT_TRUE(db.transaction());
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblphonedata (DestNum, Site) VALUES (?, ?)"));
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(insert.execute({QString::number(i), Site})) << insert.lastError().toStdString();

    // By keys, and in an order of its own (on MariaDB, by keys listed first).
    for (const auto& [stopAt, orderBy] : {std::pair(-1, ""), std::pair(0, ""), std::pair(3, ""), std::pair(7, ""),
                                          std::pair(-1, "ID DESC"), std::pair(4, "ID DESC")}) {
        SCOPED_TRACE(QString::number(stopAt).toStdString() + " " + orderBy);
        RowReader reader(DbConnection);
        reader.setMostRowsPerPage(3);
        reader.setReadAhead(true);
        ASSERT_TRUE(reader.open({{"DestNum"}, "tblphonedata", "Site = ?", {Site}, {"ID"}, orderBy}))
            << reader.lastError().toStdString();
        QStringList read;
        while (read.size() != stopAt && reader.next()) {
            read.append(reader.string(0));
            // The caller's own statements between rows, in its transaction.
            Recordset count(DbConnection);
            ASSERT_TRUE(count.open("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {Site}))
                << count.lastError().toStdString();
            EXPECT_EQ(count.field(0), "25");
            PreparedStatement touch(DbConnection);
            EXPECT_TRUE(touch.run("UPDATE tblphonedata SET Account = ? WHERE Site = ? AND DestNum = ?",
                                  {QStringLiteral("seen"), Site, read.last()}))
                << touch.lastError().toStdString();
        }
        EXPECT_FALSE(reader.failed()) << reader.lastError().toStdString();
        if (stopAt < 0) {
            QStringList expected;
            for (int i = 0; i < 25; ++i)
                expected.append(QString::number(i));
            if (*orderBy)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(read, expected);
        } else {
            EXPECT_EQ(read.size(), stopAt);
            reader.close();
        }
    }
    Recordset touched(DbConnection);
    ASSERT_TRUE(touched.open("SELECT COUNT(*) FROM tblphonedata WHERE Site = ? AND Account = ?", {Site, "seen"}));
    EXPECT_EQ(touched.field(0), "25");
    ASSERT_TRUE(db.rollback()) << Database::errorText(db).toStdString();
    Recordset after(DbConnection);
    ASSERT_TRUE(after.open("SELECT COUNT(*) FROM tblphonedata WHERE Site = ?", {Site}));
    EXPECT_EQ(after.field(0), "0");
}

// Many pages read ahead while the caller runs a statement of its own after
// every row, and now and then begins and ends a transaction: each waits for
// the page in flight (MariaDB's driver
// alone would mix the two results on the connection), and every row and
// every count comes as stored, by keys and by keys listed first.
TEST_P(RowReaderDb, StatementsBetweenRowsTakeTurnsWithTheReadAhead)
{
    constexpr int Rows = 3000;
    QStringList marks;
    QVariantList values;
    for (int i = 0; i < Rows; ++i) {
        marks.append("(?, ?)");
        values << QString::number(i) << Site;
    }
    ASSERT_TRUE(PreparedStatement(DbConnection).run("INSERT INTO tblphonedata (DestNum, Site) VALUES " + marks.join(", "), values));
    for (const QString& orderBy : {QString(), QStringLiteral("ID DESC")}) {
        SCOPED_TRACE(orderBy.toStdString());
        RowReader reader(DbConnection);
        reader.setMostRowsPerPage(100);
        reader.setReadAhead(true);
        // Statements without values go by the driver's text protocol, and
        // those with values as statements the server prepares: both kinds.
        ASSERT_TRUE(reader.open({{"DestNum"}, "tblphonedata", "Site = '" + Site + "'", {}, {"ID"}, orderBy}))
            << reader.lastError().toStdString();
        int row = 0;
        while (reader.next()) {
            const int expected = orderBy.isEmpty() ? row : Rows - 1 - row;
            ASSERT_EQ(reader.string(0), QString::number(expected)) << "row " << row;
            if (row % 100 == 0) {
                // At a page's first row, as the worker begins the next one: a
                // transaction begun and ended takes its turns too.
                QString error;
                Transaction between(DbConnection);
                ASSERT_TRUE(between.begin(&error)) << error.toStdString();
                ASSERT_EQ(between.commit(&error), Database::CommitOutcome::Committed) << error.toStdString();
            }
            Recordset count(DbConnection);
            if (row % 2 == 0)
                ASSERT_TRUE(count.open("SELECT COUNT(*) FROM tblphonedata WHERE Site = ? AND DestNum = ?",
                                       {Site, QString::number(expected)}))
                    << count.lastError().toStdString();
            else
                ASSERT_TRUE(count.open(QStringLiteral("SELECT COUNT(*) FROM tblphonedata WHERE Site = '%1' AND DestNum = '%2'")
                                           .arg(Site)
                                           .arg(expected)))
                    << count.lastError().toStdString();
            ASSERT_EQ(count.field(0), "1") << "row " << row;
            ++row;
        }
        EXPECT_FALSE(reader.failed()) << reader.lastError().toStdString();
        EXPECT_EQ(row, Rows);
    }
}

// Runs each statement, with the test's site bound, in a session of its own.
void inAnotherSession(const QStringList& statements)
{
    const QString other = QStringLiteral("OtherSession");
    QString error;
    ASSERT_TRUE(Database::openConnection(programDatabaseSettings(), other, &error)) << error.toStdString();
    PreparedStatement change(other);
    for (const QString& sql : statements)
        EXPECT_TRUE(change.run(sql, {Site})) << change.lastError().toStdString();
    Database::closeConnection(other);
}

// Calls with many equal and NULL values in the columns an ordering names.
void insertOrderedCalls()
{
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblphonedata (Date, Time, Duration, Extension, DestNum, Site) "
                               "VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < 31; ++i) {
        const QVariant date = i % 7 == 3 ? QVariant() : QVariant(QStringLiteral("%1/0%2/2024").arg(i % 5 + 1).arg(i % 3 + 1));
        const QVariant time = i % 9 == 4 ? QVariant() : QVariant(QStringLiteral("1%1:00:00").arg(i % 2));
        ASSERT_TRUE(insert.execute({date, time, QStringLiteral("00:0%1:00").arg(i % 4), QString::number(400 + i % 3),
                                    QString::number(i), Site}))
            << insert.lastError().toStdString();
    }
}

// A read in an order of its own gives the rows of the one ordered statement
// in its order, ties and NULLs included, across pages of every size, with
// other statements run on the connection between its rows.
TEST_P(RowReaderDb, AnOrderedReadGivesTheStatementsOwnOrder)
{
    insertOrderedCalls();
    const QStringList columns = {"ID", "Date", "Time", "Duration", "Extension", "DestNum"};
    const QString orderings[] = {
        QStringLiteral("Duration DESC"),
        QStringLiteral("Extension, Date DESC, Time"),
        QStringLiteral("Time, Duration"),
        GetParam() == "1" ? QStringLiteral("LPAD(SUBSTRING_INDEX(Date, '/', -1), 4, '0'), Time")
                          : QStringLiteral("LPAD(SPLIT_PART(Date, '/', 3), 4, '0'), Time"),
        QStringLiteral("5 DESC, 3"), // by the select list's places
    };
    // On MariaDB the 31 rows' keys listed in one statement, in lists of as
    // many keys as rows, and in several lists (the last one short).
    for (const QString& orderBy : orderings) {
        for (const auto& [ahead, perList] : {std::pair(false, qint64(1000000)), std::pair(true, qint64(1000000)),
                                             std::pair(false, qint64(31)), std::pair(true, qint64(4))}) {
            for (const int perPage : {1, 4, 5000}) {
                SCOPED_TRACE((orderBy + " " + QString::number(perPage) + (ahead ? " read ahead" : "") + " lists of "
                              + QString::number(perList))
                                 .toStdString());
                RowReader reader(DbConnection);
                reader.setMostRowsPerPage(perPage);
                reader.setMostKeysPerList(perList);
                reader.setReadAhead(ahead);
                ASSERT_TRUE(reader.open({columns, "tblphonedata", "Site = ?", {Site}, {"ID"}, orderBy}))
                    << reader.lastError().toStdString();
                expectSameAsRecordset(reader,
                                      "SELECT " + columns.join(", ") + " FROM tblphonedata WHERE Site = ? ORDER BY "
                                          + orderBy,
                                      {Site});
            }
        }
    }

    // Long values come whole there too, alone on a page or among short
    // ones, and with what a row's text quotes.
    const QStringList data = {QString::fromUtf8("\xc3\xa9 ").repeated(6000), QStringLiteral("short"),
                              QStringLiteral("a \"b\", (c)\\ ").repeated(300), QString(), QStringLiteral("x").repeated(1100)};
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)"));
    for (const QString& text : data)
        ASSERT_TRUE(insert.execute({text.isNull() ? QVariant() : QVariant(text), Site})) << insert.lastError().toStdString();
    for (const auto& [perPage, ahead] : {std::pair(1, false), std::pair(2, false), std::pair(5000, false),
                                         std::pair(1, true), std::pair(2, true)}) {
        SCOPED_TRACE(QString::number(perPage).toStdString() + (ahead ? " read ahead" : ""));
        RowReader raw(DbConnection);
        raw.setMostRowsPerPage(perPage);
        raw.setReadAhead(ahead);
        ASSERT_TRUE(raw.open({{"Data"}, "tblrawdata", "SiteID = ?", {Site}, {"ID"}, "ID DESC"}))
            << raw.lastError().toStdString();
        QStringList read;
        while (raw.next())
            read.prepend(raw.isNull(0) ? QString() : raw.string(0));
        EXPECT_FALSE(raw.failed()) << raw.lastError().toStdString();
        ASSERT_EQ(read.size(), data.size());
        for (int i = 0; i < data.size(); ++i)
            EXPECT_TRUE(read.at(i) == data.at(i) && read.at(i).isNull() == data.at(i).isNull())
                << "row " << i << " has " << read.at(i).size() << " characters, not " << data.at(i).size();
    }
}

// The cursors an ordered read holds on the server, by name.
QStringList openCursors()
{
    QStringList names;
    if (Database::dialect(DbConnection)->server() != SqlDialect::Server::PostgreSql)
        return names;
    Recordset rs(DbConnection);
    EXPECT_TRUE(rs.open("SELECT name FROM pg_cursors"));
    for (; !rs.eof(); rs.moveNext())
        names.append(rs.field(0));
    return names;
}

// A read left part way, in or out of a transaction, refused, or whose
// transaction ended before it did, leaves the connection as it found it:
// nothing held on the server, the caller's transaction usable, and the next
// ordered read works.
TEST_P(RowReaderDb, AnOrderedReadLeftPartWayLeavesTheConnectionUsable)
{
    insertOrderedCalls();
    QSqlDatabase db = QSqlDatabase::database(DbConnection, false);
    bool ahead = false;
    const auto readTwo = [&ahead](RowReader& reader) {
        reader.setMostRowsPerPage(2);
        reader.setReadAhead(ahead);
        ASSERT_TRUE(reader.open({{"DestNum"}, "tblphonedata", "Site = ?", {Site}, {"ID"}, "Duration DESC, DestNum"}))
            << reader.lastError().toStdString();
        ASSERT_TRUE(reader.next());
        ASSERT_TRUE(reader.next());
    };
    const auto expectWholeRead = [&ahead] {
        RowReader again(DbConnection);
        again.setMostRowsPerPage(2);
        again.setReadAhead(ahead);
        ASSERT_TRUE(again.open({{"DestNum"}, "tblphonedata", "Site = ?", {Site}, {"ID"}, "Duration DESC, DestNum"}))
            << again.lastError().toStdString();
        int rows = 0;
        while (again.next())
            ++rows;
        EXPECT_FALSE(again.failed()) << again.lastError().toStdString();
        EXPECT_EQ(rows, 31);
    };
    const QString readOnly = GetParam() == "1" ? "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"
                                               : "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY";

    // Read in turn and read ahead (the pages after the second in flight).
    for (const bool readAhead : {false, true}) {
        ahead = readAhead;
        SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
        {
            SCOPED_TRACE("out of a transaction");
            {
                RowReader reader(DbConnection);
                readTwo(reader);
                // PostgreSQL holds the rows not yet read, not the driver.
                EXPECT_EQ(openCursors().size(), GetParam() == "3" ? 1 : 0);
            }
            EXPECT_EQ(openCursors(), QStringList());
            expectWholeRead();
        }
        {
            SCOPED_TRACE("in a read-only transaction, which goes on after it");
            ASSERT_TRUE(db.transaction());
            ASSERT_TRUE(PreparedStatement(DbConnection).run(readOnly));
            {
                RowReader reader(DbConnection);
                readTwo(reader);
            }
            EXPECT_EQ(openCursors(), QStringList());
            expectWholeRead();
            EXPECT_TRUE(db.commit()) << Database::errorText(db).toStdString();
        }
        {
            SCOPED_TRACE("its transaction rolled back under it, another one begun");
            QString error;
            auto reader = std::make_unique<RowReader>(DbConnection);
            auto first = std::make_unique<Transaction>(DbConnection);
            ASSERT_TRUE(first->begin(&error)) << error.toStdString();
            readTwo(*reader);
            // Rolled back and begun again while the next pages are read ahead.
            first.reset();
            Transaction second(DbConnection);
            ASSERT_TRUE(second.begin(&error)) << error.toStdString();
            reader.reset();
            PreparedStatement inTransaction(DbConnection);
            EXPECT_TRUE(inTransaction.run("SELECT COUNT(*) FROM tblsite")) << inTransaction.lastError().toStdString();
            EXPECT_EQ(second.commit(&error), Database::CommitOutcome::Committed) << error.toStdString();
            EXPECT_EQ(openCursors(), QStringList());
        }
        {
            SCOPED_TRACE("refused by the server");
            RowReader refused(DbConnection);
            EXPECT_FALSE(refused.open({{"DestNum"}, "tblphonedata", "Site = ?", {Site}, {"ID"}, "NoSuchColumn"}));
            EXPECT_TRUE(refused.lastError().contains("NoSuchColumn", Qt::CaseInsensitive))
                << refused.lastError().toStdString();
            EXPECT_EQ(openCursors(), QStringList());
            expectWholeRead();
        }
    }
}

// An ordered read in the caller's snapshot gives the snapshot's rows in its
// order to the end, whatever another session changes meanwhile: rows
// updated, deleted and added after its first page.
TEST_P(RowReaderDb, AnOrderedReadInASnapshotGivesTheSnapshotsRows)
{
    insertOrderedCalls();
    const QStringList columns = {"ID", "Duration", "DestNum"};
    const QString ordering = QStringLiteral("Duration DESC");
    QSqlDatabase db = QSqlDatabase::database(DbConnection, false);
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(PreparedStatement(DbConnection)
                    .run(GetParam() == "1" ? "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"
                                           : "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    Recordset before(DbConnection);
    ASSERT_TRUE(before.open("SELECT " + columns.join(", ") + " FROM tblphonedata WHERE Site = ? ORDER BY " + ordering,
                            {Site}));
    QStringList expected;
    for (; !before.eof(); before.moveNext())
        expected.append(before.field(0) + " " + before.field(1) + " " + before.field(2));
    before.close();

    RowReader reader(DbConnection);
    reader.setMostRowsPerPage(2);
    ASSERT_TRUE(reader.open({columns, "tblphonedata", "Site = ?", {Site}, {"ID"}, ordering}))
        << reader.lastError().toStdString();
    QStringList read;
    const auto readRow = [&] {
        read.append(reader.string(0) + " " + reader.string(1) + " " + reader.string(2));
    };
    ASSERT_TRUE(reader.next());
    readRow();
    inAnotherSession({"UPDATE tblphonedata SET DestNum = 'changed' WHERE Site = ?",
                      "DELETE FROM tblphonedata WHERE Site = ? AND Duration = '00:01:00'",
                      "INSERT INTO tblphonedata (Duration, DestNum, Site) VALUES ('00:09:00', 'new', ?)"});
    while (reader.next())
        readRow();
    EXPECT_FALSE(reader.failed()) << reader.lastError().toStdString();
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(db.rollback());
}

// On MariaDB, whose driver would hold a whole result, an ordered read holds
// a page: out of a transaction, a change another session makes after the
// first page shows in the pages after it, in the order the rows were listed.
TEST_P(RowReaderDb, AnOrderedReadOnMariaDbHoldsAPageNotTheResult)
{
    if (GetParam() != "1")
        GTEST_SKIP() << "PostgreSQL holds an ordered read's rows in its cursor";
    insertOrderedCalls();
    const QString ordering = QStringLiteral("Duration DESC");
    Recordset before(DbConnection);
    ASSERT_TRUE(before.open("SELECT ID, DestNum FROM tblphonedata WHERE Site = ? ORDER BY " + ordering, {Site}));
    QStringList expected;
    for (; !before.eof(); before.moveNext())
        expected.append(before.field(0) + (expected.size() < 2 ? " " + before.field(1) : QStringLiteral(" changed")));
    before.close();

    RowReader reader(DbConnection);
    reader.setMostRowsPerPage(2);
    ASSERT_TRUE(reader.open({{"ID", "DestNum"}, "tblphonedata", "Site = ?", {Site}, {"ID"}, ordering}))
        << reader.lastError().toStdString();
    QStringList read;
    for (int row = 0; reader.next(); ++row) {
        read.append(reader.string(0) + " " + reader.string(1));
        if (row == 0)
            inAnotherSession({"UPDATE tblphonedata SET DestNum = 'changed' WHERE Site = ?"});
    }
    EXPECT_FALSE(reader.failed()) << reader.lastError().toStdString();
    EXPECT_EQ(read, expected);
}

// An ordered read leaves the session's settings as it found them, read to
// the end or refused.
TEST_P(RowReaderDb, AnOrderedReadLeavesTheSessionsSettingsAsTheyWere)
{
    if (GetParam() != "1")
        GTEST_SKIP() << "MariaDB's session limit on joined texts";
    insertOrderedCalls();
    ASSERT_TRUE(PreparedStatement(DbConnection).run("SET SESSION group_concat_max_len = 2048"));
    for (const QString& ordering : {QStringLiteral("Duration DESC"), QStringLiteral("NoSuchColumn")}) {
        SCOPED_TRACE(ordering.toStdString());
        RowReader reader(DbConnection);
        reader.setMostRowsPerPage(4);
        if (reader.open({{"DestNum"}, "tblphonedata", "Site = ?", {Site}, {"ID"}, ordering})) {
            while (reader.next()) {
            }
        }
        Recordset setting(DbConnection);
        ASSERT_TRUE(setting.open("SELECT @@SESSION.group_concat_max_len"));
        EXPECT_EQ(setting.field(0), "2048");
    }
    ASSERT_TRUE(PreparedStatement(DbConnection).run("SET SESSION group_concat_max_len = DEFAULT"));
}

// Rows too wide for the most rows a page may hold: an ordered read's first
// page holds fewer, and every row still comes, once, in order.
TEST_P(RowReaderDb, AnOrderedReadOfWideRowsGivesEveryRow)
{
    QStringList marks;
    QVariantList values;
    for (int i = 0; i < 3000; ++i) {
        marks.append("(?, ?)");
        values << QStringLiteral("row %1").arg(i % 1000, 4, 10, QLatin1Char('0')) << Site;
    }
    ASSERT_TRUE(PreparedStatement(DbConnection).run("INSERT INTO tblrawdata (Data, SiteID) VALUES " + marks.join(", "), values));
    RowReader reader(DbConnection);
    ASSERT_TRUE(reader.open({{"ID", "Data"}, "tblrawdata", "SiteID = ?", {Site}, {"ID"}, "Data DESC"}))
        << reader.lastError().toStdString();
    expectSameAsRecordset(reader, "SELECT ID, Data FROM tblrawdata WHERE SiteID = ? ORDER BY Data DESC", {Site});
}

INSTANTIATE_TEST_SUITE_P(Servers, RowReaderDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
