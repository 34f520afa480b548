#pragma once

#include "bench/BulkLoad.h"
#include "reports/reports/PresetReportRequest.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace Reports {

// Varied calls for the report benchmarks, with extension names, address-book
// entries, rates and stored costs: dates through 2024, every kind of number,
// one call in ten internal, one in eight unanswered. The calls go in by the
// server's bulk load, the other rows on the shared connection in statements
// of 1,000 rows.
namespace PresetCalls {

inline const QStringList PresetTables = {"tblphonedata", "tblextensions", "tbladdressbook", "tblcosts", "tblcostcount"};

inline void cleanPresetTables(const QString& connection)
{
    for (const QString& table : PresetTables)
        Recordset(connection).execute("DELETE FROM " + table);
}

// Inserts generated rows (our own texts, no quotes) in statements of 1,000.
inline bool insertRows(const QString& table, const QString& columns, const QStringList& rows, QString* error)
{
    for (qsizetype i = 0; i < rows.size(); i += 1000) {
        Recordset rs(DbConnection);
        if (!rs.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, columns, rows.mid(i, 1000).join(", ")))) {
            *error = rs.lastError();
            return false;
        }
    }
    return true;
}

inline QString number(QRandomGenerator& random)
{
    static const char* const starts[] = {"0113", "0161", "07700", "07912", "0800", "0845", "020", "44", "33",
                                         "1", "351", "61", "999", "2", "0"};
    QString text = QLatin1String(starts[random.bounded(int(std::size(starts)))]);
    const int length = 3 + random.bounded(11); // 3 to 13 characters
    while (text.size() < length)
        text += QChar(u'0' + random.bounded(10));
    return text.left(length);
}

// storedCosts: a cost for every call in tblcostcount, analysed as the
// calls are; otherwise tblcostcount is left empty and analysed so, as a
// server in use holds it before a Compute Costs.
inline bool fillPresetCalls(int count, QString* error, bool storedCosts = true)
{
    QRandomGenerator random(22);
    // The calls go in by the server's own bulk load, from a file in its text form.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("calls.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        const int extension = 2000 + random.bounded(500);
        const bool internal = random.bounded(10) == 0;
        const QString dest = internal ? QString::number(2000 + random.bounded(500)) : number(random);
        const int seconds = random.bounded(8) == 0 ? 0 : random.bounded(3600);
        block += QStringLiteral("%1/%2/2024\t%3:%4\t%5:%6:%7\t%8\t00%9\t%8\t%10\t%11\t0\t0\t0\t%12\tT%13\t%14\t001\n")
                     .arg(1 + random.bounded(28))
                     .arg(1 + random.bounded(12))
                     .arg(random.bounded(24), 2, 10, QChar('0'))
                     .arg(random.bounded(60), 2, 10, QChar('0'))
                     .arg(seconds / 3600, 2, 10, QChar('0'))
                     .arg(seconds / 60 % 60, 2, 10, QChar('0'))
                     .arg(seconds % 60, 2, 10, QChar('0'))
                     .arg(extension)
                     .arg(random.bounded(10))
                     .arg(dest)
                     .arg(internal ? 1 : 0)
                     .arg(random.bounded(2))
                     .arg(random.bounded(30))
                     .arg(random.bounded(50) == 0 ? "1234" : "")
                     .toUtf8();
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    file.close();
    const bool mySql = Database::dialect(DbConnection)->server() == SqlDialect::Server::MySql;
    if (!bulkLoad(mySql ? "1" : "3", "tblphonedata",
                  "Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Error, Supervision, "
                  "Speedcall, Forward, Trunk, Account, Site",
                  path, error))
        return false;
    QStringList rows;
    for (int i = 0; i < 500; ++i)
        rows.append(QStringLiteral("('%1', 'Person %1')").arg(2000 + i));
    if (!insertRows("tblextensions", "ExtensionNo, Name", rows, error))
        return false;
    rows.clear();
    for (int i = 0; i < 1000; ++i)
        rows.append(QStringLiteral("('%1', 'Contact %2')").arg(number(random)).arg(i));
    if (!insertRows("tbladdressbook", "Number, Name", rows, error))
        return false;
    rows = {QStringLiteral("('Default', '1.50', '0')")};
    for (int i = 0; i < 299; ++i)
        rows.append(QStringLiteral("('%1', '%2.%3', '%4')").arg(number(random).left(2 + i % 4)).arg(i % 9).arg(i % 100).arg(i));
    if (!insertRows("tblcosts", "Number, Cost, CostID", rows, error))
        return false;
    // A cost for every call, written in call ID order as Compute Costs
    // writes them (without the order the server reads the calls by the
    // smallest index that holds their IDs, by date).
    Recordset ids(DbConnection);
    if (storedCosts && !ids.execute(QStringLiteral("INSERT INTO tblcostcount (DataID, Cost) SELECT %1, '1.23' FROM tblphonedata ORDER BY ID").arg(mySql ? "CAST(ID AS CHAR)" : "CAST(ID AS VARCHAR(20))"))) {
        *error = ids.lastError();
        return false;
    }
    // The statistics a server in use has: its background analysis would
    // see the freshly loaded tables a little later.
    return analyzeTable(mySql ? "1" : "3", "tblphonedata", error)
        && analyzeTable(mySql ? "1" : "3", "tblcostcount", error);
}

// The report the benchmarks run: every column, providers with countries;
// coloured HTML with computed costs, or CSV with stored costs.
inline PresetReportRequest benchRequest(bool csv)
{
    PresetReportRequest r;
    r.reportName = "Bench";
    PresetDefinition d;
    ReportDataFlags& f = d.flags;
    f.Date = f.Time = f.Duration = f.Extension = f.Name = f.NumRings = f.OrigNum = f.DestNum = true;
    f.Forward = f.Trunk = f.Account = f.Area = f.Site = f.Cost = true;
    d.title = "Bench";
    r.definition = d;
    r.output = csv ? ReportOutput::External : ReportOutput::Screen;
    r.settings.Providers = "2";
    r.settings.AreaCode = "1";
    if (!csv) {
        r.settings.V1Reports = "1";
        r.settings.rptTC = "002001118";
        r.settings.rptTHC = "180003000";
        r.settings.rptTDC = "254254170";
        r.settings.rptTBC = "162196091";
    }
    r.user = "Bench";
    r.costCompute = [csv] { return csv ? QStringLiteral("1") : QStringLiteral("0"); };
    return r;
}

// Site 1 "Bench" when the site table is empty; true when it was added.
inline bool addSiteIfNone()
{
    SiteTable sites(DbConnection);
    if (!sites.readAll().value_or(QList<SiteRow>{}).isEmpty())
        return false;
    SiteRow site;
    site.ID = 1;
    site.Name = "Bench";
    site.Area = "0113";
    site.VM = "2999";
    return sites.insert(site);
}

} // namespace PresetCalls

} // namespace Reports
