// Raw rows of one site of each model in, call records and rejected lines out,
// on each test database server; and a custom site whose layout is missing or
// unusable keeps its rows until the layout is mended.
#include "loaders/processor/ParseLoop.h"
#include "loaders/processor/ParserRegistry.h"
#include "platform/Ansi.h"
#include "support/CustomLayoutRow.h"
#include "support/LoaderDbTest.h"
#include "support/ParsedRow.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

// Raw rows are stored with this capture time, and expectedOf hands the same time to handleRow, so
// expected and stored records agree on their dates.
const QDateTime Captured(QDate(2014, 7, 25), QTime(9, 0));

// The sites of these tests: one per model, then custom sites without a usable layout.
const QStringList Sites{"061", "062", "063", "064", "065", "066"};
// The layout name holds an apostrophe, double quotes and a semicolon. Every statement here passes
// it as a bound value.
const QString Layout = QStringLiteral("H12 O'Brien \"fixed\"; layout");
// MissingLayout is never added to tblphonemapping in prepare, so site 065 fails with "is not in
// tblphonemapping" until the test adds it.
const QString MissingLayout = QStringLiteral("H12 missing layout");
// BrokenLayout is added with "DateST" as the extra argument. Runs of site 066 fail with an error
// naming DateST until that column is set to "1".
const QString BrokenLayout = QStringLiteral("H12 broken layout");

// Model holds one model's system code, site and fixture, plus the number of calls and rejects its
// lines must give.
struct Model {
    const char* code;
    const char* site;
    const char* fixture;
    int calls;
    int rejected;
};

