#pragma once

#include "shared/CsvColumnMap.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Importer {

// The importer's column map as read for a run (the file: CsvColumnMap.h).
struct CsvColumns {
    // The fifteen keys in the order the call record is written.
    enum Key {
        Date,
        Time,
        Duration,
        Extension,
        NumRings,
        OrigNum,
        DestNum,
        Internal,
        Error,
        Supervision,
        Speedcall,
        Forward,
        Trunk,
        Account,
        Site,
        KeyCount
    };

    // The key names as CSV.ini and tblphonedata spell them.
    static const QStringList& keyNames() { return CsvColumnMap::keyNames(); }

    // Reads the map from <folder>/CSV.ini. A missing file or key, a value that
    // is not a whole number, a negative one, or a map that names no field for
    // the date, the time and the duration (no line could then carry a call)
    // gives nothing and a clear *error.
    static std::optional<CsvColumns> read(const QString& folder, QString* error = nullptr);

    int column(Key key) const { return m_columns[key]; }
    void setColumn(Key key, int column) { m_columns[key] = column; }

private:
    std::array<int, KeyCount> m_columns{};
};

} // namespace Importer
