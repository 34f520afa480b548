#include "reports/reports/CallRows.h"
#include "reports/reports/PresetQuery.h"
#include "reports/reports/ReportColumns.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/CuttingRelay.h"
#include "support/OpeningStatements.h"
#include "support/PermutedCallFields.h"
#include "support/RolledBackTransaction.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

using namespace Reports;

// A paged read of calls hands out every call as stored, over several pages,
// and a call the caller keeps stays as it was read while later calls come:
// NULLs, empty texts, and texts that grow and shrink from row to row.
namespace {

class CallRowsDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
    }
    void TearDown() override { CloseDatabase(); }

    TempRegistry m_registry;
};

// The stored texts of call i: Account NULL, empty or a text by turns;
// numbers of changing lengths.
std::optional<QString> account(int i)
{
    if (i % 3 == 0)
        return std::nullopt;
    return i % 3 == 1 ? QString() : QStringLiteral("Acc%1").arg(i);
}

QString destination(int i)
{
    return QString(1 + (i * 7) % 13, QLatin1Char('0' + i % 10)) + QString::number(i);
}

// count calls of those texts, dated through January in a scrambled order.
void insertCalls(int count)
{
    Recordset sql(DbConnection);
    ASSERT_TRUE(sql.execute("DELETE FROM tblphonedata")) << sql.lastError().toStdString();
    for (int first = 0; first < count; first += 500) {
        QStringList values;
        for (int i = first; i < qMin(count, first + 500); ++i) {
            const std::optional<QString> acc = account(i);
            values.append(QStringLiteral("('%1/01/2024', '%2', 'Ext%3', '%4', %5, %6)")
                              .arg(1 + i % 28)
                              .arg(i % 2 ? QStringLiteral("10:00") : QString())
                              .arg(i)
                              .arg(destination(i))
                              .arg(acc ? QLatin1Char('\'') + *acc + QLatin1Char('\'') : QStringLiteral("NULL"))
                              .arg(i % 10 == 0 ? 1 : 0));
        }
        ASSERT_TRUE(sql.execute("INSERT INTO tblphonedata (Date, Time, Extension, DestNum, Account, Internal) VALUES "
                                + values.join(", ")))
            << sql.lastError().toStdString();
    }
}

