#include "reports/backup/RestoreParser.h"

#include <QRegularExpression>

namespace Backup {

namespace {

// A quoted value may go on over this many lines; a statement still open
// after them is read line by line.
constexpr int MaxStatementLines = 1000;

const QString LineBreak = QStringLiteral("\r\n");

struct RouteRow {
    const char* start;   // the first 18 characters
    Route route;
};

const RouteRow Routes[] = {
    {"INSERT INTO tbluse", Route::SystemOptions},
    {"INSERT INTO tblsit", Route::SystemOptions},
    {"INSERT INTO tblext", Route::SystemOptions},
    {"INSERT INTO tblraw", Route::RawData},
    {"INSERT INTO tblpho", Route::ProcessedCallData},
};

constexpr int RouteLength = 18;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

qsizetype skipBlanks(const QString& text, qsizetype pos)
{
    while (pos < text.size() && isBlank(text.at(pos)))
        ++pos;
    return pos;
}

// The table whose head the line begins with, among those of its route.
const Table* headTable(const QString& line, Route lineRoute)
{
    for (const Table& table : tables()) {
        if (route(table.head()) == lineRoute && line.startsWith(table.head()))
            return &table;
    }
    return nullptr;
}

QString countReason(qsizetype values, const Table& table)
{
    return QStringLiteral("%1 values for the %2 columns of %3").arg(values).arg(table.columns.size()).arg(table.name);
}

bool isWholeNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,18}$"));
    return number.match(text).hasMatch();
}

} // namespace

Route route(const QString& line)
{
    const QStringView start = QStringView(line).left(RouteLength);
    if (start.size() < RouteLength)
        return Route::None;
    for (const RouteRow& row : Routes) {
        if (start == QLatin1String(row.start))
            return row.route;
    }
    return Route::None;
}

bool isChosen(Route route, const Groups& groups)
{
    switch (route) {
    case Route::SystemOptions: return groups.systemOptions;
    case Route::RawData: return groups.rawData;
    case Route::ProcessedCallData: return groups.callData;
    case Route::None: break;
    }
    return false;
}

StrictParse parseStrict(const QString& text, const Table& table, QStringList* values, QString* why)
{
    values->clear();
    const auto refuse = [why](const QString& reason) {
        *why = reason;
        return StrictParse::Refused;
    };
    if (!text.startsWith(table.head()))
        return refuse(QStringLiteral("not a statement the backup writes"));
    qsizetype pos = table.head().size();
    for (;;) {
        if (pos >= text.size() || text.at(pos) != QLatin1Char('\''))
            return refuse(QStringLiteral("a value is not enclosed in apostrophes"));
        ++pos;
        QString value;
        for (;;) {
            if (pos >= text.size())
                return StrictParse::Open;
            const QChar c = text.at(pos++);
            if (c != QLatin1Char('\'')) {
                value.append(c);
                continue;
            }
            if (pos < text.size() && text.at(pos) == QLatin1Char('\'')) {
                value.append(c);
                ++pos;
                continue;
            }
            break;
        }
        values->append(value);
        pos = skipBlanks(text, pos);
        if (pos >= text.size())
            return refuse(QStringLiteral("the statement does not end with \")\""));
        if (text.at(pos) == QLatin1Char(',')) {
            pos = skipBlanks(text, pos + 1);
            continue;
        }
        if (text.at(pos) != QLatin1Char(')'))
            return refuse(QStringLiteral("text between the values"));
        pos = skipBlanks(text, pos + 1);
        if (pos != text.size())
            return refuse(QStringLiteral("text after the statement's \")\""));
        break;
    }
    if (values->size() != table.columns.size())
        return refuse(countReason(values->size(), table));
    return StrictParse::Complete;
}

