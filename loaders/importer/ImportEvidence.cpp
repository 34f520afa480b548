/*
 * Keeps a row in tblimportstores for each file import, keyed by a random UUID token. The importer
 * writes that row inside the file's own transaction, so the row exists on the server exactly when
 * the file's lines were committed. Each column name goes through Database::columnName for the
 * connection, and each statement binds its values as parameters.
 */
#include "loaders/importer/ImportEvidence.h"

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QUuid>

namespace Importer::ImportEvidence {

namespace {

QString column(const QString& connection, const char* name)
{
    return Database::columnName(connection, QString::fromLatin1(name));
}

} // namespace

QString newToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool write(const QString& connection, const PendingImport& import, const QString& fileName, QString* error)
{
    Recordset rs(connection);
    if (rs.execute(QStringLiteral("INSERT INTO tblimportstores (%1, %2, %3, %4) VALUES (?, ?, ?, ?)")
                       .arg(column(connection, "Token"), column(connection, "FileName"),
                            column(connection, "FirstByte"), column(connection, "EndByte")),
                   {import.token, fileName.left(255), import.first, import.end}))
        return true;
    *error = rs.lastError();
    return false;
}

std::optional<bool> stored(const QString& connection, const QString& token, QString* error)
{
    Recordset rs(connection);
    if (!rs.openRow(QStringLiteral("SELECT COUNT(*) AS n FROM tblimportstores WHERE %1 = ?")
                        .arg(column(connection, "Token")),
                    {token})) {
        *error = rs.lastError();
        // No value here means the server could not be asked, which is kept apart from false,
        // meaning the token is not there.
        return std::nullopt;
    }
    return rs.value("n").toLongLong() > 0;
}

void forget(const QString& connection, const QString& token)
{
    // The result of the delete is ignored.
    Recordset(connection).execute(QStringLiteral("DELETE FROM tblimportstores WHERE %1 = ?").arg(column(connection, "Token")), {token});
}

} // namespace Importer::ImportEvidence
