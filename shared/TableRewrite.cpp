/*
 * Empties a table as the first step of a whole-table save, inside the caller's transaction. The
 * dialect's lock runs first where there is one, then a DELETE without WHERE, both on one statement
 * object.
 */
#include "shared/TableRewrite.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"

bool emptyForRewrite(const QString& connection, const QString& table, QString* error)
{
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    if (!dialect) {
        *error = QStringLiteral("The database connection is not open.");
        return false;
    }
    PreparedStatement statement(connection);
    if (const std::optional<QString> lock = dialect->lockTableForRewrite(table); lock && !statement.run(*lock)) {
        *error = QStringLiteral("%1 could not be locked: %2").arg(table, statement.lastError());
        return false;
    }
    // Without a WHERE, MySQL/MariaDB lock every row here instead.
    if (!statement.run(QStringLiteral("DELETE FROM %1").arg(dialect->name(table)))) {
        *error = QStringLiteral("%1 could not be emptied: %2").arg(table, statement.lastError());
        return false;
    }
    return true;
}