bool parseLegacy(const QString& line, const Table& table, QStringList* values)
{
    static const QRegularExpression separator(QStringLiteral("'[ \\t]*,[ \\t]*'"));
    values->clear();
    qsizetype end = line.size();
    while (end > 0 && isBlank(line.at(end - 1)))
        --end;
    const qsizetype start = table.head().size() + 1;   // past "('"
    if (!line.startsWith(table.head()) || start + 2 > end || line.at(start - 1) != QLatin1Char('\'')
        || QStringView(line).mid(end - 2, 2) != QLatin1String("')"))
        return false;
    *values = line.mid(start, end - 2 - start).split(separator);
    if (values->size() == table.columns.size())
        return true;
    values->clear();
    return false;
}

bool bindValues(const Statement& statement, QVariantList* binds, QString* why)
{
    binds->clear();
    const Table& table = *statement.table;
    for (int i = 0; i < table.columns.size(); ++i) {
        const QString& value = statement.values.at(i);
        if (!table.isNumeric(table.columns.at(i))) {
            // An empty value is an empty text, never a NULL.
            binds->append(value.isNull() ? QStringLiteral("") : value);
            continue;
        }
        const QString number = value.trimmed();
        if (number.isEmpty()) {
            binds->append(QVariant(QMetaType::fromType<qlonglong>()));
            continue;
        }
        if (!isWholeNumber(number)) {
            *why = QStringLiteral("%1 is not a whole number ('%2')").arg(table.columns.at(i), value.left(40));
            return false;
        }
        binds->append(number.toLongLong());
    }
    return true;
}

RestoreReader::RestoreReader(const Groups& groups) : m_groups(groups) {}

QList<ReadOutcome> RestoreReader::feed(const QString& line)
{
    QList<ReadOutcome> out;
    if (!m_pending.isEmpty() && !line.contains(QLatin1Char('\''))) {
        // An open value stays open through a line without an apostrophe.
        m_pending.append(line);
        if (m_pending.size() < MaxStatementLines)
            return out;
    } else {
        m_pending.append(line);
    }
    settle(&out, false);
    return out;
}

QList<ReadOutcome> RestoreReader::finish()
{
    QList<ReadOutcome> out;
    settle(&out, true);
    return out;
}

void RestoreReader::settle(QList<ReadOutcome>* out, bool atEnd)
{
    while (!m_pending.isEmpty()) {
        const QString first = m_pending.first();
        const Route lineRoute = route(first);
        const bool chosen = isChosen(lineRoute, m_groups);
        const auto take = [&](ReadOutcome::Kind kind, Statement statement, const QString& reason, int lines) {
            out->append({chosen ? kind : ReadOutcome::Kind::Skipped, std::move(statement), m_firstLine, reason});
            m_pending.remove(0, lines);
            m_firstLine += lines;
        };
        if (lineRoute == Route::None) {
            out->append({ReadOutcome::Kind::Skipped, {}, m_firstLine, {}});
            m_pending.removeFirst();
            ++m_firstLine;
            continue;
        }
        const Table* table = headTable(first, lineRoute);
        if (!table) {
            take(ReadOutcome::Kind::Refused, {}, QStringLiteral("not a statement the backup writes"), 1);
            continue;
        }
        QStringList values;
        QString why;
        const StrictParse parse
            = parseStrict(m_pending.size() == 1 ? first : m_pending.join(LineBreak), *table, &values, &why);
        if (parse == StrictParse::Complete) {
            take(ReadOutcome::Kind::Statement, {table, values}, {}, int(m_pending.size()));
            continue;
        }
        if (parse == StrictParse::Open) {
            // A line of an older file whose unbalanced apostrophes leave a
            // value open ends before the next statement begins.
            const bool nextIsStatement = m_pending.size() > 1 && route(m_pending.last()) != Route::None;
            const bool mayWait = !atEnd && m_pending.size() < MaxStatementLines;
            if (mayWait && !(nextIsStatement && parseLegacy(first, *table, &values)))
                return;
            why = QStringLiteral("a quoted value is not closed");
        }
        // Not strict: the first line on its own, in the older form.
        if (parseLegacy(first, *table, &values))
            take(ReadOutcome::Kind::Statement, {table, values}, {}, 1);
        else
            take(ReadOutcome::Kind::Refused, {}, why, 1);
    }
}

} // namespace Backup
