/*
 * Turns a preset definition and the window's boxes into a parameterised SELECT over tblphonedata.
 * WhereClause splits the definition's Where tail into condition, GROUP BY and ORDER BY with a
 * quote-aware scan. build picks at most one filter, binds its values in the order of their marks,
 * adds the tail's parts and derives a count statement. usesGroup repeats build's choice so group
 * members are read before build runs.
 */
#include "reports/reports/PresetQuery.h"

#include <QChar>

namespace Reports {

namespace {

bool isAll(const QString& text)
{
    return text.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Where keyword (two words, e.g. "ORDER BY") first stands outside quotes
// as words of their own; -1 when it does not.
qsizetype findClause(const QString& text, const QString& first, qsizetype from = 0)
{
    // Holds the opening quote while inside a quoted text, and the same character closes it; a
    // doubled '' simply closes and reopens.
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            continue;
        }
        // The keyword must start a word, so "REORDER BY" is not matched at ORDER.
        if (i > 0 && isWordChar(text.at(i - 1)))
            continue;
        if (text.mid(i, first.size()).compare(first, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype j = i + first.size();
        // At least one space must follow the first word, then BY as a word of its own: "ORDER BY"
        // and "ORDER   BY" match, "ORDERBY" and "ORDER BYX" do not.
        if (j >= text.size() || !text.at(j).isSpace())
            continue;
        while (j < text.size() && text.at(j).isSpace())
            ++j;
        if (text.mid(j, 2).compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0
            && (j + 2 >= text.size() || !isWordChar(text.at(j + 2))))
            return i;
    }
    return -1;
}

bool beginsWithWord(const QString& text, const QString& word)
{
    return text.startsWith(word, Qt::CaseInsensitive)
        && (text.size() == word.size() || text.at(word.size()).isSpace());
}

} // namespace

WhereClause WhereClause::split(const QString& where, SqlDialect::Server server)
{
    QString text = where.trimmed();
    // Text values written in double quotes take the server's value quote.
    text.replace(QLatin1Char('"'), SqlDialect(server).valueQuote());
    WhereClause clause;
    if (text.isEmpty())
        return clause;
    // Only the first five letters are compared, and a tail such as ORDER BY Date is kept whole as
    // the ordering, with no condition.
    if (text.left(5).compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0) {
        clause.orderBy = text;
        return clause;
    }
    if (beginsWithWord(text, QStringLiteral("WHERE")))
        text = text.mid(5).trimmed();
    const qsizetype group = findClause(text, QStringLiteral("GROUP"));
    // ORDER BY is searched from the GROUP BY position onward. For example, "WHERE Site = 'A' GROUP
    // BY DestNum ORDER BY 2" gives condition Site = 'A', groupBy GROUP BY DestNum and orderBy
    // ORDER BY 2.
    const qsizetype order = findClause(text, QStringLiteral("ORDER"), group < 0 ? 0 : group);
    const qsizetype conditionEnd = group >= 0 ? group : order >= 0 ? order
                                                                   : text.size();
    clause.condition = text.left(conditionEnd).trimmed();
    if (group >= 0)
        clause.groupBy = text.mid(group, (order >= 0 ? order : text.size()) - group).trimmed();
    if (order >= 0)
        clause.orderBy = text.mid(order).trimmed();
    return clause;
}

QString WhereClause::orderingOf(const QString& orderBy)
{
    const qsizetype at = findClause(orderBy, QStringLiteral("ORDER"));
    if (at < 0)
        return {};
    // findClause has already matched BY after ORDER, so this search finds it, and the rest is the
    // ordering.
    qsizetype by = orderBy.indexOf(QLatin1String("BY"), at + 5, Qt::CaseInsensitive);
    return orderBy.mid(by + 2).trimmed();
}

QString PresetQuery::siteOrdering(SqlDialect::Server server)
{
    const SqlDialect dialect(server);
    return QStringLiteral("ORDER BY %1, %2, Site")
        .arg(dialect.dayMonthYearOrder(dialect.name(QStringLiteral("Date"))), dialect.name(QStringLiteral("Time")));
}

bool PresetQuery::usesGroup(const PresetDefinition& d, const FilterBoxes& boxes)
{
    // Mirrors build's chains: the group applies only when no filter tested before it in the same
    // chain is on. An ALL group adds no condition.
    if (!d.groupFilter || isAll(boxes.group))
        return false;
    if (d.where.trimmed().isEmpty())
        return !(d.extensionFilter && d.destNumTest) && !d.accountFilter && !(d.extensionFilter && d.origNumTest)
            && !d.siteFilter;
    return !d.extensionFilter && !d.siteFilter && !d.accountFilter;
}

PresetQuery PresetQuery::build(const PresetDefinition& d, const FilterBoxes& boxes, bool siteIsMitel5000,
                               SqlDialect::Server server, const QStringList& groupMembers)
{
    PresetQuery query;
    QStringList conditions;
    QString ordering;

    const QString extensionColumn = siteIsMitel5000 ? QStringLiteral("OrigNum") : QStringLiteral("Extension");
    const auto extension = [&] {
        // Binds the box twice, as typed and with one trailing space, so "201" matches stored
        // values "201" and "201 ".
        conditions.append(QStringLiteral("(%1 = ? OR %1 = ?)").arg(extensionColumn));
        query.binds << boxes.extension << boxes.extension + QLatin1Char(' ');
    };
    const auto account = [&] {
        conditions.append(QStringLiteral("Account = ?"));
        query.binds << boxes.account;
    };
    const auto site = [&] {
        // An ALL site adds no condition but orders the rows by date, time and site.
        if (isAll(boxes.site)) {
            ordering = siteOrdering(server);
        } else {
            conditions.append(QStringLiteral("Site = ?"));
            query.binds << boxes.site;
        }
    };
    const auto group = [&] {
        if (isAll(boxes.group))
            return;
        if (groupMembers.isEmpty()) {
            conditions.append(QStringLiteral("1 = 0")); // a group without members selects nothing
            return;
        }
        QStringList marks;
        for (const QString& member : groupMembers) {
            marks.append(QStringLiteral("?"));
            query.binds << member;
        }
        conditions.append(QStringLiteral("Extension IN (%1)").arg(marks.join(QLatin1String(", "))));
    };

    const WhereClause where = WhereClause::split(d.where, server);
    // Without a Where tail, the tests run in this order: extension with destNumTest, account,
    // extension against DestNum, site, group. With a tail they run extension, site, account,
    // group. Only the first match runs.
    if (d.where.trimmed().isEmpty()) {
        if (d.extensionFilter && d.destNumTest)
            extension();
        else if (d.accountFilter)
            account();
        else if (d.extensionFilter && d.origNumTest) {
            // Reached when extension filtering is on, destNumTest off and origNumTest on; the box
            // is compared with DestNum.
            conditions.append(QStringLiteral("DestNum = ?"));
            query.binds << boxes.extension;
        } else if (d.siteFilter)
            site();
        else if (d.groupFilter)
            group();
    } else {
        if (d.extensionFilter)
            extension();
        else if (d.siteFilter)
            site();
        else if (d.accountFilter)
            account();
        else if (d.groupFilter)
            group();
        if (!where.condition.isEmpty())
            conditions.append(QLatin1Char('(') + where.condition + QLatin1Char(')'));
        // The tail's own ordering replaces the site ordering that an ALL site sets.
        if (!where.orderBy.isEmpty())
            ordering = where.orderBy;
    }

    QString sql = d.countsByNumber()
        ? QStringLiteral("SELECT DestNum, COUNT(DestNum) AS NumberCount FROM tblphonedata")
        : QStringLiteral("SELECT * FROM tblphonedata");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QLatin1String(" AND "));
    if (!where.groupBy.isEmpty())
        sql += QLatin1Char(' ') + where.groupBy;
    else if (d.countsByNumber())
        sql += QStringLiteral(" GROUP BY DestNum");
    // Built before the ordering is appended, so the count keeps the conditions and grouping but
    // has no ORDER BY.
    query.countSql = QStringLiteral("SELECT COUNT(*) FROM (%1) q").arg(sql);
    if (!ordering.isEmpty())
        sql += QLatin1Char(' ') + ordering;
    query.sql = sql;
    // Rows count as grouped for the DestNumC summary or for any GROUP BY from the tail.
    query.setReading(ordering, d.countsByNumber() || !where.groupBy.isEmpty());
    query.condition = conditions.join(QLatin1String(" AND "));
    return query;
}

} // namespace Reports
