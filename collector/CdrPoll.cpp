#include "collector/CdrPoll.h"

#include "collector/CdrKeptRows.h"
#include "collector/RawStore.h"
#include "collector/SiteLink.h"
#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/ExternalCdrSystems.h"
#include "shared/Recordset.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace Collector {

namespace CdrPoll {

namespace {

const QString ConnectionName = QStringLiteral("CollectorCdr");

struct Column {
    const char* name;
    int width;
};

// The Asterisk line: each value padded to its width, then a blank.
constexpr Column AsteriskColumns[] = {
    {"calldate", 22},
    {"duration", 8},
    {"src", 30},
    {"dst", 30},
    {"accountcode", 20},
    {"dcontext", 30},
    {"clid", 80},
    {"billsec", 22},
};

QString text(const ColumnText& column, const char* name)
{
    return column(QLatin1String(name)).value_or(QString());
}

QString asteriskLine(const ColumnText& column)
{
    QString out(QLatin1Char(' '));
    for (const Column& c : AsteriskColumns)
        out += text(column, c.name).leftJustified(c.width, QLatin1Char(' ')) + QLatin1Char(' ');
    return out;
}

QString freePbxLine(const ColumnText& column)
{
    QString duration = text(column, "duration");
    if (duration.size() < 3)
        duration.prepend(QLatin1String("00:00:"));
    const QString src = text(column, "src");
    return QLatin1Char(' ') + text(column, "start") + duration + src + text(column, "000") + src
        + text(column, "dst");
}

using LineOf = QString (*)(const ColumnText& column);

// The line builder of a system's layout; none for None. The switch names
// every system and has no default, so a system added without its layout
// does not compile (-Werror=switch).
LineOf lineOf(ExternalCdrSystem system)
{
    switch (system) {
    case ExternalCdrSystem::None:
        return nullptr;
    case ExternalCdrSystem::Asterisk:
        return asteriskLine;
    case ExternalCdrSystem::FreePbx:
        return freePbxLine;
    }
    return nullptr;
}

LineOf lineOf(const QString& layout)
{
    const std::optional<ExternalCdrSystem> system = ExternalCdrSystems::byCode(layout);
    return system ? lineOf(*system) : nullptr;
}

// A column name as MySQL quotes it.
QString quotedName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// The name under which the server's own text of column i is read.
QString keyName(int i)
{
    return QStringLiteral("orvane_key_%1").arg(i);
}

// Every column, and beside it the column's value as the server holds it, in
// bytes: a DATETIME(6) with its microseconds, a zero date as written, so a
// row is matched by what the server compares, not by what reads back.
QString selectStatement(const QStringList& columns)
{
    QStringList keys;
    for (int i = 0; i < columns.size(); ++i)
        keys << QLatin1String("CAST(") + quotedName(columns[i]) + QLatin1String(" AS BINARY) AS ") + keyName(i);
    return QLatin1String("SELECT cdr.*, ") + keys.join(QLatin1String(", ")) + QLatin1String(" FROM cdr");
}

// Deletes one row equal to the row read in every column; NULL matches NULL.
QString deleteStatement(const QStringList& columns)
{
    QStringList tests;
    for (const QString& c : columns)
        tests << QLatin1String("CAST(") + quotedName(c) + QLatin1String(" AS BINARY) <=> ?");
    return QLatin1String("DELETE FROM cdr WHERE ") + tests.join(QLatin1String(" AND ")) + QLatin1String(" LIMIT 1");
}

QByteArray fingerprint(const QVariantList& keys)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QVariant& key : keys) {
        const QByteArray bytes = key.toByteArray();
        hash.addData(key.isNull() ? QByteArray("N") : QByteArray("V") + QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    }
    return hash.result();
}

} // namespace

bool hasLayout(const QString& layout)
{
    return lineOf(layout) != nullptr;
}

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        return Ansi::shortDate(t.date()) + QLatin1Char(' ') + Ansi::timeText(t.time());
    }
    case QMetaType::QDate:
        return Ansi::shortDate(value.toDate());
    case QMetaType::QTime:
        return Ansi::timeText(value.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

QString line(const QString& layout, const ColumnText& column)
{
    const LineOf lineOfLayout = lineOf(layout);
    return lineOfLayout ? lineOfLayout(column) : QString();
}

Result poll(const SiteLink& site, RawStore& store, CdrKeptRows& kept)
{
    Result result;
    const LineOf lineOfLayout = lineOf(site.PTDatabase);
    if (!lineOfLayout)
        return result;
    // The switch's call records are in a MySQL database at its address.
    DatabaseSettings cdr;
    cdr.setServer(DatabaseSettings::Server::MySql);
    cdr.host = site.SwitchIP;
    cdr.user = site.PTUser;
    cdr.password = site.PTPass;
    // A switch database that stops answering must not hold up the collector.
    cdr.timeouts = DatabaseSettings::Timeouts{RawStore::kConnectTimeoutS, RawStore::kReadWriteTimeoutS};
    QString error;
    if (!Database::openConnection(cdr, site.PTName, ConnectionString::StandardOption, ConnectionName, &error)) {
        result.error = QStringLiteral("the call-record database does not open: ") + error;
        Database::closeConnection(ConnectionName);
        return result;
    }
    {
        Recordset head(ConnectionName);
        Recordset rows(ConnectionName);
        if (!head.open(QStringLiteral("SELECT * FROM cdr LIMIT 0"))
            || !rows.open(selectStatement(head.fieldNames()))) {
            result.error = QStringLiteral("the cdr table cannot be read: ")
                + (head.lastError().isEmpty() ? rows.lastError() : head.lastError());
        } else {
            const QStringList columns = head.fieldNames();
            const QString remove = deleteStatement(columns);
            const ColumnText column = [&rows](const QString& name) -> std::optional<QString> {
                if (!rows.hasField(name))
                    return std::nullopt;
                return valueText(rows.value(name));
            };
            const QString source = site.SiteID + QLatin1Char('\n') + site.SwitchIP + QLatin1Char('\n') + site.PTName;
            QSet<QByteArray> seen; // the marked rows still in cdr
            Recordset statement(ConnectionName);
            for (; !rows.eof(); rows.moveNext()) {
                QVariantList keys;
                for (int i = 0; i < columns.size(); ++i)
                    keys << rows.value(keyName(i));
                const QByteArray print = fingerprint(keys);
                if (kept.contains(source, print)) {
                    seen.insert(print);
                    continue;
                }
                if (!store.storeNow({site.SiteID, lineOfLayout(column), Clock::nowUtc()}, &error)) {
                    result.error = QStringLiteral("a call record cannot be stored, it stays in cdr: ") + error;
                    break;
                }
                ++result.copied;
                if (!statement.execute(remove, keys) || statement.rowsAffected() != 1) {
                    // Stored, but still in cdr: never copied again, by this
                    // collector nor after its next start.
                    seen.insert(print);
                    result.error = QStringLiteral("a stored call record cannot be deleted from cdr, it is not copied again: ")
                        + (statement.lastError().isEmpty() ? QStringLiteral("no row matched") : statement.lastError());
                    if (!kept.add(source, print))
                        result.error += QStringLiteral("; its mark is kept only until the collector stops: ") + kept.error();
                    if (!statement.lastError().isEmpty())
                        break;
                }
            }
            // A whole pass: the marks of rows gone from cdr are not needed.
            if (rows.eof() && !kept.keepOnly(source, seen) && result.ok())
                result.error = kept.error();
        }
    }
    Database::closeConnection(ConnectionName);
    return result;
}

} // namespace CdrPoll

} // namespace Collector
