#pragma once

#include <QString>

class QSqlDriver;

// The ODBC driver's own message on a connection (its first diagnostic
// record, "[state] text"), for failures that Qt reports without one: a
// statement that cannot even be allocated on a connection the server has
// dropped. Empty when the driver is not ODBC or has nothing to say.
QString odbcConnectionDiagnostic(const QSqlDriver* driver);
