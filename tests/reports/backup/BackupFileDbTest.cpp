#include "reports/backup/BackupWriter.h"
#include "reports/backup/BackupTables.h"
#include "platform/Ansi.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// The backup file of known rows, byte for byte: the file the writer gave
// before it streamed its rows (tests/fixtures/backup/all-tables.ovb) is the
// file it gives now, on each server.
namespace {

class BackupFileDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        ASSERT_TRUE(m_kept.keep());
        ASSERT_TRUE(KeptBackupTables::empty());
    }

    void TearDown() override
    {
        if (!DbConnection.isEmpty()) {
            EXPECT_TRUE(m_kept.putBack());
        }
        CloseDatabase();
    }

    static void run(const QString& sql, const QVariantList& binds)
    {
        PreparedStatement statement(DbConnection);
        ASSERT_TRUE(statement.run(sql, binds)) << statement.lastError().toStdString() << " in " << sql.toStdString();
    }

    // Rows with what the file must carry: apostrophes, backslashes, commas,
    // Windows-1252 letters and a character beyond them, NULL texts and
    // numbers, line ends in raw data and in an address, a long raw record,
    // and more calls than a page of the read.
    static void seed()
    {
        const QString calls = "INSERT INTO tblphonedata(Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, "
                              "Internal, Error, Supervision, Speedcall, Forward, Trunk, Account, Site) "
                              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        run(calls, {"05/03/2024", "09:15", "00:01:02", "2001", "003", "O'Neill's", "0113 ''496''", 1, 0, 1, 0, 0, "T01", "acc,\\1", "001"});
        run(calls, {"05/03/2024", "09:16", "00:00:00", "2002", "001", "\\\\server\\x", QString::fromUtf8("\xc2\xa3"
                                                                                                         "1.50, then ')'"),
                    0, 1, 0, 1, 1, QVariant(), QVariant(), "002"});
        run(calls, {"06/03/2024", "10:00", "01:00:00", "T01", "", "", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xce\xa9"), QVariant(QMetaType::fromType<int>()), 0, 0, 0, 0, "", "", "001"});
        PreparedStatement many(DbConnection);
        ASSERT_TRUE(many.prepare(calls)) << many.lastError().toStdString();
        for (int i = 0; i < 2500; ++i)
            ASSERT_TRUE(many.execute({QStringLiteral("%1/04/2024").arg(i % 28 + 1, 2, 10, QChar('0')), QStringLiteral("%1:%2").arg(i / 60 % 24, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
                                      "00:00:07", QString::number(3000 + i % 50), "002", QString::number(5550000 + i),
                                      i % 5 == 0 ? QStringLiteral("Mr O'Hara") : QStringLiteral("01134960%1").arg(i), i % 2, 0, 1, 0, 0,
                                      "T02", i % 3 == 0 ? QVariant() : QVariant("77"), "001"}))
                << many.lastError().toStdString();
        const QString raw = "INSERT INTO tblrawdata(Data, SiteID) VALUES(?, ?)";
        run(raw, {"05/03 09:15 it's 2001 \\ 0113,496\r\n", "001"});
        run(raw, {"A\rB\r\n\r\n", "002"});
        run(raw, {QString::fromUtf8("no line end '' \xc2\xa3"), "001"});
        run(raw, {QStringLiteral("long record ").repeated(900) + "\r\n", "003"});
        run(raw, {QVariant(), "001"});
        const QString ext = "INSERT INTO tblextensions(ExtensionNo, Name) VALUES(?, ?)";
        run(ext, {"2001", "O'Neill"});
        run(ext, {"2002", "''quoted''"});
        run(ext, {"2003", "C:\\Desk\\"});
        run(ext, {"2004", QVariant()});
        run(ext, {"2005", QString::fromUtf8("Zo\xc3\xab \xe2\x80\x9cReception\xe2\x80\x9d")});
        run("INSERT INTO tblphonesystem(SystemID, Manafacturer, Model, IP, Port, Username, Password, VMNumber) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
            {3, "Mitel", "3300", "10.0.0.9", "1752", "admin", "p'w,d", QVariant()});
        run("INSERT INTO tblsite(ID, Name, Email, Addy1, Addy2, Addy3, Addy4, Postcode, Area, VM, SwitchIP, "
            "SwitchPort, SwitchMapping, SystemCode) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {7, "St Mary's", "it@example.com", "1 King's Road\r\nLeeds", "Floor 2, East", QVariant(), "", "LS1 1AA",
             "0113", "8000", "10.0.0.9", "1752", "Mitel 3300", "1"});
        const QString user = "INSERT INTO tblusers(UserID, Username, Password, Email, AccessType, GroupID) "
                             "VALUES(?, ?, ?, ?, ?, ?)";
        run(user, {4, "A1B2C3", "D4E5", "", "F6", 0});
        run(user, {42, "0F0F", "1E1E", "2D2D", "3C3C", 3});
    }

    // A backup of the groups gives these lines (each without its LF), and
    // that many rows with characters beyond the code page.
    void expectLines(const Backup::Groups& groups, const QList<QByteArray>& expected, qsizetype lossy)
    {
        const QString path = m_dir.filePath("lines.ovb");
        const Backup::Outcome backup = Backup::writeBackup(path, groups, DbConnection);
        ASSERT_TRUE(backup.written) << backup.error.toStdString();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().split('\n');
        ASSERT_EQ(lines.size(), expected.size() + 1) << "one line a row, each ended by CR LF";
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines.at(i), expected.at(i)) << "row " << i;
        EXPECT_EQ(backup.lossy.size(), lossy) << "the rows with characters beyond the code page";
    }

    QTemporaryDir m_dir;
    TempRegistry m_reg;
    KeptBackupTables m_kept;
};

