/*
 * Turns backup lines into statements to bind, never running a line as SQL. route() picks a group
 * from a line's first 18 characters. RestoreReader holds the lines of a statement whose quoted
 * value is still open in m_pending, and StrictParser reads each new line on from where the last
 * one stopped. settle() then emits the statement, keeps waiting, or falls back to reading the
 * first line alone in the older form and feeds the rest again. put() numbers each outcome from
 * m_firstLine and turns outcomes of unchosen groups into Skipped; bindValues() turns a statement's
 * texts into bind values.
 */
#include "reports/backup/RestoreParser.h"

#include <QRegularExpression>

namespace Reports {

namespace Backup {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

struct RouteRow {
    // Compared whole against the first RouteLength characters of a line, so each entry is exactly
    // 18 characters long.
    const char* start; // the first 18 characters
    Route route;
};

// Several tables share a route, so headTable() picks the exact table among those of the line's
// route.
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
        // The first table of the route whose head begins the line is used. A routed line that
        // matches no head gets nullptr, and start() refuses it.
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
    // At most 18 digits, so toLongLong() cannot overflow: 999999999999999999 is below 2^63.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,18}$"));
    return number.match(text).hasMatch();
}

} // namespace

Route route(const QString& line)
{
    // There is no trimming or case folding, so a line shorter than 18 characters, one with a
    // leading blank, or one in lower case routes to None.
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

StrictParser::State StrictParser::refuse(const QString& why)
{
    m_why = why;
    m_state = State::Refused;
    return m_state;
}

// Clears the values and the reason left by the previous statement. The first value's apostrophe
// must come right after the table's head.
StrictParser::State StrictParser::begin(const Table& table, const QString& line)
{
    m_table = &table;
    m_values.clear();
    m_value.clear();
    m_why.clear();
    if (!line.startsWith(table.head()))
        return refuse(QStringLiteral("not a statement the backup writes"));
    return read(line, table.head().size(), false);
}

// A parse that is Complete or Refused is left as it is. The CR LF that the line reading removed
// goes back into the open value, so a value spread over lines keeps its line breaks.
StrictParser::State StrictParser::resume(const QString& line)
{
    if (m_state != State::Open)
        return m_state;
    m_value += LineBreak;
    return read(line, 0, true);
}

// inValue means the text starts inside a value left open by the previous line, so no opening
// apostrophe is looked for. Example: ('a''b', 'c') gives the values a'b and c, then ")" and blanks
// at most.
StrictParser::State StrictParser::read(const QString& text, qsizetype pos, bool inValue)
{
    const QChar apostrophe(QLatin1Char('\''));
    for (;;) {
        if (!inValue) {
            if (pos >= text.size() || text.at(pos) != apostrophe)
                return refuse(QStringLiteral("a value is not enclosed in apostrophes"));
            ++pos;
            m_value.clear();
        }
        // The value's text up to its closing apostrophe; '' is one apostrophe.
        for (;;) {
            // With no apostrophe left on the line, the value stays open and the parser returns
            // Open to wait for resume(). A doubled apostrophe adds one apostrophe, and a lone one
            // closes the value.
            const qsizetype quote = text.indexOf(apostrophe, pos);
            if (quote < 0) {
                m_value += QStringView(text).mid(pos);
                m_state = State::Open;
                return m_state;
            }
            m_value += QStringView(text).mid(pos, quote - pos);
            pos = quote + 1;
            if (pos < text.size() && text.at(pos) == apostrophe) {
                m_value += apostrophe;
                ++pos;
                continue;
            }
            break;
        }
        inValue = false;
        m_values.append(m_value);
        m_value.clear();
        // Only a quote carries over to the next line: a line that ends after a closed value is
        // refused, not left open.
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
    // The count is checked only after ")", so both too few and too many values are refused, e.g.
    // "3 values for the 4 columns of …".
    if (m_values.size() != m_table->columns.size())
        return refuse(countReason(m_values.size(), *m_table));
    m_state = State::Complete;
    return m_state;
}

bool parseLegacy(const QString& line, const Table& table, QStringList* values)
{
    // A value that itself holds apostrophe, comma, apostrophe yields an extra piece, which the
    // column-count check below then rejects.
    static const QRegularExpression separator(QStringLiteral("'[ \\t]*,[ \\t]*'"));
    values->clear();
    qsizetype end = line.size();
    while (end > 0 && isBlank(line.at(end - 1)))
        --end;
    // The apostrophe must sit right after the head, and trailing blanks are cut before the check
    // for "')"; start + 2 > end rejects a line too short to hold both.
    const qsizetype start = table.head().size() + 1; // past "('"
    if (!line.startsWith(table.head()) || start + 2 > end || line.at(start - 1) != QLatin1Char('\'')
        || QStringView(line).mid(end - 2, 2) != QLatin1String("')"))
        return false;
    *values = line.mid(start, end - 2 - start).split(separator);
    if (values->size() == table.columns.size())
        return true;
    // Empty values on a mismatch, which is how settle() tells that the older form did not fit.
    values->clear();
    return false;
}

bool bindValues(const Statement& statement, QVariantList* binds, QString* why)
{
    binds->clear();
    const Table& table = *statement.table;
    for (int i = 0; i < table.columns.size(); ++i) {
        const QString& value = statement.values.at(i);
        // Text columns bind exactly as read, blanks included; only integer columns are trimmed and
        // checked.
        if (!table.isNumeric(table.columns.at(i))) {
            // An empty value is an empty text, never a NULL.
            binds->append(value.isNull() ? QStringLiteral("") : value);
            continue;
        }
        // Blanks around a number are allowed. An integer column holding nothing but blanks binds a
        // null of type qlonglong.
        const QString number = value.trimmed();
        if (number.isEmpty()) {
            binds->append(QVariant(QMetaType::fromType<qlonglong>()));
            continue;
        }
        // The reason quotes at most 40 characters of the value as read, and the whole statement
        // fails with it.
        if (!isWholeNumber(number)) {
            *why = QStringLiteral("%1 is not a whole number ('%2')").arg(table.columns.at(i), value.left(40));
            return false;
        }
        binds->append(number.toLongLong());
    }
    return true;
}

RestoreReader::RestoreReader(const Groups& groups)
    : m_groups(groups) { }

// A line can give no outcome (a statement still open), one outcome, or several (a fallback feeding
// held lines again).
QList<ReadOutcome> RestoreReader::feed(const QString& line)
{
    QList<ReadOutcome> out;
    take(line, &out);
    return out;
}

QList<ReadOutcome> RestoreReader::feedTooLong(const QString& start)
{
    QList<ReadOutcome> out;
    // A statement left open is settled first, as at the end of the file, so its lines are numbered
    // before this one.
    closeOpen(&out);
    const Route lineRoute = route(start);
    const QString why = QStringLiteral("the line is longer than any row a backup holds (%1 MiB)")
                            .arg(MaxLineBytes / (1024 * 1024));
    // The long line counts as one line. A line that routes nowhere is only skipped, and put() also
    // turns a refusal in an unchosen group into Skipped.
    put(&out, lineRoute == Route::None ? ReadOutcome::Kind::Skipped : ReadOutcome::Kind::Refused, {}, why,
        lineRoute, 1);
    return out;
}

QList<ReadOutcome> RestoreReader::finish()
{
    QList<ReadOutcome> out;
    closeOpen(&out);
    return out;
}

void RestoreReader::closeOpen(QList<ReadOutcome>* out)
{
    // Settling can feed held lines that open a new statement, so it is repeated until nothing is
    // pending.
    while (!m_pending.isEmpty())
        settle(out, true);
}

void RestoreReader::put(QList<ReadOutcome>* out, ReadOutcome::Kind kind, Statement statement, const QString& reason,
                        Route lineRoute, qsizetype lines)
{
    const bool chosen = isChosen(lineRoute, m_groups);
    out->append({chosen ? kind : ReadOutcome::Kind::Skipped, std::move(statement), m_firstLine, reason, lineRoute});
    m_firstLine += lines;
}

void RestoreReader::take(const QString& line, QList<ReadOutcome>* out)
{
    // A following line adds its length plus the two characters of CR LF to m_pendingChars,
    // matching the line break that resume() puts into the value.
    if (m_pending.isEmpty()) {
        start(line, out);
        return;
    }
    m_pending.append(line);
    m_pendingChars += line.size() + LineBreak.size();
    m_parser.resume(line);
    settle(out, false);
}

void RestoreReader::start(const QString& line, QList<ReadOutcome>* out)
{
    const Route lineRoute = route(line);
    if (lineRoute == Route::None) {
        // Blank lines and lines of no known statement are skipped without any parsing.
        put(out, ReadOutcome::Kind::Skipped, {}, {}, lineRoute, 1);
        return;
    }
    const Table* table = headTable(line, lineRoute);
    if (!table) {
        put(out, ReadOutcome::Kind::Refused, {}, QStringLiteral("not a statement the backup writes"), lineRoute, 1);
        return;
    }
    m_table = table;
    m_route = lineRoute;
    // Every raw line is kept so that a fallback can feed the lines after the first again. The
    // legacy parse below runs only when the strict one leaves a value open.
    m_pending = {line};
    m_pendingChars = line.size();
    // Whether the first line stands on its own in the older form, worked out
    // once for all the lines an open value may take.
    m_firstIsLegacy = m_parser.begin(*table, line) == StrictParser::State::Open
        && parseLegacy(line, *table, &m_legacyValues);
    settle(out, false);
}

void RestoreReader::settle(QList<ReadOutcome>* out, bool atEnd)
{
    // Copied because m_pending is cleared before the first line is parsed in the older form.
    const QString first = m_pending.first();
    QString why = m_parser.why();
    QStringList values;
    switch (m_parser.state()) {
    case StrictParser::State::Complete: {
        const qsizetype lines = m_pending.size();
        m_pending.clear();
        m_pendingChars = 0;
        put(out, ReadOutcome::Kind::Statement, {m_table, m_parser.values()}, {}, m_route, lines);
        return;
    }
    case StrictParser::State::Open: {
        // A line of an older file whose unbalanced apostrophes leave a value
        // open ends before the next statement begins.
        const bool nextIsStatement = m_pending.size() > 1 && route(m_pending.last()) != Route::None;
        const bool mayWait = !atEnd && m_pending.size() < MaxStatementLines && m_pendingChars <= MaxStatementChars;
        if (mayWait && !(nextIsStatement && m_firstIsLegacy))
            return;
        why = QStringLiteral("a quoted value is not closed");
        break;
    }
    case StrictParser::State::Refused:
        break;
    }
    // Not strict: the first line on its own, in the older form; the lines
    // after it are read again from the start of the next.
    const QStringList rest = m_pending.mid(1);
    m_pending.clear();
    m_pendingChars = 0;
    // For an Open parse the legacy values came from start(). For a Refused one they are tried now,
    // so a line refused as strict can still become a statement.
    if (m_parser.state() == StrictParser::State::Open ? m_firstIsLegacy : parseLegacy(first, *m_table, &m_legacyValues))
        values = m_legacyValues;
    if (!values.isEmpty())
        put(out, ReadOutcome::Kind::Statement, {m_table, values}, {}, m_route, 1);
    else
        put(out, ReadOutcome::Kind::Refused, {}, why, m_route, 1);
    // Each held line goes back through take(), so one that begins a statement opens a new one and
    // the rest are read afresh.
    for (const QString& line : rest)
        take(line, out);
}

} // namespace Backup

} // namespace Reports