TEST_P(CallRowsDb, KeptCallsStayAsReadOverSeveralPages)
{
    RolledBackTransaction scope(DbConnection, {"tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    const int count = 2 * CallRows::PageRows + 5;
    insertCalls(count);

    CallRows calls(DbConnection);
    ASSERT_TRUE(calls.openPaged({}, {})) << calls.lastError().toStdString();
    QList<CallFields> kept;
    while (const CallFields* call = calls.next())
        kept.append(*call);
    ASSERT_FALSE(calls.failed()) << calls.lastError().toStdString();
    ASSERT_EQ(kept.size(), count);
    qint64 lastId = -1;
    for (int i = 0; i < count; ++i) {
        const CallFields& call = kept.at(i);
        SCOPED_TRACE(i);
        ASSERT_TRUE(call.ID);
        EXPECT_GT(call.ID->toLongLong(), lastId);
        lastId = call.ID->toLongLong();
        EXPECT_EQ(call.Date, QStringLiteral("%1/01/2024").arg(1 + i % 28));
        EXPECT_EQ(call.Time.value_or("NULL"), i % 2 ? QStringLiteral("10:00") : QString());
        EXPECT_EQ(call.Extension, QStringLiteral("Ext%1").arg(i));
        EXPECT_EQ(call.DestNum, destination(i));
        EXPECT_EQ(call.Account.has_value(), account(i).has_value());
        EXPECT_EQ(call.Account.value_or(QString()), account(i).value_or(QString()));
        EXPECT_EQ(call.Internal, i % 10 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_FALSE(call.OrigNum); // never written: NULL
    }
}

// The preset run over all sites orders its calls by date, time and site:
// they come in the order of its whole statement, over several pages, with
// every tie of that ordering (a day's calls with no time, NULL times) in it.
TEST_P(CallRowsDb, CallsOverAllSitesComeInTheStatementsOrder)
{
    RolledBackTransaction scope(DbConnection, {"tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    insertCalls(2 * CallRows::PageRows + 5);
    Recordset nullTimes(DbConnection);
    ASSERT_TRUE(nullTimes.execute("UPDATE tblphonedata SET Time = NULL WHERE Internal = 1"));

    PresetDefinition definition;
    definition.offersSite = definition.siteFilter = true;
    FilterBoxes boxes;
    boxes.site = QStringLiteral("ALL");
    const PresetQuery query =
        PresetQuery::build(definition, boxes, false, Database::dialect(DbConnection)->server());
    ASSERT_FALSE(query.orderBy.isEmpty()) << query.sql.toStdString();
    Recordset whole(DbConnection);
    ASSERT_TRUE(whole.open(query.sql, query.binds)) << whole.lastError().toStdString();
    QStringList expected;
    for (; !whole.eof(); whole.moveNext())
        expected.append(whole.field("ID"));

    CallRows calls(DbConnection);
    ASSERT_TRUE(calls.open(query)) << calls.lastError().toStdString();
    QStringList read;
    while (const CallFields* call = calls.next())
        read.append(call->ID.value_or(QString()));
    ASSERT_FALSE(calls.failed()) << calls.lastError().toStdString();
    EXPECT_EQ(read.size(), expected.size());
    EXPECT_TRUE(read == expected) << "the first difference is at call "
                                  << std::distance(read.begin(), std::mismatch(read.begin(), read.end(), expected.begin(), expected.end()).first);
}

// A definition may order its calls by a column's place ("ORDER BY 5 DESC"):
// the place is that of the table's own columns, as in SELECT * FROM
// tblphonedata, whichever fields the run reads, and so the calls come in the
// order of that whole statement, over several pages. Each place names a
// column of distinct values, or ties end on the ID.
TEST_P(CallRowsDb, AnOrderingByPlaceNamesTheTablesOwnColumns)
{
    RolledBackTransaction scope(DbConnection, {"tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    insertCalls(CallRows::PageRows + 5);
    Recordset update(DbConnection);
    ASSERT_TRUE(update.execute("UPDATE tblphonedata SET Site = DestNum, Supervision = Internal, Error = 0"))
        << update.lastError().toStdString();

    // A preset run that shows the date, the number and the cost.
    ReportDataFlags shown;
    shown.Date = shown.DestNum = shown.Cost = true;
    const QList<CallField> presetFields = callFieldsRead(shownColumns(ReportKind::Preset, shown, 0));
    const struct {
        const char* ordering;
        QList<CallField> fields;
    } cases[] = {
        {"5 DESC", presetFields},            // Extension
        {"16, 1", presetFields},             // Site, then ID
        {"10, 11 DESC, 6, 1", presetFields}, // Error, Supervision, NumRings (NULL), ID
        {"Time DESC, 5", {}},                // a name and a place, every field read
        {"14 DESC, 1", {}},                  // Trunk (NULL), then ID
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ordering);
        Recordset whole(DbConnection);
        ASSERT_TRUE(whole.open(QStringLiteral("SELECT * FROM tblphonedata ORDER BY ") + c.ordering))
            << whole.lastError().toStdString();
        QStringList expected;
        QStringList expectedDestinations;
        for (; !whole.eof(); whole.moveNext()) {
            expected.append(whole.field("ID"));
            expectedDestinations.append(whole.field("DestNum"));
        }

        CallRows calls(DbConnection);
        calls.readOnly(c.fields);
        ASSERT_TRUE(calls.openOrdered({}, QLatin1String(c.ordering), {})) << calls.lastError().toStdString();
        QStringList read;
        QStringList destinations;
        while (const CallFields* call = calls.next()) {
            read.append(call->ID.value_or(QString()));
            destinations.append(call->DestNum.value_or(QString()));
        }
        ASSERT_FALSE(calls.failed()) << calls.lastError().toStdString();
        EXPECT_EQ(read.size(), expected.size());
        EXPECT_TRUE(read == expected) << "the first difference is at call "
                                      << std::distance(read.begin(), std::mismatch(read.begin(), read.end(), expected.begin(), expected.end()).first);
        EXPECT_TRUE(destinations == expectedDestinations);
    }
}

// A read told to take only some fields gives those as stored and the others
// as the empty text, over more than one page (whose values may come as
// UTF-8 or UTF-16): texts outside ASCII, of one to four bytes a character,
// beside ASCII ones that grow and shrink.
TEST_P(CallRowsDb, ReadsTheFieldsItIsToldAsStored)
{
    RolledBackTransaction scope(DbConnection, {"tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    const int count = CallRows::PageRows + 5;
    insertCalls(count);
    const QStringList texts = {QStringLiteral("Caf\u00e9"), QStringLiteral("\u20ac5 \u6f22\u5b57"),
                               QStringLiteral("\U0001F600 x"), QStringLiteral("plain"), QStringLiteral("")};
    Recordset update(DbConnection);
    ASSERT_TRUE(update.execute("UPDATE tblphonedata SET Site = Extension, Trunk = 'T1'"))
        << update.lastError().toStdString();
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(update.execute(QStringLiteral("UPDATE tblphonedata SET Site = ? WHERE Extension LIKE ?"),
                                   {texts.at(i), QStringLiteral("Ext%1%").arg(i)}))
            << update.lastError().toStdString();
    }
    const auto siteOf = [&texts](int i) {
        const QString extension = QStringLiteral("Ext%1").arg(i);
        for (int t = texts.size() - 1; t >= 0; --t) {
            if (extension.startsWith(QStringLiteral("Ext") + QString::number(t)))
                return texts.at(t);
        }
        return extension;
    };

    const struct {
        const char* name;
        QList<CallField> fields;
    } cases[] = {
        {"every field", {}},
        {"a few", {&CallFields::ID, &CallFields::Site, &CallFields::Account, &CallFields::Internal}},
        {"the site alone", {&CallFields::Site}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallRows calls(DbConnection);
        calls.readOnly(c.fields);
        ASSERT_TRUE(calls.openPaged({}, {})) << calls.lastError().toStdString();
        const auto reads = [&c](CallField field) { return c.fields.isEmpty() || c.fields.contains(field); };
        int i = 0;
        while (const CallFields* call = calls.next()) {
            SCOPED_TRACE(i);
            EXPECT_EQ(call->Site.value_or("NULL"), siteOf(i));
            EXPECT_EQ(call->Trunk.value_or("NULL"), reads(&CallFields::Trunk) ? QStringLiteral("T1") : QString());
            EXPECT_EQ(call->Extension.value_or("NULL"),
                      reads(&CallFields::Extension) ? QStringLiteral("Ext%1").arg(i) : QString());
            if (reads(&CallFields::Account)) {
                EXPECT_EQ(call->Account.value_or("NULL"), account(i).value_or("NULL"));
            } else {
                EXPECT_EQ(call->Account.value_or("NULL"), QString());
            }
            ++i;
        }
        ASSERT_FALSE(calls.failed()) << calls.lastError().toStdString();
        EXPECT_EQ(i, count);
    }
}

// Every way of reading calls fills the same fields through the field
// table's rows in other orders: paged reads of every field and of some, an
// ordered read by names and one by places, a statement read as it is, and a
// grouped one whose result lists a few fields in an order of its own (the
// others read as the empty text).
TEST_P(CallRowsDb, EachReadFillsTheSameFieldsThroughAReorderedTable)
{
    RolledBackTransaction scope(DbConnection, {"tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    const int count = CallRows::PageRows + 5;
    insertCalls(count);
    Recordset update(DbConnection);
    ASSERT_TRUE(update.execute("UPDATE tblphonedata SET Duration = Time, NumRings = '002', OrigNum = Extension, "
                               "Forward = Internal, Speedcall = 1 - Internal, Trunk = Date, Site = DestNum"))
        << update.lastError().toStdString();
    const QString grouped = QStringLiteral("SELECT DestNum, COUNT(*) AS Calls, MIN(ID) AS ID FROM tblphonedata "
                                           "GROUP BY DestNum ORDER BY DestNum");
    Recordset groups(DbConnection);
    ASSERT_TRUE(groups.open(grouped)) << groups.lastError().toStdString();
    int groupCount = 0;
    QString firstGroup;
    QString firstGroupId;
    for (; !groups.eof(); groups.moveNext(), ++groupCount) {
        if (groupCount == 0) {
            firstGroup = groups.field("DestNum");
            firstGroupId = groups.field("ID");
        }
    }

    const struct {
        const char* name;
        QList<CallField> fields;
        std::function<bool(CallRows&)> open;
        int calls;
    } reads[] = {
        {"paged", {}, [](CallRows& c) { return c.openPaged({}, {}); }, count},
        {"paged, some fields",
         {&CallFields::Site, &CallFields::ID, &CallFields::Speedcall, &CallFields::Account},
         [](CallRows& c) { return c.openPaged({}, {}); },
         count},
        {"ordered by names", {&CallFields::DestNum, &CallFields::ID, &CallFields::Forward}, [](CallRows& c) { return c.openOrdered({}, QStringLiteral("DestNum DESC, ID"), {}); }, count},
        {"ordered by places", {}, [](CallRows& c) { return c.openOrdered({}, QStringLiteral("5 DESC, 1"), {}); }, count},
        {"a statement", {}, [](CallRows& c) { return c.openStatement(QStringLiteral("SELECT * FROM tblphonedata ORDER BY ID"), {}); }, count},
        {"a grouped statement", {}, [&grouped](CallRows& c) { return c.openStatement(grouped, {}); }, groupCount},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        // Every field of each call, in the table's own order.
        const auto valuesThrough = [&r](CallFieldTable table) {
            QList<QStringList> rows;
            CallRows calls(DbConnection, table);
            calls.readOnly(r.fields);
            EXPECT_TRUE(r.open(calls)) << calls.lastError().toStdString();
            while (const CallFields* call = calls.next()) {
                QStringList values;
                for (const CallFieldColumn& f : CallFieldColumns)
                    values.append((call->*f.field).value_or(QStringLiteral("NULL")));
                rows.append(values);
            }
            EXPECT_FALSE(calls.failed()) << calls.lastError().toStdString();
            return rows;
        };
        const QList<QStringList> expected = valuesThrough(CallFieldColumns);
        ASSERT_EQ(expected.size(), r.calls);
        for (const PermutedCallFields& order : permutedCallFields()) {
            SCOPED_TRACE(order.name);
            const QList<QStringList> read = valuesThrough(order.rows);
            ASSERT_EQ(read.size(), expected.size());
            for (qsizetype i = 0; i < read.size(); ++i)
                ASSERT_EQ(read.at(i).join('|').toStdString(), expected.at(i).join('|').toStdString()) << "call " << i;
        }
    }

    // The grouped statement's fields are those of its result, found by name.
    CallRows calls(DbConnection);
    ASSERT_TRUE(calls.openStatement(grouped, {})) << calls.lastError().toStdString();
    const CallFields* first = calls.next();
    ASSERT_TRUE(first) << calls.lastError().toStdString();
    EXPECT_EQ(first->ID.value_or("NULL"), firstGroupId);
    EXPECT_EQ(first->DestNum.value_or("NULL"), firstGroup);
    EXPECT_EQ(first->Date.value_or("NULL"), QString());
    calls.close();
}

// A grouped read on a connection whose calls have a limit of 2 seconds,
// through a relay that holds its answer or, on PostgreSQL, holds or cuts a
// statement psqlODBC sends to describe its columns: the read fails, never
// counts as a read of nothing, and a held one says so in the limit's words.
TEST_P(CallRowsDb, AGroupedReadThatIsHeldOrNotDescribedFails)
{
    CuttingRelay relay(GetParam());
    ASSERT_NE(relay.port(), 0);
    const QString connection = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                            TestDatabase::fixtureValue("DefaultSQLPass"))
        + ";PORT=" + QString::number(relay.port());
    const QString grouped =
        QStringLiteral("SELECT DestNum, COUNT(*) AS Calls, MIN(ID) AS ID FROM tblphonedata GROUP BY DestNum");
    QList<CuttingRelay::Step> points = {{CuttingRelay::Cut::AnswerHeld, "COUNT(*) AS CALLS"}};
    for (const QByteArray& statement : OpeningStatements::describingStatements(relay, grouped, connection))
        points << CuttingRelay::Step{CuttingRelay::Cut::AnswerHeld, statement.toUpper()}
               << CuttingRelay::Step{CuttingRelay::Cut::BeforeStatement, statement.toUpper()};
    const QString name = QStringLiteral("CallRowsRelayed");
    for (const CuttingRelay::Step& point : points) {
        const bool held = point.cut == CuttingRelay::Cut::AnswerHeld;
        SCOPED_TRACE(point.statement.toStdString() + (held ? " (held)" : " (cut)"));
        relay.arm(point.cut, point.statement, 1);
        QString error;
        ASSERT_TRUE(Database::openConnection(connection, DatabaseSettings::Timeouts{2, 2}, name, &error))
            << error.toStdString();
        CallRows calls(name);
        int read = 0;
        if (calls.openStatement(grouped, {})) {
            while (calls.next())
                ++read;
        }
        EXPECT_EQ(relay.cuts(), 1);
        EXPECT_TRUE(calls.failed()) << "the read counted as one of " << read << " rows";
        if (held)
            EXPECT_EQ(calls.lastError(),
                      QStringLiteral("The database server 127.0.0.1 did not answer the read within 2 seconds."));
        Database::closeConnection(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, CallRowsDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