// The fixture's lines with their CR LF ends, as the collector stores them.
QStringList rawLines(const QString& fixture)
{
    QFile file(QStringLiteral(ORVANE_FIXTURES "/%1.txt").arg(fixture));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fixture.toStdString();
    // Splitting on LF with empty pieces dropped keeps each line's CR and discards empty lines.
    QStringList lines = Ansi::toUnicode(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The LF is put back, so every line ends CR LF, including a last line the file left without
    // one.
    for (QString& line : lines)
        line += QLatin1Char('\n');
    return lines;
}

// Each test runs once per server type. prepare adds six sites and two layouts. clean deletes rows
// by site, by layout name, and by the rejected texts that expectedOf gathered.
class ModelsDb : public LoaderDbTest {
protected:
    void prepare() override
    {
        // The site IDs are the integer forms of Sites. Raw and call rows refer to sites by the
        // zero-padded text, which is why clean uses both forms.
        addSite(61, "C", Layout);
        addSite(62, "2", "Samsung OfficeServ 7200");
        addSite(63, "3", "Avaya V7");
        addSite(64, "4", "Mitel 5000");
        addSite(65, "C", MissingLayout);
        addSite(66, "C", BrokenLayout);
        // Only Layout and BrokenLayout get a tblphonemapping row here.
        ASSERT_TRUE(addCustomLayout(Layout, CustomFixtureLayout));
        ASSERT_TRUE(addCustomLayout(BrokenLayout, CustomFixtureLayout, "DateST"));
    }

    void clean() override
    {
        Recordset sql(DbConnection);
        for (const QString& site : Sites) {
            sql.execute("DELETE FROM tblrawdata WHERE SiteID = ?", {site});
            sql.execute("DELETE FROM tblphonedata WHERE Site = ?", {site});
            sql.execute("DELETE FROM tblsite WHERE ID = ?", {site.toInt()});
        }
        for (const QString& name : {Layout, MissingLayout, BrokenLayout})
            sql.execute("DELETE FROM tblphonemapping WHERE Mapping_Name = ?", {name});
        // Rejected rows are found only by their exact text, so clean can remove only texts that
        // expectedOf collected.
        for (const QString& text : m_rejected)
            sql.execute("DELETE FROM tblbaddata WHERE Data = ?", {text});
    }

    void addSite(int id, const QString& code, const QString& mapping)
    {
        Recordset sql(DbConnection);
        // SwitchMapping holds the layout name for custom sites and a model label otherwise.
        // settings() reads it back from this row.
        ASSERT_TRUE(sql.execute("INSERT INTO tblsite (ID, Name, SwitchMapping, SystemCode) VALUES (?, ?, ?, ?)",
                                {id, QStringLiteral("H12 site %1").arg(id), mapping, code}))
            << sql.lastError().toStdString();
    }

    void addRawRows(const QString& site, const QStringList& lines)
    {
        for (const QString& line : lines) {
            // A failed insert ends only this helper, so the remaining lines are not stored.
            Recordset sql(DbConnection);
            ASSERT_TRUE(sql.execute("INSERT INTO tblrawdata (Data, SiteID, Captured) VALUES (?, ?, ?)",
                                    {line, site, Captured}))
                << sql.lastError().toStdString();
        }
    }

    SiteSettings settings(const QString& code, const QString& site)
    {
        SiteSettings settings;
        settings.site = site;
        settings.systemCode = code;
        settings.lostCallsOn = false;
        settings.connection = DbConnection;
        Recordset rs(DbConnection);
        // SwitchMapping comes from the database, so a custom parser sees the layout name exactly
        // as stored.
        EXPECT_TRUE(rs.open("SELECT SwitchMapping FROM tblsite WHERE ID = ?", {site.toInt()}));
        settings.switchMapping = rs.field("SwitchMapping");
        return settings;
    }

    // One site's run as the processor makes it; false with *error when it ended early.
    bool runSite(const QString& code, const QString& site, QString* error)
    {
        const SiteSettings s = settings(code, site);
        const std::unique_ptr<LineParser> parser = ParserRegistry::find(code)->make();
        // beginSite runs before any raw row is read. When a layout is missing or unusable it fails
        // there, so the site keeps every row.
        if (!parser->beginSite(s, error))
            return false;
        ParseLoop loop(DbConnection, *parser, s);
        const bool ran = loop.run();
        *error = loop.error();
        return ran;
    }

    // What the frame makes of the lines, row by row: calls and rejected texts.
    void expectedOf(const QString& code, const QString& site, const QStringList& lines, QStringList* calls,
                    QStringList* rejected)
    {
        // The parser is run on the lines directly through handleRow, with no database loop. The
        // expected lists therefore come from the frame itself, and the test checks only that
        // ParseLoop stores the same outcome.
        const SiteSettings s = settings(code, site);
        const std::unique_ptr<LineParser> parser = ParserRegistry::find(code)->make();
        QString error;
        ASSERT_TRUE(parser->beginSite(s, &error)) << error.toStdString();
        for (const QString& line : lines) {
            // Blank results go into neither list.
            const RowResult result = handleRow(*parser, {0, line, site, Captured}, s);
            if (result.kind == RowResult::Kind::Call)
                calls->append(ParsedRow::describe(result));
            else if (result.kind == RowResult::Kind::Rejected)
                rejected->append(result.rejectedText);
        }
        // The rejected texts are remembered so that clean can delete their tblbaddata rows.
        m_rejected += *rejected;
    }

    QStringList storedCalls(const QString& site)
    {
        QStringList calls;
        // Each stored record is wrapped as a Call result, so ParsedRow::describe renders it in the
        // same form as expectedOf's calls and the lists compare in order.
        for (const CallRecord& record : storedRecords(site)) {
            RowResult row;
            row.kind = RowResult::Kind::Call;
            row.record = record;
            calls.append(ParsedRow::describe(row));
        }
        return calls;
    }

    int rawRows(const QString& site) { return count("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {site}); }
    int rejectedRows(const QString& text) { return count("SELECT COUNT(*) FROM tblbaddata WHERE Data = ?", {text}); }

    QStringList m_rejected;
};

TEST_P(ModelsDb, EveryModelTurnsItsRawRowsIntoCalls)
{
    const Model models[] = {
        {"C", "061", "custom/calls", 2, 1},
        {"2", "062", "samsung7200/calls", 3, 2},
        {"3", "063", "avaya7/calls", 3, 1},
        {"4", "064", "mitel5000/calls", 3, 2},
    };
    // Each site's expectations are computed before its rows are stored. The raw rows then go
    // through a real run.
    for (const Model& m : models) {
        SCOPED_TRACE(m.fixture);
        const QStringList lines = rawLines(m.fixture);
        QStringList calls;
        QStringList rejected;
        expectedOf(m.code, m.site, lines, &calls, &rejected);
        // These counts pin the fixtures. If a fixture gave no calls or no rejects, the stored-row
        // checks below would pass with nothing to compare.
        ASSERT_EQ(calls.size(), m.calls);
        ASSERT_EQ(rejected.size(), m.rejected);
        addRawRows(m.site, lines);

        QString error;
        ASSERT_TRUE(runSite(m.code, m.site, &error)) << error.toStdString();
        EXPECT_EQ(storedCalls(m.site), calls);
        // Each rejected text must appear in tblbaddata exactly once.
        for (const QString& text : rejected)
            EXPECT_EQ(rejectedRows(text), 1) << text.toStdString();
        // Every raw row of the site is consumed, blank ones included.
        EXPECT_EQ(rawRows(m.site), 0);
    }
}

TEST_P(ModelsDb, CustomSiteKeepsItsRowsUntilItsLayoutIsUsable)
{
    const QStringList lines = rawLines("custom/calls");
    QStringList calls;
    QStringList rejected;
    // The call count from site 061 is the number that each mended site must reach.
    expectedOf("C", "061", lines, &calls, &rejected);

    const struct {
        const char* site;
        QString layout;
        QString why;
    } sites[] = {{"065", MissingLayout, "is not in tblphonemapping"}, {"066", BrokenLayout, "DateST"}};
    for (const auto& s : sites) {
        SCOPED_TRACE(s.site);
        addRawRows(s.site, lines);
        QString error;
        // The run fails in beginSite, so every raw row remains and no call is stored.
        EXPECT_FALSE(runSite("C", s.site, &error));
        EXPECT_TRUE(error.contains(s.layout)) << error.toStdString();
        EXPECT_TRUE(error.contains(s.why)) << error.toStdString();
        EXPECT_EQ(rawRows(s.site), lines.size());
        EXPECT_TRUE(storedCalls(s.site).isEmpty());
    }

    // Mended layouts make the kept rows processable.
    ASSERT_TRUE(addCustomLayout(MissingLayout, CustomFixtureLayout));
    // Setting DateST to "1" mends the broken layout in place.
    ASSERT_TRUE(Recordset(DbConnection).execute("UPDATE tblphonemapping SET DateST = ? WHERE Mapping_Name = ?", {"1", BrokenLayout}));
    for (const char* site : {"065", "066"}) {
        QString error;
        // Once the layouts are mended, a fresh run for each site stores the kept rows.
        EXPECT_TRUE(runSite("C", site, &error)) << error.toStdString();
        EXPECT_EQ(rawRows(site), 0);
        EXPECT_EQ(storedCalls(site).size(), calls.size());
    }
}

// Each server type gets its own instance, named by serverName.
INSTANTIATE_TEST_SUITE_P(Servers, ModelsDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
