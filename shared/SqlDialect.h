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

    // What a save that looks at a table and then adds to it (LockedSave)
    // runs to wait for the table's save lock, waiting at most seconds:
    // - before its transaction, MySQL/MariaDB take the named lock of the
    //   table's saves (they have no table lock for it): one row, 1 once the
    //   lock is held, 0 when the wait ran out; nothing elsewhere;
    std::optional<QString> takeSaveLock(const QString& lockName, int seconds) const;
    // - in its transaction, before lockTableForRewrite(), the limit on the
    //   wait for locks (PostgreSQL's for the transaction, SQL Server's for
    //   the session); nothing on MySQL/MariaDB;
    std::optional<QString> limitLockWait(int seconds) const;
    // - after that lock, SQL Server's limit taken off again; nothing elsewhere.
    std::optional<QString> endLockWaitLimit() const;
    // Whether a failed statement's error (its SQLSTATE and the driver's own
    // number) says that the wait for a lock ran out at that limit.
    bool lockWaitRanOut(const QString& state, const QString& nativeCode) const;

    // The statement that makes a transaction just begun a repeatable read,
    // read-only where the server has such transactions (not SQL Server):
    // what a report or backup reads in it is one snapshot of the data.
    QString repeatableReadOnly() const;

    // A select of one row for a table (bound as its one value, the name as
    // created): the server's estimate of its rows, as its statistics or
    // its own count have it (negative when never counted), and 1 when this
    // login may analyse it itself, else 0 (on PostgreSQL only the table's
    // owner may).
    QString tableStatistics() const;

    // The statement that brings the server's statistics of a table up to
    // date: ANALYZE, ANALYZE TABLE, UPDATE STATISTICS. A PostgreSQL login
    // that does not own the table calls the setup's function for it
    // (AnalyseFunction), which analyses as the owner.
    QString analyseTable(const QString& table, bool ownsTable) const;
    static inline const QString AnalyseFunction = QStringLiteral("orvane_analyze");

    // Whether an ordering (what follows ORDER BY) names a column by its
    // place in the select list ("5 DESC, 3"): an item of it, outside
    // brackets and quotes, that is a whole number, alone or with its
    // direction. Every server reads such an item so.
    static bool ordersByPlace(QStringView ordering);

    // Forms of the reports', the monitor's, the restore's and the upgrade's
    // statements:

    // An expression whose text compares and orders byte by byte, whatever
    // the column's collation: COLLATE with the server's binary collation.
    QString binaryText(const QString& expression) const;

    // An expression that orders a d/m/yyyy text (as tblphonedata's Date)
    // by its date: the parts padded year first, or SQL Server's conversion.
    QString dayMonthYearOrder(const QString& expression) const;

    // Rows of bound placeholders one INSERT ... VALUES may carry, for rows of
    // this many values: SQL Server takes at most 2100 bound values and 1000
    // rows a statement; MySQL's driver slows down past a few thousand.
    int rowsPerValuesInsert(int valuesPerRow) const;

    // The statement that lets an INSERT give a generated key column its
    // values: SQL Server's IDENTITY_INSERT; nothing elsewhere.
    std::optional<QString> allowKeyValues(const QString& table) const;
    // The statement after such inserts, so the keys of rows added later
    // follow the largest given one: PostgreSQL's sequence moved past it, SQL
    // Server's IDENTITY_INSERT switched off; nothing on MySQL, whose
    // AUTO_INCREMENT follows by itself.
    std::optional<QString> keysAfterGivenValues(const QString& table, const QString& key) const;

    // The statement that gives a column a new type.
    QString alterColumnType(const QString& table, const QString& column, const QString& type) const;

    // A run lock: a lock named across the server, held by a session until it
    // releases it or ends. take answers one row, 1 when the lock was taken
    // and 0 when another session holds it; held answers 1 or 0 likewise.
    // PostgreSQL's advisory locks are numbered by a hash of the name.
    QString takeNamedLock(const QString& name) const;
    QString releaseNamedLock(const QString& name) const;
    QString namedLockHeld(const QString& name) const;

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

    // Whether sql is prepared in an exchange of its own (SQLPrepare, then
    // SQLExecute) rather than handed to the driver to run at once: on
    // MySQL/MariaDB a statement that carries bound values or answers with
    // rows (SELECT, WITH, ANALYZE). MariaDB's driver runs such a statement,
    // handed to it at once, as a prepare and an execution sent together, and
    // a connection that ends in the prepare's part of that answer crashes
    // the program; prepared on its own, the same end is an error. The other
    // statements (COMMIT, SET, changes written out) go as plain text, which
    // takes every statement the server cannot prepare. Elsewhere false.
    bool preparesApart(QStringView sql, bool carriesValues) const;

private:
    Server m_server;
};
