/*
 * Reads, checks and writes the importer settings panel's values: the fifteen column keys in the
 * importer's CSV.ini and the Importer and CollectDB switches. load reads each key with ReadIni and
 * the switches through Settings. save runs fault first, then writes the keys into a copy of
 * CSV.ini, renames the copy over the file, and only then writes the two switches. Captions and
 * CsvColumnMap::keyNames() are both indexed by key, so they must stay in the same order.
 */
#include "reports/sites/ImporterSettings.h"

#include "reports/common/ProgramValues.h"
#include "shared/CsvColumnMap.h"
#include "shared/Modini.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace Reports {

namespace {

// In the order of CsvColumnMap::keyNames().
const std::array<const char*, ImporterSettings::KeyCount> Captions = {
    "Date", "Time", "Duration", "Extension", "Number of Rings", "Orig Number", "Dest Number", "Internal Flag",
    "Error Flag", "Supervision Flag", "Speedcall Flag", "Forward Flag", "Trunk Flag", "Account", "Site"};

// The longest box text taken: a field number the importer reads as a whole number.
constexpr int LargestDigits = 9;

bool isColumnNumber(const QString& text)
{
    // Example: "123" passes; "" fails; "-1" and "1.5" fail on the sign or dot; a ten-digit text
    // fails on length even though it is all digits.
    if (text.isEmpty() || text.size() > LargestDigits)
        return false;
    for (QChar c : text) {
        // Only ASCII digits pass; a digit of another script lies outside '0'..'9' and is refused.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A box as written: without blanks around it, "0" when empty.
QString written(const QString& box)
{
    const QString text = box.trimmed();
    // An all-blank box becomes "0", so "  " and "" both pass the check and save the same way.
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace

QString ImporterSettings::importerFolder()
{
    return QDir::cleanPath(subFolder(programFolder(), QStringLiteral("../Importer")));
}

QString ImporterSettings::caption(int key)
{
    // at() throws std::out_of_range for a key outside 0..KeyCount-1 rather than reading past the
    // table.
    return QLatin1String(Captions.at(key));
}

ImporterSettings::Values ImporterSettings::load(const QString& importerFolder)
{
    Values values;
    const QString path = QDir(importerFolder).filePath(CsvColumnMap::FileName);
    for (int key = 0; key < KeyCount; ++key)
        values.columns[key] = ReadIni(CsvColumnMap::Section, CsvColumnMap::keyNames().at(key), path);
    // The two switches use different tests: Importer is on unless it reads as off, while CollectDB
    // is on only when it reads as non-zero.
    values.importerOn = !Settings::isOff(Setting::Importer);
    values.collectToCsv = Settings::isNonZero(Setting::CollectDB);
    return values;
}

QString ImporterSettings::fault(const Values& values)
{
    for (int key = 0; key < KeyCount; ++key) {
        // Only the first failing box in key order is named; later wrong boxes are not reported.
        if (!isColumnNumber(written(values.columns[key]))) {
            return QStringLiteral("The box \"%1\" must hold a whole number from 0 (empty counts as 0). "
                                  "Nothing was saved.")
                .arg(caption(key));
        }
    }
    return {};
}

bool ImporterSettings::save(const QString& importerFolder, const Values& values, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString wrong = fault(values);
    if (!wrong.isEmpty())
        return fail(wrong);
    // Checked before any file work, so a missing folder leaves nothing behind, not even the copy.
    if (!QFileInfo(importerFolder).isDir()) {
        return fail(QStringLiteral("The importer's folder %1 does not exist, so the CSV settings were not saved.")
                        .arg(QDir::toNativeSeparators(importerFolder)));
    }

    // The keys go into a copy that then replaces the file in one rename.
    const QString path = QDir(importerFolder).filePath(CsvColumnMap::FileName);
    const QString copy = path + QStringLiteral(".saving");
    // A leftover copy from an earlier failed save is dropped, so the keys start from the current
    // file.
    QFile::remove(copy);
    // When CSV.ini is absent, the copy step is skipped and the keys go straight into the .saving
    // path.
    if (QFileInfo::exists(path) && !QFile::copy(path, copy))
        return fail(QStringLiteral("%1 cannot be copied, so the CSV settings were not saved.").arg(path));
    for (int key = 0; key < KeyCount; ++key) {
        if (!WriteIni(CsvColumnMap::Section, CsvColumnMap::keyNames().at(key), written(values.columns[key]), copy)) {
            // On any write failure the partial copy is removed, leaving CSV.ini itself untouched.
            QFile::remove(copy);
            return fail(QStringLiteral("%1 cannot be written, so the CSV settings were not saved.").arg(path));
        }
    }
    // The rename is the only step that touches CSV.ini itself; encodeName gives the local 8-bit
    // paths that std::rename takes.
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(copy);
        return fail(QStringLiteral("%1 cannot be replaced, so the CSV settings were not saved.").arg(path));
    }

    // The switches are written only after the column map is in place, so a switch failure still
    // leaves the new CSV.ini saved. A failure on Importer skips CollectDB.
    for (const auto& [setting, on] : {std::pair{Setting::Importer, values.importerOn},
                                      std::pair{Setting::CollectDB, values.collectToCsv}}) {
        if (Settings::write(setting, on) != 0) {
            return fail(QStringLiteral("The column map was saved, but the registry value %1 could not be written.")
                            .arg(Settings::name(setting)));
        }
    }
    return true;
}

} // namespace Reports
