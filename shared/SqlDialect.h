#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What differs between the three database servers in the SQL the suite
// writes: quoting of names and of text values, and a few statement forms.
class SqlDialect {
public:
    enum class Server {
        MySql,
        SqlServer,
        PostgreSql
    };

    explicit SqlDialect(Server server);

    // The DBType codes, read and written here only: "1" MySQL/MariaDB,
    // "2" SQL Server, "3" PostgreSQL; nothing for any other text.
    static std::optional<SqlDialect> forType(const QString& dbType);
    QString dbType() const;

    Server server() const { return m_server; }

    // A table or column name as a statement writes it. MySQL backticks and
    // SQL Server brackets always; PostgreSQL folds bare names to lower case,
    // so only names that cannot stand bare are double-quoted there.
    QString name(const QString& identifier) const;

    // True when a name must be quoted on PostgreSQL (reserved words such as
    // "User", names led by a digit such as "3PTDatabase", other characters).
    static bool mustQuoteOnPostgreSql(const QString& identifier);

    // The character that encloses text values (`SqlQuote`): the apostrophe on
    // SQL Server and PostgreSQL, the double quote on MySQL.
    QString valueQuote() const;

    // A text value written out as a literal: enclosed in the value quote, the
    // quote doubled inside it, and on MySQL the backslash escaped. For text
    // forms that are written out (backup lines, a login's password);
    // statements bind their values.
    QString literal(const QString& text) const;
    // The same enclosed in another quote character (backup lines always use
    // the apostrophe).
    QString literal(const QString& text, QChar quote) const;

    // "SELECT TOP n rest" on SQL Server, "SELECT rest LIMIT n" elsewhere;
    // rest is everything after the word SELECT.
    QString selectFirst(int rows, const QString& rest) const;

    // "SELECT columns FROM table rest" that locks the rows it reads against
    // every other writer until the transaction ends, and reads their latest
    // committed values: FOR UPDATE, or SQL Server's table hints.
    QString selectForUpdate(const QString& columns, const QString& table, const QString& rest) const;

    // The statement that locks a table against every other writer until
    // the transaction ends, for a save that rewrites the whole table: a
    // second save waits at its own lock and then replaces the first one's
    // rows whole. Nothing on MySQL/MariaDB, where the rewrite's DELETE
    // without a WHERE already locks every row and the gaps between them
    // (InnoDB), so the second save's DELETE waits in the same way.
    std::optional<QString> lockTableForRewrite(const QString& table) const;

    // Whether an ordering (what follows ORDER BY) names a column by its
    // place in the select list ("5 DESC, 3"): an item of it, outside
    // brackets and quotes, that is a whole number, alone or with its
    // direction. Every server reads such an item so.
    static bool ordersByPlace(QStringView ordering);

    // How the server lists its sessions: the table, the server's name for a
    // session as one text, and the condition that picks the asking session.
    // MySQL numbers sessions and never reuses a number while it runs;
    // PostgreSQL and SQL Server reuse theirs, so the time the session began
    // goes with the number there.
    struct SessionList {
        QString table;
        QString name;
        QString own;
    };
    SessionList sessionList() const;

    // The statement that ends the session of a number, on the servers that
    // end one by its number (MySQL, SQL Server).
    QString endSession(qint64 number) const;

private:
    Server m_server;
};
