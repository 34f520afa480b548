#pragma once

#include "loaders/importer/ImporterFolders.h"

#include <QString>

#include <optional>

namespace Importer {

// The importer's evidence on the server that an import of a part of a file
// was committed: a row of tblimportstores written in the import's own
// transaction. A row is read only once the session that sent the COMMIT has
// ended, and deleted once its file is settled (a row left behind by a
// failed delete is never read again: its token is its import's own).
namespace ImportEvidence {

// A token for an import, unique to it.
QString newToken();

// Writes the import's row, in its transaction; fileName is the file's name.
bool write(const QString& connection, const PendingImport& import, const QString& fileName, QString* error);

// Whether the import's row is on the server; nothing, with *error set, when
// it cannot be read.
std::optional<bool> stored(const QString& connection, const QString& token, QString* error);

// Deletes the import's row; a failure leaves a row that nothing reads.
void forget(const QString& connection, const QString& token);

} // namespace ImportEvidence

} // namespace Importer
