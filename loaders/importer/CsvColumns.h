#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The importer's column map, CSV.ini in the importer's folder: section
// "Values", one key per call field, each the number (from 1) of the field of
// an inbox line that holds the value; 0 means the lines carry no such field.
struct CsvColumns {
    // The fifteen keys in the order the call record is written.
    enum Key { Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Error,
               Supervision, Speedcall, Forward, Trunk, Account, Site, KeyCount };

    static inline const QString FileName = QStringLiteral("CSV.ini");
    static inline const QString Section = QStringLiteral("Values");

    // The key names as CSV.ini and tblphonedata spell them.
    static const QStringList& keyNames();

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
