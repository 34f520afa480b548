#pragma once

#include <QString>

#include <array>

namespace Reports {

// The importer settings panel without the window: the importer's column map
// CSV.ini (CsvColumnMap.h) in the installation's Importer folder, and the two
// registry switches Importer (the daily import runs) and CollectDB (the
// collector writes the PBX text to the importer's inbox).
class ImporterSettings {
public:
    static constexpr int KeyCount = 15;

    struct Values {
        std::array<QString, KeyCount> columns; // in the order of CsvColumnMap::keyNames()
        bool importerOn = false;
        bool collectToCsv = false;
        bool operator==(const Values&) const = default;
    };

    // The installation's Importer folder: beside the reports tool's folder.
    static QString importerFolder();

    // The key's box caption without its colon ("Orig Number").
    static QString caption(int key);

    // The panel's values: each box the key's value in CSV.ini ("" when the
    // file or key is missing); Importer on unless it is exactly "0", as the
    // importer reads it; CollectDB on when neither "0" nor empty, as the
    // collector reads it.
    static Values load(const QString& importerFolder);

    // Why the boxes cannot be saved (a box holding anything but a whole number
    // from 0), naming the box; empty when they can.
    static QString fault(const Values& values);

    // Writes every key (an empty box as "0") into CSV.ini, keeping the file's
    // other sections and keys, then both switches as "1"/"0". Nothing is
    // written when a box is wrong or the folder is missing; CSV.ini is
    // replaced whole, so it is never left half written. False with *error
    // saying what was not saved.
    static bool save(const QString& importerFolder, const Values& values, QString* error);
};

} // namespace Reports
