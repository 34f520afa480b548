/*
 * Reads the importer's column map from the folder's column-map file into a CsvColumns, one field
 * number per key, failing with a message when the file or any key is missing or the date, time and
 * duration fields are all unset.
 */
#include "loaders/importer/CsvColumns.h"

#include "shared/Modini.h"

#include <QDir>
#include <QFileInfo>

namespace Importer {

std::optional<CsvColumns> CsvColumns::read(const QString& folder, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString path = QDir(folder).filePath(CsvColumnMap::FileName);
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The column map %1 is missing").arg(path));

    CsvColumns columns;
    for (int key = 0; key < KeyCount; ++key) {
        const QString name = keyNames().at(key);
        const QString text = ReadIni(CsvColumnMap::Section, name, path).trimmed();
        bool ok = false;
        const int column = text.toInt(&ok);
        // A blank or non-numeric value fails toInt; "-1" fails the sign check.
        if (!ok || column < 0) {
            return fail(QStringLiteral("The column map %1 has no field number (0 or more) for %2 (\"%3\")")
                            .arg(path, name, text));
        }
        columns.m_columns[key] = column;
    }
    // A zero counts here as naming no field; all three zero rejects the map.
    if (columns.column(Date) == 0 && columns.column(Time) == 0 && columns.column(Duration) == 0)
        return fail(QStringLiteral("The column map %1 names no field for Date, Time or Duration").arg(path));
    return columns;
}

} // namespace Importer
