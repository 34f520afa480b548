#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One statement on a named connection: prepared once, then run with values
// bound to its '?' placeholders in order, as often as needed. Values go in
// the way each server stores them unchanged (see bind()), and a failure
// leaves a one-line error text and the driver's error number. Each call
// that reaches the server takes the connection's turn (ConnectionTurn).
//
//   PreparedStatement insert(connection);
//   if (!insert.prepare("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)")
//       || !insert.execute({data, site}))
//       report(insert.lastError());
class PreparedStatement {
public:
    explicit PreparedStatement(const QString& connectionName);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Prepares sql; false with lastError() set when the connection is not
    // open or the server refuses it.
    bool prepare(const QString& sql);
    bool isPrepared() const { return m_prepared; }
    // Binds values to the placeholders in order and runs the prepared statement.
    bool execute(const QVariantList& values);

    // Runs sql once: prepared with the values bound, or without values as
    // it stands, unless the server's statements of its kind are prepared
    // apart (SqlDialect::preparesApart).
    bool run(const QString& sql, const QVariantList& values = {});

    // The query after a run, for reading its rows.
    QSqlQuery& query() { return m_query; }
    int rowsAffected() const { return m_query.numRowsAffected(); }
    // After reading a result, or part of it: true, with lastError() set,
    // when the result did not come whole, so what was read is not all there
    // is: the connection's answer limit gave it up (the limit's sentence), a
    // column of the result could not be described (the driver reports such a
    // result as read, with the column nameless), or a fetch failed
    // (query().next() gave false with an error). False when the rows read so
    // far, or to their end, are the result's.
    bool readFailed();
    // The next row of a result that must have one (a count): false, with
    // lastError() set, when the read failed (readFailed()) or the result
    // has no further row.
    bool nextRow();
    // The failure of a read that must return a row and returned none.
    static QString noRowText();

    QString lastError() const { return m_error; }
    // The driver's own number of the last failure; empty when it gave none.
    QString lastErrorCode() const { return m_errorCode; }
    // The SQLSTATE of the last failure (odbcStatementState); empty when the
    // driver gave none.
    QString lastErrorState() const { return m_errorState; }

private:
    // A value as the connection's server takes it. An unset value binds as a
    // text NULL. On MySQL/MariaDB a text goes as its UTF-8 bytes: the Qt ODBC
    // driver counts the terminating NUL into the length of a bound text, and
    // MariaDB would store that NUL as a character of the value.
    static QVariant bindable(const QVariant& value, bool mySql);

    bool open();
    // When the connection's limit gave the call up: the limit's sentence
    // about what (the read, the statement) as the error, and true.
    bool givenUp(const QString& what);
    bool failed();
    bool undescribed();

    QString m_connection;
    QSqlQuery m_query;
    bool m_mySql = false;
    bool m_prepared = false;
    QString m_error;
    QString m_errorCode;
    QString m_errorState;
};
