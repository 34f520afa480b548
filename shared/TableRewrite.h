#pragma once

#include <QString>

// The first step of a save that rewrites a whole table (the tariffs, the
// extension directory, the stored costs), within the save's transaction on
// the open connection: the table is locked against other writers until the
// transaction ends (SqlDialect::lockTableForRewrite), then emptied. Two
// users saving at once so leave one user's rows whole, the later save's,
// never both lists. False with *error when the server refuses either step.
//
//   Transaction save(DbConnection);
//   if (!save.begin(error) || !emptyForRewrite(DbConnection, "tblcosts", error) || !insertRows(error))
//       return Database::CommitOutcome::NotCommitted;   // nothing written
//   return Database::commitSave(save, QStringLiteral("The call costings"), next, error);
bool emptyForRewrite(const QString& connection, const QString& table, QString* error);
