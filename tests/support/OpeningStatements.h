#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CuttingRelay;

// The statements a connection sends as it opens, before the program's first
// own statement, as a control run through a relay finds them: the drivers'
// and Qt's start-up statements differ between their versions. The control
// run is orvane_test_open (tests/programs/OpenConnection.cpp), a connection
// opened through Database::openConnection in a process of its own.
namespace OpeningStatements {

// The statement orvane_test_open sends once its connection is open.
inline constexpr const char* OwnStatement = "SELECT 'own statement of the program'";

// Runs orvane_test_open once, with the registry's settings, whose DBIP names
// the relay, or with a connection string to the relay, and returns the
// statements its connection sent before its own one, in order; a failure
// of the test (and nothing) when the run failed.
QList<QByteArray> find(CuttingRelay& relay, const QString& connectionString = {});

// The statements the ODBC layer sends on its own on a connection right after
// the program's first read, read (a read of a table's columns, after which
// psqlODBC asks the server to describe them), as a control run of
// orvane_test_open through the relay finds them; the same connection
// settings as find(). Empty where the driver sends none (MariaDB's); a
// failure of the test when the run failed.
QList<QByteArray> afterRead(CuttingRelay& relay, const QString& read, const QString& connectionString = {});

// afterRead() for a test that holds or cuts each statement found: a control
// run that finds none on PostgreSQL, whose psqlODBC describes the columns
// read, fails the test, which would otherwise hold nothing and pass; on
// MariaDB none is the expected answer.
QList<QByteArray> describingStatements(CuttingRelay& relay, const QString& read, const QString& connectionString = {});

// Finds the opening's statements (find()) and holds the answer to the last of
// them, the ODBC layer's own start-up query, after which Qt's driver reports
// the connection open whatever its answer, on the connection-th connection
// made to the relay from then (CuttingRelay::holdStatement). Returns the
// statement held; nothing, with a failure of the test, when the control run
// failed.
QByteArray holdLast(CuttingRelay& relay, int connection = 1, const QString& connectionString = {});

} // namespace OpeningStatements
