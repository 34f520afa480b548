#pragma once

#include "shared/CallFieldNames.h"

#include <QString>
#include <QStringList>

// The importer's column map: CSV.ini in the importer's folder, section
// "Values", one key per call field, each the number (from 1) of the field of
// a CSV line that holds the value, 0 for none. The importer reads it and the
// reports tool's importer settings write it.
namespace CsvColumnMap {

inline const QString FileName = QStringLiteral("CSV.ini");
inline const QString Section = QStringLiteral("Values");

// The fifteen keys, named after the tblphonedata columns they fill, in the
// order the importer reads them and the settings write them.
inline const QStringList& keyNames()
{
    return callColumns();
}

} // namespace CsvColumnMap
