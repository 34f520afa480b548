#pragma once

#include <QString>

class QSqlDriver;
class QSqlQuery;

// The ODBC driver's own message on a connection (its first diagnostic
// record, "[state] text"), for failures that Qt reports without one: a
// statement that cannot even be allocated on a connection the server has
// dropped. Empty when the driver is not ODBC or has nothing to say.
QString odbcConnectionDiagnostic(const QSqlDriver* driver);

// The SQLSTATE (five characters) of a failed statement's first diagnostic
// record, as the ODBC driver gives it: the server's own code where the
// driver passes it on (psqlODBC does). Empty when the driver is not ODBC or
// has none.
QString odbcStatementState(const QSqlQuery& query);

// The first diagnostic record of a statement, "[state] text", as the ODBC
// driver left it; empty when the driver is not ODBC or has none.
QString odbcStatementDiagnostic(const QSqlQuery& query);