TEST_P(BackupFileDb, TheFileIsTheOneTheWriterAlwaysGave)
{
    seed();
    const QString path = m_dir.filePath("all.ovb");
    const Backup::Outcome backup = Backup::writeBackup(path, Backup::Groups::all(), DbConnection);
    ASSERT_TRUE(backup.written) << backup.error.toStdString();
    ASSERT_EQ(backup.lossy.size(), 1);
    EXPECT_EQ(backup.lossy.first().table, "tblphonedata");

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QFile golden(QStringLiteral(ORVANE_FIXTURES "/backup/all-tables.ovb"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing fixture";
    const QByteArray expected = golden.readAll();
    EXPECT_EQ(bytes.size(), expected.size());
    if (bytes != expected) {
        qsizetype at = 0;
        while (at < bytes.size() && at < expected.size() && bytes.at(at) == expected.at(at))
            ++at;
        ADD_FAILURE() << "the files differ from byte " << at << ": "
                      << bytes.mid(std::max<qsizetype>(at - 40, 0), 100).toStdString() << " | expected "
                      << expected.mid(std::max<qsizetype>(at - 40, 0), 100).toStdString();
    }
}

// Each value comes out of the server as UTF-8 and is written in the file's
// code page: every line is the one Backup::line() gives for the row's texts,
// in that code page, whatever the characters: one byte and two, three and
// four byte forms at their edges, letters of the code page and beyond it
// (a character beyond UTF-16's first plane is two units, each a "?"),
// apostrophes, a value longer than a page's array holds, NULL and empty.
TEST_P(BackupFileDb, EveryValueIsItsLineInTheCodePage)
{
    const QString values[] = {
        QStringLiteral("plain"),
        QStringLiteral("it's ''x'' \\ \"q\""),
        QString::fromUtf8("caf\xc3\xa9 \xc2\xa3 \xe2\x82\xac \xc5\x92 \xc5\xbe \xc3\xbf"),
        QString::fromUtf8("\xc2\x80\xc2\x81\xc2\x9d\xc2\xa0 \xdf\xbf \xe0\xa0\x80"),
        QString::fromUtf8("\xce\xa9 \xe4\xb8\xad \xef\xbf\xbd \xef\xbf\xbf"),
        QString::fromUtf8("call \xf0\x9f\x93\x9e end \xf4\x8f\xbf\xbf"),
        QString::fromUtf8("ends with its line end \xc3\xa9\r\n"),
        QString::fromUtf8("long \xc3\xa9\xe2\x82\xac\xce\xa9 ").repeated(1500),
        QStringLiteral(""),
        QString(),
    };
    for (const QString& value : values)
        run("INSERT INTO tblrawdata(Data, SiteID) VALUES(?, ?)", {value.isNull() ? QVariant() : QVariant(value), "009"});

    const Backup::Table& raw = *Backup::table("tblrawdata");
    QList<QByteArray> expected;
    for (const QString& value : values)
        expected.append(Ansi::fromUnicode(Backup::line(raw, {Backup::rawDataValue(value), "009"})) + '\r');
    expectLines({false, true, false}, expected, 4);
}

// The same for the calls, whose many values a server may hand over joined
// in one text: every line is the one Backup::line() gives for the row's
// texts, whatever its values hold: the character that could join them,
// apostrophes and commas, NULL and empty texts and numbers, characters of
// the code page and beyond it, and rows whose values are as long as their
// columns allow (longer in bytes than a page holds for a row).
TEST_P(BackupFileDb, EveryCallValueIsItsLineInTheCodePage)
{
    const QString unit = QString(QChar(0x1f));
    const QString phone = QString::fromUtf8("\xf0\x9f\x93\x9e");
    struct Row {
        QString text;         // every text column
        QVariant number;      // every number column
        bool lossless = true; // the code page holds every character
    };
    const Row rows[] = {
        {QStringLiteral("plain"), 0},
        {QStringLiteral("a") + unit + QStringLiteral("b"), 1},
        {unit, 2},
        {unit + unit + QStringLiteral("','") + unit, -3},
        {QStringLiteral("it's ''x'', \\ \"q\""), 32767},
        {QString::fromUtf8("caf\xc3\xa9 \xc2\xa3 \xe2\x82\xac \xc5\x92"), -32768},
        {QString::fromUtf8("\xce\xa9 \xe4\xb8\xad"), 5, false},
        {phone + unit + phone, 6, false},
        {phone.repeated(255), 7, false},
        {QString::fromUtf8("\xc3\xa9").repeated(255), 8},
        {QStringLiteral(""), QVariant()},
        {QString(), QVariant(QMetaType::fromType<int>())},
    };
    const Backup::Table& calls = *Backup::table("tblphonedata");
    const QString insert = QStringLiteral("INSERT INTO tblphonedata(%1) VALUES(%2)")
                               .arg(calls.columns.join(", "), QStringList(calls.columns.size(), "?").join(", "));
    QList<QByteArray> expected;
    int lossy = 0;
    for (const Row& row : rows) {
        QVariantList binds;
        QStringList texts;
        for (const QString& column : calls.columns) {
            const QVariant value = calls.isNumeric(column) ? row.number
                : row.text.isNull()                        ? QVariant()
                                                           : QVariant(row.text);
            binds.append(value);
            texts.append(value.isNull() ? QString() : value.toString());
        }
        run(insert, binds);
        expected.append(Ansi::fromUnicode(Backup::line(calls, texts)) + '\r');
        lossy += row.lossless ? 0 : 1;
    }

    expectLines({true, false, false}, expected, lossy);
}

// Calls over several pages of the read, the next page read while one is
// written, with rows on every page whose joined values do not split (they
// are read again by themselves while a page is in flight): every row's line,
// in key order.
TEST_P(BackupFileDb, CallsOverManyPagesComeInKeyOrder)
{
    const Backup::Table& calls = *Backup::table("tblphonedata");
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO tblphonedata(%1) VALUES(%2)")
                                   .arg(calls.columns.join(", "), QStringList(calls.columns.size(), "?").join(", "))))
        << insert.lastError().toStdString();
    QList<QByteArray> expected;
    for (int i = 0; i < 12000; ++i) {
        QVariantList binds;
        QStringList texts;
        for (const QString& column : calls.columns) {
            const QString text = calls.isNumeric(column) ? QString::number(i % 2)
                : i % 700 == 0                           ? QStringLiteral("%1\x1f'").arg(i / 700)
                                                         : QString::number(i);
            binds.append(text);
            texts.append(text);
        }
        ASSERT_TRUE(insert.execute(binds)) << insert.lastError().toStdString();
        expected.append(Ansi::fromUnicode(Backup::line(calls, texts)) + '\r');
    }
    expectLines({true, false, false}, expected, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, BackupFileDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
